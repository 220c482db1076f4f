#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <string>

// Writes compact JSON text byte for byte as QJsonDocument::toJson(Compact) writes the same
// values, without building a QJsonObject tree first: building and writing the tree was most of
// the cost of saving the large cache files. Object keys go in text order, as QJsonObject keeps
// them; the writer does not sort.
class CompactJsonWriter
{
public:
    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    void key(QLatin1StringView name);
    void key(const QString &name);

    void value(const QString &text);
    void value(bool flag);
    // A whole number up to 2^53 is written as digits, as Qt writes it.
    void value(double number);
    void value(qint64 number);
    void value(int number) { value(static_cast<qint64>(number)); }
    void value(const QStringList &texts);
    // Text that is already one compact JSON value.
    void rawValue(const QByteArray &compactJson);

    template<typename T>
    void field(QLatin1StringView name, const T &fieldValue)
    {
        key(name);
        value(fieldValue);
    }

    QByteArray text() const { return QByteArray(m_text.data(), qsizetype(m_text.size())); }

private:
    void separate();
    void open(char bracket);
    void close(char bracket);
    void appendEscaped(QStringView text);

    // A plain buffer: much of the writing is a character or a short run at a time.
    std::string m_text;
    bool m_needsComma = false;
};
