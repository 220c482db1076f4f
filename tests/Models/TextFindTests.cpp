/*
 * Checks a text search from three sides: whether texts match a query, in which order matching
 * targets are listed, and how a text is cut into found and other pieces. The search ignores letter
 * case and compares normalised letters, so one letter matches however it is encoded, while accents
 * still count. A blank query is treated differently by each call: matches() says yes,
 * orderedMatches() gives no ids, and segments() gives the whole text as one unmarked piece. A
 * short test also covers how settings pages compare.
 */
#include "Models/SettingsTab.h"
#include "Models/TextFind.h"

#include <gtest/gtest.h>

namespace {

TEST(TextFindTest, MatchesTrimsSpacesAndIgnoresCase)
{
    struct Case
    {
        QString query;
        QStringList texts;
        bool expected;
    };
    // A blank query matches even when there are no texts. The query is sought inside words too, so
    // now is found in known. Spaces at its ends are dropped, also U+00A0 and U+2003, but a line
    // break stays and has to be found. U+2192 with U+0338 equals U+219B, U+212B equals U+00C5 and
    // U+2000 equals U+2002, as Unicode makes them equivalent; the plain arrow must not be found
    // inside the struck one.
    const QList<Case> cases = {
        {QString(), {}, true},
        {QStringLiteral("  \t"), {QStringLiteral("x")}, true},
        {QStringLiteral(" book "),
         {QStringLiteral("Weekly Schedule"), QStringLiteral("Book Now")},
         true},
        {QStringLiteral("BOOK"), {}, false},
        {QStringLiteral("now"), {QStringLiteral("known")}, true},
        {QStringLiteral("resume"), {QString::fromUtf8("Résumé")}, false},
        {QString::fromUtf8("ÉTÉ"), {QString::fromUtf8("été")}, true},
        {QString::fromUtf8("e\u0301t"), {QString::fromUtf8("\u00e9t\u00e9")}, true},
        {QStringLiteral("Book\n"), {QStringLiteral("Book Now")}, false},
        {QString::fromUtf8("\u00a0Now\u2003"), {QStringLiteral("Book Now")}, true},
        {QString::fromUtf8("✓ booked"), {QString::fromUtf8("[Reminders] ✓ Booked ⚠️")}, true},
        {QString::fromUtf8("\u219b"), {QString::fromUtf8("\u2192\u0338")}, true},
        {QString::fromUtf8("\u2192"), {QString::fromUtf8("\u219b")}, false},
        {QString::fromUtf8("\u00c5"), {QString::fromUtf8("\u212b")}, true},
        {QString::fromUtf8("a\u2002b"), {QString::fromUtf8("a\u2000b")}, true},
    };
    for (const Case &testCase : cases)
        EXPECT_EQ(TextFind::matches(testCase.query, testCase.texts), testCase.expected)
            << testCase.query.toStdString();
}

TEST(TextFindTest, OrderedMatchesGoTopDownThenById)
{
    // The number orders the result: c at 12 comes before a and b at 40, and that tie is settled by
    // id. d has the lowest number, but its text does not match.
    const QMap<QString, TextFind::Target> targets = {
        {QStringLiteral("a"), {{QStringLiteral("Book Now")}, 40}},
        {QStringLiteral("b"), {{QStringLiteral("Book Missed")}, 40}},
        {QStringLiteral("c"), {{QStringLiteral("book")}, 12}},
        {QStringLiteral("d"), {{QStringLiteral("Calendar")}, 1}},
    };
    EXPECT_EQ(TextFind::orderedMatches(QStringLiteral("book"), targets),
              QStringList({QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(TextFind::orderedMatches(QStringLiteral("missed"), targets),
              QStringList({QStringLiteral("b")}));
    EXPECT_TRUE(TextFind::orderedMatches(QStringLiteral("  "), targets).isEmpty());
    EXPECT_TRUE(TextFind::orderedMatches(QStringLiteral("book"), {}).isEmpty());
}

TEST(SettingsTabTest, RawValuesAreThePageTitlesAndTellPagesApartExactly)
{
    EXPECT_EQ(SettingsTab::whatsNew.rawValue(), QStringLiteral("What's New"));
    EXPECT_EQ(SettingsTab::bookNow.rawValue(), QStringLiteral("Book Now"));
    EXPECT_EQ(SettingsTab(QStringLiteral("Book Now")), SettingsTab::bookNow);
    // Unlike the search, page values are compared with their letter case.
    EXPECT_FALSE(SettingsTab(QStringLiteral("book now")) == SettingsTab::bookNow);
}

} // namespace

namespace {

using Piece = TextFind::Segment;

struct SegmentCase
{
    const char *name;
    QString text;
    QString query;
    // Pieces stand in text order, and hits that touch stay separate pieces.
    QList<Piece> expected;
};

class TextFindSegmentsTest : public ::testing::TestWithParam<SegmentCase>
{};

TEST_P(TextFindSegmentsTest, PiecesJoinBackIntoTheText)
{
    const SegmentCase &c = GetParam();
    const QList<Piece> pieces = TextFind::segments(c.text, c.query);
    EXPECT_EQ(pieces, c.expected);
    QString joined;
    for (const Piece &piece : pieces)
        joined += piece.text;
    // The pieces must carry the text as written, even where a match was made on its normalised
    // form, so no character may be lost, repeated or converted.
    EXPECT_EQ(joined, c.text);
}

Piece hit(const char *text)
{
    return {QString::fromUtf8(text), true};
}

Piece miss(const char *text)
{
    return {QString::fromUtf8(text), false};
}

// The search goes on behind each hit, so aaa with aa gives one hit and a leftover a. A letter and
// its mark are one unit: cafe with U+0301 is a hit of five characters for a query of four, and a
// plain e does not match an e with a mark. The warning sign takes its variation selector into the
// hit, and U+212A is found by k because it normalises to K.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextFindSegmentsTest,
    ::testing::Values(
        SegmentCase{"KeepsTheTextsOwnCase",
                    QStringLiteral("Book now, book later"),
                    QStringLiteral("BOOK"),
                    {hit("Book"), miss(" now, "), hit("book"), miss(" later")}},
        SegmentCase{
            "NoOverlap", QStringLiteral("aaa"), QStringLiteral("aa"), {hit("aa"), miss("a")}},
        SegmentCase{
            "TouchingMatches", QStringLiteral("xx"), QStringLiteral("x"), {hit("x"), hit("x")}},
        SegmentCase{"EmptyText", QString(), QStringLiteral("x"), {miss("")}},
        SegmentCase{"BlankQuery", QStringLiteral("abc"), QStringLiteral("  "), {miss("abc")}},
        SegmentCase{"Prefix",
                    QStringLiteral("Booking"),
                    QStringLiteral("book"),
                    {hit("Book"), miss("ing")}},
        SegmentCase{"DecomposedTextKeepsItsLength",
                    QString::fromUtf8("cafe\u0301 caf\u00e9"),
                    QString::fromUtf8("caf\u00e9"),
                    {hit("cafe\u0301"), miss(" "), hit("caf\u00e9")}},
        SegmentCase{"DecomposedQuery",
                    QString::fromUtf8("x\u00e9t\u00e9y"),
                    QString::fromUtf8("e\u0301te\u0301"),
                    {miss("x"), hit("\u00e9t\u00e9"), miss("y")}},
        SegmentCase{"SurrogatePairs",
                    QString::fromUtf8("😀ab😀ab"),
                    QStringLiteral("AB"),
                    {miss("😀"), hit("ab"), miss("😀"), hit("ab")}},
        SegmentCase{"NoOccurrence", QStringLiteral("Logs"), QStringLiteral("book"), {miss("Logs")}},
        SegmentCase{"LatinLettersAsWritten",
                    QString::fromUtf8("Résumé, RÉSUMÉ"),
                    QString::fromUtf8("résumé"),
                    {hit("Résumé"), miss(", "), hit("RÉSUMÉ")}},
        SegmentCase{"LetterWithAMarkIsOneUnit",
                    QString::fromUtf8("ae\u0301b"),
                    QStringLiteral("a"),
                    {hit("a"), miss("e\u0301b")}},
        SegmentCase{"MarkedLetterIsNotThePlainOne",
                    QString::fromUtf8("ae\u0301b"),
                    QStringLiteral("e"),
                    {miss("ae\u0301b")}},
        SegmentCase{"SymbolWithItsVariationSelector",
                    QString::fromUtf8("⚠️ late → done"),
                    QString::fromUtf8("⚠"),
                    {hit("⚠️"), miss(" late → done")}},
        SegmentCase{"ArrowComposedWithAStroke",
                    QString::fromUtf8("a \u2192\u0338 b"),
                    QString::fromUtf8("\u219b"),
                    {miss("a "), hit("\u2192\u0338"), miss(" b")}},
        SegmentCase{"SignsThatNormaliseToLetters",
                    QString::fromUtf8("3 \u212a, \u212b"),
                    QString::fromUtf8("k, \u00c5"),
                    {miss("3 "), hit("\u212a, \u212b")}}),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });

} // namespace
