/*
 * Covers the number field with a stepper: filtering text while it is typed, committing it on
 * Return, and stepping with the buttons. Commit cases send their text through filtered and then
 * commit, the same path as typed input, so an expectation reflects both stages together.
 */
#include "ViewModels/Settings/NumberStepperModel.h"

#include <gtest/gtest.h>

namespace {

constexpr NumberStepperModel::Range oneToTen{1, 10};

struct CommitCase
{
    const char *name;
    QString typed;
    // nullopt means nothing is to be written. A number equal to the current one is still reported:
    // "03" yields 3.
    std::optional<qint64> written;
    // A rejected entry goes back to "3", an accepted new number is shown without leading zeros
    // ("007" becomes "7"), and the current number keeps the text as typed.
    QString shown;
};

class NumberStepperCommitTest : public ::testing::TestWithParam<CommitCase>
{};

// The row starts at 3 in 1…10.
TEST_P(NumberStepperCommitTest, ReturnAcceptsOnlyNumbersInRange)
{
    const CommitCase &c = GetParam();
    const auto result =
        NumberStepperModel::commit(NumberStepperModel::filtered(c.typed), 3, oneToTen);
    EXPECT_EQ(result.value, c.written);
    EXPECT_EQ(result.text, c.shown);
}

// "1,500" loses its comma first and then fails as 1500, above the limit of 10. The twenty nines do
// not fit in qint64, so they must revert rather than wrap into some accepted number.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberStepperCommitTest,
    ::testing::Values(
        CommitCase{"AboveRangeReverts", QStringLiteral("12"), std::nullopt, QStringLiteral("3")},
        CommitCase{"ZeroReverts", QStringLiteral("0"), std::nullopt, QStringLiteral("3")},
        CommitCase{"EmptyReverts", QString(), std::nullopt, QStringLiteral("3")},
        CommitCase{"InRange", QStringLiteral("7"), 7, QStringLiteral("7")},
        CommitCase{"LeadingZeros", QStringLiteral("007"), 7, QStringLiteral("7")},
        CommitCase{"SameValueKeepsTyping", QStringLiteral("03"), 3, QStringLiteral("03")},
        CommitCase{"SignDropsWhileTyping", QStringLiteral("-5"), 5, QStringLiteral("5")},
        CommitCase{"PastedGrouping", QStringLiteral("1,500"), std::nullopt, QStringLiteral("3")},
        CommitCase{"ArabicIndicDigit", QString::fromUtf8("\u0665"), std::nullopt,
                   QStringLiteral("3")},
        CommitCase{"FullWidthDigit", QString::fromUtf8("\uff15"), std::nullopt,
                   QStringLiteral("3")},
        CommitCase{"Beyond64Bits", QStringLiteral("99999999999999999999"), std::nullopt,
                   QStringLiteral("3")}),
    [](const auto &testInfo) { return std::string(testInfo.param.name); });

TEST(NumberStepperModelTest, FilteringKeepsNumeralsOfEveryScript)
{
    EXPECT_EQ(NumberStepperModel::filtered(QStringLiteral("1,500")), QStringLiteral("1500"));
    // The letter and the space go, but the Arabic-Indic five, ½ and ² stay. Filtered text is
    // therefore not yet a valid number, and commit still has to reject it.
    EXPECT_EQ(NumberStepperModel::filtered(QString::fromUtf8("a\u0665 ½²")),
              QString::fromUtf8("\u0665½²"));
}

TEST(NumberStepperModelTest, StepperStopsAtTheBounds)
{
    EXPECT_EQ(NumberStepperModel::stepped(10, 1, oneToTen), 10);
    EXPECT_EQ(NumberStepperModel::stepped(1, -1, oneToTen), 1);
    EXPECT_EQ(NumberStepperModel::stepped(3, 1, oneToTen), 4);
    // A value already outside the range is left as it is, not pulled up to 1.
    EXPECT_EQ(NumberStepperModel::stepped(-4, -1, oneToTen), -4);
}

} // namespace
