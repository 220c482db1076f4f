#include "DebugLogTestFixture.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct TextCase
{
    const char *name;
    std::string input;
    std::string expected;

    friend void PrintTo(const TextCase &c, std::ostream *out) { *out << c.name; }
};

std::string nameOf(const ::testing::TestParamInfo<TextCase> &param)
{
    return param.param.name;
}

class RedactPatternsTest : public ::testing::TestWithParam<TextCase>
{};

TEST_P(RedactPatternsTest, RewritesSecretsByShapeAndName)
{
    const TextCase &c = GetParam();
    EXPECT_EQ(DebugLogService::redactPatterns(QString::fromStdString(c.input)).toStdString(),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RedactPatternsTest,
    ::testing::Values(
        TextCase{"PlainTextUnchanged", "Fetched 12 sessions for club 7 in 340 ms",
                 "Fetched 12 sessions for club 7 in 340 ms"},
        TextCase{"KeywordInsideWordUnchanged", "keyboard shortcuts passed",
                 "keyboard shortcuts passed"},
        TextCase{"Email", "login john.doe@example.com ok", "login j***e@example.com ok"},
        TextCase{"ShortLocalParts", "ab@example.com, a@example.org",
                 "a***@example.com, a***@example.org"},
        TextCase{"AtWithoutDomainUnchanged", "meet @home or x@localhost",
                 "meet @home or x@localhost"},
        TextCase{"AtWithoutLocalCharacterUnchanged", "see (@example.com)", "see (@example.com)"},
        TextCase{"LongLocalPart", std::string(70, 'a') + "@example.com",
                 std::string(6, 'a') + "a***a@example.com"},
        TextCase{"MaskedAddressUnchanged", "j***e@example.com", "j***e@example.com"},
        TextCase{"JwtBehindBearer", "Authorization: bearer eyJhbGciOi.eyJzdWIi.c2ln",
                 "Authorization: bearer <token>"},
        TextCase{"Bearer", "authorization: bearer abc123.def+/=", "authorization: Bearer <token>"},
        TextCase{"JwtHeaderValue", "x-vcf-jwe: eyJhbGciOi.eyJzdWIi", "x-vcf-jwe: <redacted>"},
        TextCase{"MemberIdQuery", "memberId=12345&x=1", "memberId=<memberId>&x=1"},
        TextCase{"PartyIdJson", R"({"partyId":"ab-12"})", R"({"partyId":"<memberId>"})"},
        TextCase{"MemberIdsListFirstOnly", R"("memberIds": ["111","222"])",
                 R"("memberIds": ["<memberId>","222"])"},
        TextCase{"PasswordWithBlank", "password: hunter2 next", "password: <redacted> next"},
        TextCase{"QuotedValue", R"(token: "abc def")", "token: <redacted>"},
        TextCase{"CompactPair", "password=hunter2", "<redacted>"},
        TextCase{"CompactJsonPair", R"({"password":"xy"})", R"({<redacted>})"},
        TextCase{"JsonValueWithBlank", R"({"password":"x y"})", R"({"password":<redacted>})"},
        TextCase{"QueryString", "user=a&password=s3cret&next=2", "user=a&<redacted>&next=2"},
        TextCase{"ApiKeyAndSecret", "api_key=abc, secret: s3", "<redacted>, secret: <redacted>"},
        TextCase{"RefreshTokenCaseInsensitive", "Refresh_Token = r1", "Refresh_Token = <redacted>"},
        TextCase{"TwoAddressesAndAStrayAt", "a@b x@y.org, @@ and jo.e@mail.example.net!",
                 "a@b x***@y.org, @@ and j***e@mail.example.net!"},
        TextCase{"TwoTokens", "t=eyJa.b eyJc_d-e. end", "t=<token> <token> end"},
        TextCase{"QuotedKeyBeforeOpenQuote", R"("token" = abc")", R"("token<redacted>)"},
        TextCase{"ValueRunsIntoClosingBrace", "{secret:abc}", "{<redacted>}"},
        TextCase{"MemberIdEndingOutsideTheClass",
                 "memberId=12\xE2\x84\xAA"
                 "3 partyid:7",
                 "memberId=12\xE2\x84\xAA<memberId> partyid:<memberId>"},
        TextCase{"UnicodeBlankBeforeValue", "password:\xE3\x80\x80hunter2",
                 "password:\xE3\x80\x80<redacted>"},
        TextCase{"UpperCaseKeysInAnAsciiLine", "BEARER abc MEMBERID=77 PARTY_ID:8 PASSWORD=x",
                 "Bearer <token> MEMBERID=<memberId> PARTY_ID:<memberId> <redacted>"},
        TextCase{"KeyWordsThatAreNoKeysComeFirst", R"(tokens list, passport 12, "secret": "s")",
                 R"(tokens list, passport 12, "secret": <redacted>)"},
        TextCase{"SecondKeyAfterAReplacedOne", "password: a, token=b, memberId 4 partyId=5",
                 "password: <redacted>, <redacted>, memberId 4 partyId=<memberId>"},
        TextCase{"NonAsciiLineStillSearched", "\xC3\xA9t\xC3\xA9 Bearer abc TOKEN=x",
                 "\xC3\xA9t\xC3\xA9 Bearer <token> <redacted>"}),
    nameOf);

// Text with a lone surrogate is still redacted; the surrogate, which no file could hold anyway,
// becomes the replacement character.
TEST(RedactPatterns, LoneSurrogateDoesNotStopRedaction)
{
    const QString text = QChar(0xD800) + QStringLiteral(" token=abc a@b.com");
    EXPECT_EQ(DebugLogService::redactPatterns(text),
              QChar(QChar::ReplacementCharacter) + QStringLiteral(" <redacted> a***@b.com"));
}

class MaskEmailTest : public ::testing::TestWithParam<TextCase>
{};

TEST_P(MaskEmailTest, MasksLocalPart)
{
    const TextCase &c = GetParam();
    EXPECT_EQ(DebugLogService::maskEmail(QString::fromStdString(c.input)).toStdString(),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MaskEmailTest,
                         ::testing::Values(TextCase{"FourLetters", "abcd@x.com", "a***d@x.com"},
                                           TextCase{"ThreeLetters", "abc@x.com", "a***c@x.com"},
                                           TextCase{"TwoLetters", "ab@x.com", "a***@x.com"},
                                           TextCase{"OneLetter", "a@x.com", "a***@x.com"},
                                           TextCase{"NoAt", "nobody", "nobody"},
                                           TextCase{"EmptyLocal", "@x.com", "@x.com"},
                                           TextCase{"AlreadyMasked", "a***b@x.com", "a***b@x.com"},
                                           TextCase{"LastAtCounts", "a@b@c.com", "a***b@c.com"},
                                           TextCase{"WholeCharacters",
                                                    "\xF0\x9F\x98\x80xy\xC3\xA9@x.com",
                                                    "\xF0\x9F\x98\x80***\xC3\xA9@x.com"}),
                         nameOf);

using DebugLogSecretsTest = DebugLogTest;

TEST_F(DebugLogSecretsTest, RegisteredValuesAreReplacedAfterThePatterns)
{
    log->registerSecret(QStringLiteral("  hunter22\n"), QStringLiteral("<redacted>"));
    log->registerSecret(QStringLiteral("abc"), QStringLiteral("<short>"));
    log->registerSecret(QStringLiteral("eyJabc.def"), QStringLiteral("<jwt>"));
    EXPECT_EQ(log->redact(QStringLiteral("pw hunter22, xhunter22x, abc, eyJabc.def")),
              QStringLiteral("pw <redacted>, x<redacted>x, abc, <token>"));
}

TEST_F(DebugLogSecretsTest, FirstReplacementForAValueStays)
{
    log->registerSecret(QStringLiteral("m-1234"), QStringLiteral("<memberId>"));
    log->registerSecret(QStringLiteral("m-1234"), QStringLiteral("<redacted>"));
    EXPECT_EQ(log->redact(QStringLiteral("id m-1234")), QStringLiteral("id <memberId>"));
}

TEST_F(DebugLogSecretsTest, LongerValueIsReplacedWhole)
{
    log->registerSecret(QStringLiteral("abcd"), QStringLiteral("<A>"));
    log->registerSecret(QStringLiteral("abcdef"), QStringLiteral("<B>"));
    EXPECT_EQ(log->redact(QStringLiteral("abcdef abcd")), QStringLiteral("<B> <A>"));
}

TEST_F(DebugLogSecretsTest, AnAccountsEarlierValuesStayRedacted)
{
    const QString account = QStringLiteral("password");
    log->registerSecret(QStringLiteral("oldpass1"), QStringLiteral("<redacted>"), account);
    log->registerSecret(QStringLiteral("newpass2"), QStringLiteral("<redacted>"), account);
    log->registerSecret(QString(), QStringLiteral("<redacted>"), account);
    log->registerSecret(QStringLiteral("ab"), QStringLiteral("<redacted>"), account);
    log->registerSecret(QStringLiteral("keep1234"), QStringLiteral("<memberId>"),
                        QStringLiteral("member"));
    EXPECT_EQ(log->redact(QStringLiteral("oldpass1 newpass2 keep1234 ab")),
              QStringLiteral("<redacted> <redacted> <memberId> ab"));
}

TEST_F(DebugLogSecretsTest, ValueRegisteredWithoutAccountOutlivesAnAccountsChange)
{
    log->registerSecret(QStringLiteral("shared11"), QStringLiteral("<memberId>"));
    log->registerSecret(QStringLiteral("shared11"), QStringLiteral("<redacted>"),
                        QStringLiteral("sso"));
    EXPECT_EQ(log->redact(QStringLiteral("shared11")), QStringLiteral("<memberId>"));
    log->registerSecret(QStringLiteral("other222"), QStringLiteral("<redacted>"),
                        QStringLiteral("sso"));
    EXPECT_EQ(log->redact(QStringLiteral("shared11 other222")),
              QStringLiteral("<memberId> <redacted>"));
}

TEST_F(DebugLogSecretsTest, LoggedLinesAreRedactedButCategoryAndTagAreNot)
{
    log->registerSecret(QStringLiteral("hunter22"), QStringLiteral("<redacted>"));
    log->log(Level::info, QStringLiteral("hunter22"), QStringLiteral("pw hunter22 for a@b.com"),
             QStringLiteral("hunter22"));
    const QString text = log->combinedLog();
    EXPECT_TRUE(text.contains(
        QStringLiteral(" [INFO] [hunter22] [hunter22] pw <redacted> for a***@b.com\n")))
        << text.toStdString();
}

} // namespace
