/*
 * Holds CompactJsonWriter to the exact bytes that Qt produces in its compact format. Each test
 * builds the same content twice, once as Qt JSON values and once through calls on the writer, and
 * compares the two texts at the end. Qt is thus the reference for escapes, number formats and
 * commas, and no expected JSON is spelled out by hand. Both sides have to be filled in the same
 * order, and each begin call needs its matching end before the text is read.
 */
#include "Models/CompactJsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// QJsonDocument takes only an array or an object at the top, so single values have to be wrapped
// in an array first. Anything that is not an array is read as an object, which would turn a bare
// number into an empty one.
QByteArray qtText(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// Every text a saved session may hold, one code unit or pair at a time, and a few mixtures.
QStringList awkwardTexts()
{
    // The null and the empty QString are both listed, since they are different states of the class
    // that have to give the same JSON text.
    QStringList texts = {QString(), QStringLiteral(""), QStringLiteral("Open Play 3.0-3.5")};
    // Covers the ASCII range one by one: the control characters, the quote, the backslash and the
    // delete character at 0x7f.
    for (char16_t unit = 0; unit < 0x80; ++unit)
        texts.append(QString(QChar(unit)));
    // Lone surrogates included: a name cut in two by the club's service keeps its half.
    for (const char16_t unit :
         {char16_t(0xe9), char16_t(0x7ff), char16_t(0x800), char16_t(0x2028), char16_t(0xfeff),
          char16_t(0xffff), char16_t(0xd800), char16_t(0xdbff), char16_t(0xdc00), char16_t(0xdfff)})
        texts.append(QString(QChar(unit)));
    texts.append(QStringLiteral("\U0001F3D3 and \U0010FFFF"));
    // A low half before a high one forms no pair, so these are two lone surrogates side by side,
    // unlike the proper pairs in the text above.
    texts.append(QString(QChar(0xdc00)) + QChar(0xd800));
    texts.append(QStringLiteral("a\"b\\c/d\te\u0001f\u007fg"));
    return texts;
}

TEST(CompactJsonWriter, TextsAreEscapedAsQtEscapesThem)
{
    QJsonArray reference;
    CompactJsonWriter writer;
    writer.beginArray();
    for (const QString &text : awkwardTexts()) {
        reference.append(text);
        writer.value(text);
    }
    writer.endArray();
    EXPECT_EQ(writer.text(), qtText(reference));
}

TEST(CompactJsonWriter, NumbersAreWrittenAsQtWritesThem)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // Large values matter because whole doubles may be written as integers. 9007199254740993 is
    // 2^53 + 1, which a double cannot hold, so it becomes the same value as 9007199254740992.
    // -2^63 still fits a qint64, but 2^63 is one too large. Infinities and NaN have no JSON
    // number, and Qt writes null for them.
    const double doubles[] = {0.0,
                              -0.0,
                              1.0,
                              -7.25,
                              0.1,
                              12.5,
                              1733000000000.0,
                              9007199254740993.0,
                              1e15,
                              8e15,
                              -8e15,
                              9007199254740992.0,
                              1e16,
                              1e21,
                              -9223372036854775808.0,
                              9223372036854775808.0,
                              1e300,
                              5e-324,
                              std::numeric_limits<double>::max(),
                              infinity,
                              -infinity,
                              std::nan("")};
    // These go through the integer type because the largest qint64, 9223372036854775807, would be
    // rounded up to 2^63 as a double.
    const qint64 integers[] = {0, -1, 42, std::numeric_limits<qint64>::max(),
                               std::numeric_limits<qint64>::min()};
    QJsonArray reference;
    CompactJsonWriter writer;
    writer.beginArray();
    for (const double number : doubles) {
        reference.append(number);
        writer.value(number);
    }
    for (const qint64 number : integers) {
        reference.append(number);
        writer.value(number);
    }
    for (const bool flag : {true, false}) {
        reference.append(flag);
        writer.value(flag);
    }
    writer.endArray();
    EXPECT_EQ(writer.text(), qtText(reference));
}

TEST(CompactJsonWriter, NestingAndCommasMatchQt)
{
    QJsonObject inner{{QStringLiteral("a"), QJsonArray()}, {QStringLiteral("b"), QJsonObject()}};
    // QJsonObject keeps its keys sorted whatever the order here, so the calls on the writer below
    // must come in sorted order for the texts to match.
    QJsonObject reference{
        {QStringLiteral("empty"), QJsonArray{QJsonArray(), QJsonObject(), QJsonArray{1}}},
        {QStringLiteral("inner"), inner},
        {QStringLiteral("list"), QJsonArray{QStringLiteral("x"), QStringLiteral("y")}},
        {QStringLiteral("odd \"key\"\n"), 1},
        {QStringLiteral("raw"), QJsonArray{1, 2}},
    };
    CompactJsonWriter writer;
    writer.beginObject();
    writer.key(QLatin1StringView("empty"));
    writer.beginArray();
    // Empty containers inside an array check the commas: the expected text is [[],{},[1]], with
    // none after an opening bracket and one after each closed neighbour.
    writer.beginArray();
    writer.endArray();
    writer.beginObject();
    writer.endObject();
    writer.beginArray();
    writer.value(1);
    writer.endArray();
    writer.endArray();
    writer.key(QLatin1StringView("inner"));
    writer.beginObject();
    writer.key(QStringLiteral("a"));
    writer.beginArray();
    writer.endArray();
    writer.key(QStringLiteral("b"));
    writer.beginObject();
    writer.endObject();
    writer.endObject();
    writer.key(QLatin1StringView("list"));
    writer.value(QStringList{QStringLiteral("x"), QStringLiteral("y")});
    // Sorted among the others by its text, whatever its escapes.
    writer.key(QStringLiteral("odd \"key\"\n"));
    writer.value(1);
    writer.key(QLatin1StringView("raw"));
    // The bytes are already finished JSON and must appear as an array of two numbers, not as a
    // quoted string.
    writer.rawValue(QByteArrayLiteral("[1,2]"));
    writer.endObject();
    EXPECT_EQ(writer.text(), qtText(reference));
}

} // namespace
