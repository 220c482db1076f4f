#include "Services/Network/JsonFields.h"

#include "Platform/JsonNumber.h"
#include "Services/Network/JSONReadError.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

QJsonValue JsonFields::read(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw JSONReadError(error.errorString() + QStringLiteral(" at offset ") +
                            QString::number(error.offset));
    if (document.isObject())
        return document.object();
    return document.array();
}

std::optional<QString> JsonFields::text(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<qint64> JsonFields::integer(const QJsonValue &value)
{
    return JsonNumber::whole<qint64>(value);
}

std::optional<qint64> JsonFields::integer(const QJsonObject &object, const QString &key)
{
    return integer(object.value(key));
}

std::optional<double> JsonFields::number(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

std::optional<bool> JsonFields::boolean(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<QJsonObject> JsonFields::object(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

std::optional<QList<QJsonObject>> JsonFields::objectList(const QJsonObject &object,
                                                         const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    QList<QJsonObject> result;
    result.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            return std::nullopt;
        result.append(element.toObject());
    }
    return result;
}

std::optional<QJsonArray> JsonFields::array(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return std::nullopt;
    return value.toArray();
}

std::optional<qint64> JsonFields::wholeNumber(const QString &text)
{
    // An optional sign and ASCII digits; one final line break is let through. Checked by hand:
    // a page holds hundreds of these.
    const bool hasSign = text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'));
    QStringView digits = QStringView(text).sliced(hasSign ? 1 : 0);
    if (digits.endsWith(QLatin1Char('\n')))
        digits.chop(1);
    const bool allDigits = std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return c.unicode() >= u'0' && c.unicode() <= u'9';
    });
    if (digits.isEmpty() || !allDigits)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}
