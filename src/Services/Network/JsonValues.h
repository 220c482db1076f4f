#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>

#include <simdjson.h>

#include <optional>
#include <string_view>

// One set of questions asked of a JSON value, answered alike for Qt's values and simdjson's, so
// that code reading a document is written once for both. Numbers are doubles, as in Qt; a
// repeated key gives its last value, as Qt's reader keeps it. Included by sources only: the
// library does not hand simdjson to its users.
namespace JsonValues {

inline bool isString(const QJsonValue &value)
{
    return value.isString();
}

inline QString string(const QJsonValue &value)
{
    return value.toString();
}

inline bool isBool(const QJsonValue &value)
{
    return value.isBool();
}

inline bool boolean(const QJsonValue &value)
{
    return value.toBool();
}

inline bool isNumber(const QJsonValue &value)
{
    return value.isDouble();
}

inline double number(const QJsonValue &value)
{
    return value.toDouble();
}

inline bool isObject(const QJsonValue &value)
{
    return value.isObject();
}

inline std::optional<QJsonObject> object(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

inline std::optional<QJsonArray> array(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    return value.toArray();
}

inline std::optional<QJsonValue> member(const QJsonObject &object, std::string_view key)
{
    const auto found = object.constFind(QLatin1StringView(key.data(), qsizetype(key.size())));
    if (found == object.constEnd())
        return std::nullopt;
    return found.value();
}

// Calls `visit(key, value)` for every member; the reader has dropped all but the last of repeats.
template<typename Visit>
void forEachMember(const QJsonObject &object, Visit &&visit)
{
    for (auto entry = object.constBegin(), end = object.constEnd(); entry != end; ++entry)
        visit(QStringView(entry.key()), QJsonValue(entry.value()));
}

inline bool sameKey(QStringView key, std::string_view name)
{
    return key == QLatin1StringView(name.data(), qsizetype(name.size()));
}

inline bool isString(simdjson::dom::element value)
{
    return value.is_string();
}

inline QString string(simdjson::dom::element value)
{
    const std::string_view text = value.get_string().value_unsafe();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

inline bool isBool(simdjson::dom::element value)
{
    return value.is_bool();
}

inline bool boolean(simdjson::dom::element value)
{
    return value.get_bool().value_unsafe();
}

inline bool isNumber(simdjson::dom::element value)
{
    return value.is_number();
}

// As Qt reads it: every number as a double, whole ones rounded to the nearest.
inline double number(simdjson::dom::element value)
{
    switch (value.type()) {
    case simdjson::dom::element_type::INT64:
        return static_cast<double>(value.get_int64().value_unsafe());
    case simdjson::dom::element_type::UINT64:
        return static_cast<double>(value.get_uint64().value_unsafe());
    default:
        return value.get_double().value_unsafe();
    }
}

inline bool isObject(simdjson::dom::element value)
{
    return value.is_object();
}

inline std::optional<simdjson::dom::object> object(simdjson::dom::element value)
{
    simdjson::dom::object result;
    if (value.get(result) != simdjson::SUCCESS)
        return std::nullopt;
    return result;
}

inline std::optional<simdjson::dom::array> array(simdjson::dom::element value)
{
    simdjson::dom::array result;
    if (value.get(result) != simdjson::SUCCESS)
        return std::nullopt;
    return result;
}

inline qsizetype size(const QJsonArray &array)
{
    return array.size();
}

// simdjson's own count stops at 2^24 - 1.
inline qsizetype size(simdjson::dom::array array)
{
    const size_t count = array.size();
    if (count < 0xFFFFFF)
        return qsizetype(count);
    qsizetype counted = 0;
    for ([[maybe_unused]] const simdjson::dom::element element : array)
        ++counted;
    return counted;
}

// simdjson keeps every repeat of a key; the last one counts.
inline std::optional<simdjson::dom::element> member(simdjson::dom::object object,
                                                    std::string_view key)
{
    std::optional<simdjson::dom::element> found;
    for (const simdjson::dom::key_value_pair field : object) {
        if (field.key == key)
            found = field.value;
    }
    return found;
}

// Calls `visit(key, value)` for every member in the order written, repeats included.
template<typename Visit>
void forEachMember(simdjson::dom::object object, Visit &&visit)
{
    for (const simdjson::dom::key_value_pair field : object)
        visit(field.key, field.value);
}

inline bool sameKey(std::string_view key, std::string_view name)
{
    return key == name;
}

// simdjson reads a number too small for a double ("1e-400") as zero where Qt refuses the whole
// document; a number written with a fraction or an exponent that reads as zero may be one.
inline bool holdsFractionReadAsZero(simdjson::dom::element value)
{
    switch (value.type()) {
    case simdjson::dom::element_type::DOUBLE:
        return value.get_double().value_unsafe() == 0.0;
    case simdjson::dom::element_type::ARRAY: {
        const simdjson::dom::array array = value.get_array().value_unsafe();
        for (const simdjson::dom::element element : array) {
            if (holdsFractionReadAsZero(element))
                return true;
        }
        return false;
    }
    case simdjson::dom::element_type::OBJECT: {
        const simdjson::dom::object object = value.get_object().value_unsafe();
        for (const simdjson::dom::key_value_pair field : object) {
            if (holdsFractionReadAsZero(field.value))
                return true;
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace JsonValues
