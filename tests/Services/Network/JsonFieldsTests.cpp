/*
 * Pins which texts JsonFields::wholeNumber reads as a qint64: an optional sign, then ASCII digits,
 * then at most one line break. Other texts, numbers out of range included, give nullopt and not a
 * clamped or partly read value.
 */
#include "Services/Network/JsonFields.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// An expected nullopt means that the text must be refused.
struct WholeNumberCase
{
    const char *name;
    QString text;
    std::optional<qint64> expected;
};

class JsonFieldsWholeNumber : public ::testing::TestWithParam<WholeNumberCase>
{};

TEST_P(JsonFieldsWholeNumber, ReadsSignedAsciiDigitsOnly)
{
    EXPECT_EQ(JsonFields::wholeNumber(GetParam().text), GetParam().expected);
}

// The limits are tried from both sides: 9223372036854775807 is read, and one more is refused. The
// negative side reaches one further, so a reader that parsed the digits as a positive qint64
// before applying the sign would fail on Smallest. OtherDigits spells 42 in Arabic-Indic digits,
// which a Unicode-aware digit check would let through.
INSTANTIATE_TEST_SUITE_P(
    Texts, JsonFieldsWholeNumber,
    ::testing::Values(
        WholeNumberCase{"Plain", QStringLiteral("1736550000000"), 1'736'550'000'000},
        WholeNumberCase{"Negative", QStringLiteral("-7"), -7},
        WholeNumberCase{"Plus", QStringLiteral("+3"), 3},
        WholeNumberCase{"FinalLineBreak", QStringLiteral("42\n"), 42},
        WholeNumberCase{"Empty", QString(), std::nullopt},
        WholeNumberCase{"SignAlone", QStringLiteral("-"), std::nullopt},
        WholeNumberCase{"LeadingBlank", QStringLiteral(" 42"), std::nullopt},
        WholeNumberCase{"TrailingBlank", QStringLiteral("42 "), std::nullopt},
        WholeNumberCase{"TwoLineBreaks", QStringLiteral("42\n\n"), std::nullopt},
        WholeNumberCase{"InnerBlank", QStringLiteral("4 2"), std::nullopt},
        WholeNumberCase{"Fraction", QStringLiteral("4.0"), std::nullopt},
        WholeNumberCase{"OtherDigits", QStringLiteral("\u0664\u0662"), std::nullopt},
        WholeNumberCase{"TwoSigns", QStringLiteral("+-4"), std::nullopt},
        WholeNumberCase{"TooLarge", QStringLiteral("99999999999999999999"), std::nullopt},
        WholeNumberCase{"Largest", QStringLiteral("9223372036854775807"),
                        std::numeric_limits<qint64>::max()},
        WholeNumberCase{"PastLargest", QStringLiteral("+9223372036854775808"), std::nullopt},
        WholeNumberCase{"Smallest", QStringLiteral("-9223372036854775808"),
                        std::numeric_limits<qint64>::min()},
        WholeNumberCase{"PastSmallest", QStringLiteral("-9223372036854775809"), std::nullopt},
        WholeNumberCase{"LeadingZeros", QStringLiteral("-0007"), -7}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

} // namespace
