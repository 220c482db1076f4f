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
    };
    for (const Case &testCase : cases)
        EXPECT_EQ(TextFind::matches(testCase.query, testCase.texts), testCase.expected)
            << testCase.query.toStdString();
}

TEST(TextFindTest, OrderedMatchesGoTopDownThenById)
{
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

TEST(SettingsTabTest, RawValuesAreThePageTitles)
{
    const QList<SettingsTab> tabs = SettingsTabs::allCases();
    ASSERT_EQ(tabs.size(), 9);
    EXPECT_EQ(tabs.first(), SettingsTab::general);
    EXPECT_EQ(tabs.last(), SettingsTab::upcoming);
    EXPECT_EQ(SettingsTabs::rawValue(SettingsTab::whatsNew), QStringLiteral("What's New"));
    for (const SettingsTab tab : tabs)
        EXPECT_EQ(SettingsTabs::fromRawValue(SettingsTabs::rawValue(tab)), tab);
    EXPECT_FALSE(SettingsTabs::fromRawValue(QStringLiteral("book now")));
}

} // namespace
