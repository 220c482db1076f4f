/*
 * Checks how a typed or pasted DUPR id is read and how the source of a rating is turned into text
 * and back. Parsing removes what people tend to copy along, such as an "ID:" prefix, hashes,
 * brackets and outer blanks, then accepts or rejects the rest as a whole and gives it in upper
 * case. An input that does not qualify gives no value rather than a partly repaired id.
 */
#include "Models/DUPRId.h"
#include "Models/DUPRSource.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase
{
    const char *name;
    QString input;
    // An empty optional means that the input must be rejected.
    std::optional<QString> expected;
};

class DUPRIdParse : public ::testing::TestWithParam<ParseCase>
{};

TEST_P(DUPRIdParse, ReadsTheIdOrRejectsIt)
{
    EXPECT_EQ(DUPRId::parse(GetParam().input), GetParam().expected) << GetParam().name;
}

const QString k3rw9p = QStringLiteral("K3RW9P");

// The accepted ids have 4 to 10 characters, all ASCII letters or digits, with at least one letter:
// "A23456" passes and "123456" does not. Blanks and dashes inside are not removed, so "K3R W9P" is
// rejected instead of joined. A line break is dropped at the end of the input but not right after
// the prefix.
INSTANTIATE_TEST_SUITE_P(
    Cases, DUPRIdParse,
    ::testing::Values(
        ParseCase{"prefixBlanksAndLineBreak", QStringLiteral("  ID: k3rw9p\n"), k3rw9p},
        ParseCase{"prefixInAnyCase", QStringLiteral("iD:K3RW9P"), k3rw9p},
        ParseCase{"bracketsAndHash", QStringLiteral("(#K3RW9P)"), k3rw9p},
        ParseCase{"hashesBothEnds", QStringLiteral("#K3RW9P#"), k3rw9p},
        ParseCase{"tabsAndNoBreakSpaces", QStringLiteral("\t\u00a0K3RW9P\u00a0"), k3rw9p},
        ParseCase{"threeCharacters", QStringLiteral("K3R"), std::nullopt},
        ParseCase{"fourCharacters", QStringLiteral("k3rw"), QStringLiteral("K3RW")},
        ParseCase{"tenCharacters", QStringLiteral("K3RW9PK3RW"), QStringLiteral("K3RW9PK3RW")},
        ParseCase{"elevenCharacters", QStringLiteral("K3RW9PK3RW9"), std::nullopt},
        ParseCase{"allDigits", QStringLiteral("123456"), std::nullopt},
        ParseCase{"oneLetterAmongDigits", QStringLiteral("A23456"), QStringLiteral("A23456")},
        ParseCase{"innerBlank", QStringLiteral("K3R W9P"), std::nullopt},
        ParseCase{"innerDash", QStringLiteral("K3R-W9P"), std::nullopt},
        ParseCase{"trailingExclamation", QStringLiteral("K3RW9P!"), std::nullopt},
        ParseCase{"accentedLetter", QStringLiteral("K3RÉ9P"), std::nullopt},
        ParseCase{"otherScriptDigit", QStringLiteral("K3RW\u0669P"), std::nullopt},
        ParseCase{"prefixAlone", QStringLiteral("id:"), std::nullopt},
        ParseCase{"lineBreakAfterPrefix", QStringLiteral("id:\nK3RW9P"), std::nullopt},
        ParseCase{"empty", QString(), std::nullopt}),
    [](const ::testing::TestParamInfo<ParseCase> &param) { return std::string(param.param.name); });

TEST(DUPRSource, RawValuesRoundTripExactly)
{
    // The order of the cases is part of the expectation, because lists are compared element by
    // element.
    EXPECT_EQ(allCases<DUPRSource>(), QList<DUPRSource>({DUPRSource::duprId, DUPRSource::manual}));
    for (const DUPRSource source : allCases<DUPRSource>())
        EXPECT_EQ(fromRawValue<DUPRSource>(rawValue(source)), source);
    // The round trip above would still pass if a text were renamed, so the exact spellings are
    // fixed separately. Reading them back is case-sensitive.
    EXPECT_EQ(rawValue(DUPRSource::duprId), QStringLiteral("duprId"));
    EXPECT_EQ(rawValue(DUPRSource::manual), QStringLiteral("manual"));
    EXPECT_FALSE(fromRawValue<DUPRSource>(QStringLiteral("DuprId")));
    EXPECT_FALSE(fromRawValue<DUPRSource>(QStringLiteral("Manual")));
}

} // namespace
