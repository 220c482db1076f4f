/*
 * Reads a JSON body into Qt values and takes typed fields out of them. Only the reading of the
 * body throws; the field readers answer a missing key, a JSON null and a value of another type
 * alike with nullopt. They rely on QJsonObject::value() giving an undefined value for a missing
 * key, which fails each type test. The readers keep no state and can be called in any order.
 */
#include "Services/Network/JsonFields.h"

#include "Platform/JsonNumber.h"
#include "Services/Network/JSONReadError.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <limits>

QJsonValue JsonFields::read(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // The parser's error is the only sign of failure, since a failed parse just gives a null
    // document. An empty body is such an error too.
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
    // Qt reports whole numbers as doubles as well, so 4 and 4.0 are both accepted here.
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
    return objectList(object.value(key));
}

std::optional<QList<QJsonObject>> JsonFields::objectList(const QJsonValue &value)
{
    // An empty array gives an empty list, which a caller can tell from nullopt for a missing or
    // mixed one.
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

// Any other character, blanks included, makes the whole text unreadable, and so does a number
// outside qint64. For example, "-42" gathers 0, -4, -42 and is returned as it stands, while "+42"
// ends with the sign turned.
std::optional<qint64> JsonFields::wholeNumber(const QString &text)
{
    // An optional sign and ASCII digits; one final line break is let through. Read by hand: a
    // page holds hundreds of these.
    const bool negative = text.startsWith(QLatin1Char('-'));
    const bool hasSign = negative || text.startsWith(QLatin1Char('+'));
    QStringView digits = QStringView(text).sliced(hasSign ? 1 : 0);
    if (digits.endsWith(QLatin1Char('\n')))
        digits.chop(1);
    // Catches an empty text, a lone sign and a lone line break, which would otherwise read as
    // zero.
    if (digits.isEmpty())
        return std::nullopt;
    // Gathered as a negative count, whose range reaches one further than the positive one.
    qint64 value = 0;
    for (const QChar c : digits) {
        // The digit test has to come first, as the subtraction is only meaningful for '0' to '9'.
        // Both overflow checks store their result in value, so the loop must leave at once when
        // one reports an overflow.
        if (c.unicode() < u'0' || c.unicode() > u'9' || __builtin_mul_overflow(value, 10, &value) ||
            __builtin_sub_overflow(value, c.unicode() - u'0', &value))
            return std::nullopt;
    }
    if (negative)
        return value;
    // 9223372036854775808 without a minus sign arrives here as the smallest qint64. It has no
    // positive counterpart, and negating it would overflow.
    if (value == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return -value;
}
