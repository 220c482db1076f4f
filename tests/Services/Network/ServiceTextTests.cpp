/*
 * Checks how ServiceText shortens a text and strips direction controls from it. The cut cases
 * repeat one visible character until the text is too long, then check that the result ends in an
 * ellipsis and splits no character. Single tests cover a text that just fits, the controls
 * themselves, and one character longer than the limit.
 */
#include "Services/Network/ServiceText.h"

#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

namespace {

const QChar ellipsis(0x2026);

// Whether a cut after `kept` units of `whole` falls between two characters a reader sees.
bool cutsBetweenCharacters(const QString &whole, qsizetype kept)
{
    // Asks Qt's grapheme rules, so an accent or a skin tone belongs to the character before it.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, whole);
    finder.setPosition(kept);
    return finder.isAtBoundary();
}

struct CutCase
{
    const char *label;
    QString unit; // repeated until the text is far too long
};

class ServiceTextCut : public ::testing::TestWithParam<CutCase>
{};

TEST_P(ServiceTextCut, EndsWithAnEllipsisBetweenTwoCharacters)
{
    // Neighbouring small limits make the cut fall at different places within characters of two and
    // four units.
    for (qsizetype limit : {8, 9, 10, 11, 1024}) {
        // One repeat more than the limit makes even a one-unit letter too long.
        const QString whole = GetParam().unit.repeated(limit + 1);
        const QString cut = ServiceText::cleaned(whole, limit);

        ASSERT_LE(cut.size(), limit);
        ASSERT_TRUE(cut.endsWith(ellipsis));
        const QString kept = cut.chopped(1);
        EXPECT_TRUE(whole.startsWith(kept));
        EXPECT_TRUE(cutsBetweenCharacters(whole, kept.size())) << "limit " << limit;
        // Less than one character may be given up. With limit 8 and a four-unit flag, 7 units are
        // free and 4 are kept, which is more than 8 - 1 - 4 = 3.
        EXPECT_GT(kept.size(), limit - 1 - GetParam().unit.size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Network, ServiceTextCut,
    ::testing::Values(CutCase{"Letters", QStringLiteral("a")},
                      CutCase{"SurrogatePairs", QString::fromUtf8("\xF0\x9F\x8F\x93")},
                      CutCase{"CombiningSequences", QStringLiteral("e") + QChar(0x0301)},
                      CutCase{"EmojiWithSkinTone",
                              QString::fromUtf8("\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD")},
                      CutCase{"Flags", QString::fromUtf8("\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8")}),
    [](const auto &test) { return std::string(test.param.label); });

TEST(ServiceText, ATextWithinTheLimitStaysWhole)
{
    const QString text = QStringLiteral("Open Play 3.0-3.5");
    // The limit is inclusive: a text of exactly that length gets no ellipsis.
    EXPECT_EQ(ServiceText::cleaned(text, text.size()), text);
    EXPECT_EQ(ServiceText::cleaned(text), text);
}

TEST(ServiceText, DirectionControlsGoAndDoNotCountTowardsTheLimit)
{
    QString sent;
    for (char16_t control = 0x202A; control <= 0x202E; ++control)
        sent += QChar(control) + QStringLiteral("ab");
    for (char16_t control = 0x2066; control <= 0x2069; ++control)
        sent += QChar(control) + QStringLiteral("cd");
    // 18 units remain of the 27 sent, so a limit of 18 would cut the text if the nine controls
    // were counted.
    const QString expected = QStringLiteral("ababababab") + QStringLiteral("cdcdcdcd");

    EXPECT_EQ(ServiceText::cleaned(sent, expected.size()), expected);
    EXPECT_EQ(ServiceText::withoutDirectionControls(sent), expected);
    // Marks that only hint a direction stay: they cannot turn a line around.
    const QString marks = QStringLiteral("a") + QChar(0x200E) + QChar(0x200F);
    EXPECT_EQ(ServiceText::cleaned(marks), marks);
}

TEST(ServiceText, OneCharacterLongerThanTheLimitIsCutBetweenCodePoints)
{
    // The z and its 40 accents are one character of 41 units, so a limit of 16 offers no edge
    // between characters to cut at.
    const QString zalgo =
        QStringLiteral("z") + QString(40, QChar(0x0301)) + QString::fromUtf8("\xF0\x9F\x8F\x93");
    const QString cut = ServiceText::cleaned(zalgo, 16);
    EXPECT_LE(cut.size(), 16);
    EXPECT_TRUE(cut.endsWith(ellipsis));
    EXPECT_FALSE(cut.chopped(1).back().isHighSurrogate());
}

} // namespace
