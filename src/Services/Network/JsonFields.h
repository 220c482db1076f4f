#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// Lenient, typed reads of the web services' JSON answers: a field present with another JSON type
// counts as missing. An integer is a whole-valued number; a bool is never a number.
class JsonFields
{
public:
    // Throws JSONReadError when the body is not JSON; the result is an object or an array.
    static QJsonValue read(const QByteArray &body);

    static std::optional<QString> text(const QJsonObject &object, const QString &key);
    static std::optional<qint64> integer(const QJsonValue &value);
    // A whole number written as decimal text with an optional sign, nothing around it.
    static std::optional<qint64> wholeNumber(const QString &text);
    static std::optional<qint64> integer(const QJsonObject &object, const QString &key);
    static std::optional<double> number(const QJsonObject &object, const QString &key);
    static std::optional<bool> boolean(const QJsonObject &object, const QString &key);
    static std::optional<QJsonObject> object(const QJsonObject &object, const QString &key);
    // A list only when every element is an object.
    static std::optional<QList<QJsonObject>> objectList(const QJsonObject &object,
                                                        const QString &key);
    static std::optional<QList<QJsonObject>> objectList(const QJsonValue &value);
    static std::optional<QJsonArray> array(const QJsonObject &object, const QString &key);
};
