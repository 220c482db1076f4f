/*
 * Checks the built-in help topics and the search over them. Some tests walk the real list for
 * structure and wording; the rest call matching() and topic(), which take the list to search as an
 * argument. Search results are reduced to their ids, so a comparison covers both which topics came
 * out and their order. The expected ids depend on the real texts, so editing a topic can change
 * them.
 */
#include "Models/DocumentationTopic.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

QStringList ids(const QList<DocumentationTopic> &topics)
{
    QStringList result;
    for (const auto &topic : topics)
        result.append(topic.id);
    return result;
}

const QList<DocumentationTopic> &all()
{
    return DocumentationTopic::all();
}

TEST(DocumentationTopicTest, TheListHoldsSixteenTopicsWithSoundLinks)
{
    ASSERT_EQ(all().size(), 16);
    EXPECT_EQ(all().first().id, QStringLiteral("shortcuts"));
    const QStringList known = ids(all());
    EXPECT_EQ(QSet<QString>(known.begin(), known.end()).size(), known.size());
    for (const auto &topic : all()) {
        QSet<QString> headings;
        for (const auto &section : topic.sections) {
            // Unequal flags mean that exactly one of the two is filled: a section with both, or
            // with neither, fails.
            EXPECT_TRUE(section.paragraphs.isEmpty() != section.bullets.isEmpty())
                << topic.id.toStdString() << " " << section.heading.toStdString();
            headings.insert(section.heading);
        }
        EXPECT_EQ(headings.size(), topic.sections.size()) << topic.id.toStdString();
        for (const auto &related : topic.related)
            EXPECT_TRUE(known.contains(related)) << related.toStdString();
    }
}

TEST(DocumentationTopicTest, TextsNameThisSystemsOwnThings)
{
    // The desktop's own names for the tray, the keyring and the Ctrl shortcuts; no key glyph
    // that a Linux keyboard lacks.
    QString everything;
    for (const auto &topic : all()) {
        for (const auto &text : topic.searchableText()) {
            EXPECT_FALSE(text.contains(QStringLiteral("\u2318")))
                << topic.id.toStdString() << ": " << text.toStdString();
            // The line break keeps a word from forming across the end of one text and the start of
            // the next.
            everything += text + QLatin1Char('\n');
        }
    }
    for (const char *name : {"tray", "keyring", "Ctrl+F", "Ctrl+W"})
        EXPECT_TRUE(everything.contains(QString::fromUtf8(name))) << name;
}

struct MatchCase
{
    const char *name;
    const char *query;
    std::vector<const char *> expected; // empty: every topic
    // While this is false, an empty expected list stands for no match; when it is true, the list
    // is not read.
    bool everyTopic = false;
};

class MatchingTest : public testing::TestWithParam<MatchCase>
{};

TEST_P(MatchingTest, KeepsListOrder)
{
    const auto &param = GetParam();
    const QStringList found =
        ids(DocumentationTopic::matching(QString::fromUtf8(param.query), all()));
    if (param.everyTopic) {
        EXPECT_EQ(found, ids(all()));
        return;
    }
    QStringList expected;
    for (const char *id : param.expected)
        expected.append(QString::fromUtf8(id));
    EXPECT_EQ(found, expected);
}

// Blank queries keep the whole list. A query running from one text into the next finds nothing,
// nor does one that occurs only in an id or an icon name. The lambda's names become part of the
// test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Queries, MatchingTest,
    testing::Values(MatchCase{"Empty", "", {}, true}, MatchCase{"SpacesAndTabs", "  \t ", {}, true},
                    MatchCase{"OnlyInATitle", "Backup, Bug Reports", {"data"}},
                    MatchCase{"AcrossTitleAndSummary", "Shortcuts Shortcuts that", {}},
                    MatchCase{"OnlyInAnId", "getting-started", {}},
                    MatchCase{"OnlyInAnIcon", "magnifyingglass", {}},
                    MatchCase{"Korvel", "korvel", {"dupr", "privacy"}},
                    MatchCase{"NoMatch", "zzzqqq", {}}),
    [](const ::testing::TestParamInfo<MatchCase> &param) { return std::string(param.param.name); });

TEST(DocumentationTopicTest, LetterCaseDoesNotChangeTheResult)
{
    const auto lower = ids(DocumentationTopic::matching(QStringLiteral("sync"), all()));
    // Two empty results would also compare equal, so the search has to find something first.
    EXPECT_FALSE(lower.isEmpty());
    EXPECT_EQ(lower, ids(DocumentationTopic::matching(QStringLiteral("SYNC"), all())));
}

TEST(DocumentationTopicTest, LooksUpAnIdExactly)
{
    const auto found = DocumentationTopic::topic(QStringLiteral("shortcuts"), all());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->title, QStringLiteral("Find & Keyboard Shortcuts"));
    EXPECT_FALSE(DocumentationTopic::topic(QStringLiteral("Shortcuts"), all()).has_value());
    EXPECT_FALSE(DocumentationTopic::topic(QStringLiteral("shortcuts"), {}).has_value());
}

TEST(DocumentationTopicTest, CopiesCompareByEveryField)
{
    const DocumentationTopic original = all().at(1);
    DocumentationTopic copy = original;
    EXPECT_EQ(copy, original);
    // Changes the most deeply nested text. The topic at index 1 must therefore open with a section
    // that has bullets.
    copy.sections[0].bullets[0] += QStringLiteral(".");
    EXPECT_NE(copy, original);
}

} // namespace
