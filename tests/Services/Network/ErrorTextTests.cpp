/*
 * Pins the exact wording of the descriptions built by VCError and KorvelError, and checks that
 * text sent by a server is redacted before it becomes part of one. The table cases store finished
 * texts, built when Google Test generates the parameters and so before any test body runs. The
 * redaction test works the other way round: it registers its secret with the shared log service
 * first and builds the descriptions afterwards.
 */
#include "Platform/DebugLogService.h"
#include "Services/Network/KorvelError.h"
#include "Services/Network/VCError.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Holds the finished text instead of the error, so that VCError and KorvelError cases fit in one
// table.
struct TextCase
{
    const char *name;
    QString description;
    QString expected;
};

class ErrorText : public ::testing::TestWithParam<TextCase>
{};

TEST_P(ErrorText, ReadsAsWritten)
{
    EXPECT_EQ(GetParam().description, GetParam().expected);
}

// The cut counts characters, not bytes or UTF-16 units. Of 150 a and 350 b, the first 200 stay:
// all 150 a and 50 b. With 199 a before an emoji, the emoji is the 200th character and stays
// whole, although its surrogate pair brings the text to 201 QChars. The lambda at the end turns
// the name field into part of the test name, so names must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Network, ErrorText,
    ::testing::Values(
        TextCase{"httpError",
                 VCError::httpError(QStringLiteral("fetchSchedule"), 503, QStringLiteral("busy"))
                     .description(),
                 QStringLiteral("fetchSchedule HTTP 503: busy")},
        TextCase{"httpErrorCutsTheBodyAt200Characters",
                 VCError::httpError(QStringLiteral("Velocour login"), 401,
                                    QString(150, QLatin1Char('a')) + QString(350, QLatin1Char('b')))
                     .description(),
                 QStringLiteral("Velocour login HTTP 401: ") + QString(150, QLatin1Char('a')) +
                     QString(50, QLatin1Char('b'))},
        TextCase{"httpErrorNeverSplitsACharacter",
                 VCError::httpError(QStringLiteral("x"), 500,
                                    QString(199, QLatin1Char('a')) + QStringLiteral("😀tail"))
                     .description(),
                 QStringLiteral("x HTTP 500: ") + QString(199, QLatin1Char('a')) +
                     QStringLiteral("😀")},
        TextCase{"unexpectedResponse",
                 VCError::unexpectedResponse(QStringLiteral("response is not a JSON object"))
                     .description(),
                 QStringLiteral("Unexpected response: response is not a JSON object")},
        TextCase{"authRequired", VCError::authRequired().description(),
                 QStringLiteral("Authentication required — check credentials in Settings.")},
        TextCase{"korvelNotFound", KorvelError::notFound(QStringLiteral("K3RW9P")).description(),
                 QStringLiteral("No DUPR player has the DUPR ID K3RW9P. Check it in the DUPR app "
                                "(MyDUPR → share → Copy DUPR ID).")},
        TextCase{"korvelRateLimitedKeepsEmptyParentheses",
                 KorvelError::rateLimited(QString()).description(),
                 QStringLiteral("Too many DUPR lookups right now; try again in a few minutes. ()")},
        TextCase{"korvelUnavailable",
                 KorvelError::unavailable(QStringLiteral("down")).description(),
                 QStringLiteral("Korvel DUPR Lookup can't reach DUPR right now. (down)")},
        TextCase{"korvelHttpWithDetail",
                 KorvelError::http(400, QStringLiteral("bad query")).description(),
                 QStringLiteral("DUPR lookup failed: HTTP 400 (bad query).")},
        TextCase{"korvelHttpWithoutDetail", KorvelError::http(418, QString()).description(),
                 QStringLiteral("DUPR lookup failed: HTTP 418.")},
        TextCase{"korvelUnexpected",
                 KorvelError::unexpectedResponse(QStringLiteral("not JSON")).description(),
                 QStringLiteral("DUPR lookup gave an unexpected answer: not JSON.")}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

TEST(ErrorText, WhatCarriesTheDescription)
{
    const VCError error = VCError::unexpectedResponse(QStringLiteral("x"));
    // Reading through the base class shows that what() is overridden, not just hidden by a member
    // of the same name.
    const std::exception &base = error;
    EXPECT_STREQ(base.what(), "Unexpected response: x");
}

} // namespace

// A server that echoes a secret must not put it into an error text, which goes into activity
// entries and bug reports.
TEST(ErrorTextRedaction, ServerTextsPassThroughTheLogsRedaction)
{
    const QString token = QStringLiteral("tok-Echoed-5521");
    // Must come before the descriptions are built, because a text finished earlier could not know
    // the secret.
    DebugLogService::shared().registerSecret(token, QStringLiteral("<redacted>"),
                                             QStringLiteral("vc_token"));
    // The mail address is not registered anywhere in this test, so its removal has to come from
    // the redaction's own rules.
    const QString body =
        QStringLiteral("bad token ") + token + QStringLiteral(" for ana.member@example.com");
    const QStringList texts = {
        VCError::httpError(QStringLiteral("fetchProfile"), 401, body).description(),
        // Across the cut at 200 characters the secret is replaced whole, not shown in part.
        VCError::httpError(QStringLiteral("x"), 500, QString(195, u'a') + token).description(),
        VCError::unexpectedResponse(body).description(),
        KorvelError::http(400, body).description(),
        KorvelError::rateLimited(body).description(),
        KorvelError::unavailable(body).description(),
    };
    for (const QString &text : texts) {
        // The token starts at position 195, so a cut at 200 made before redaction would leave just
        // "tok-E", which no longer matches the registered secret. That is why this fragment is
        // searched for and not the whole token.
        EXPECT_FALSE(text.contains(QStringLiteral("tok-E"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("ana.member@"))) << text.toStdString();
    }
    // Shows that the body did reach the text, with the placeholder in it; the checks above would
    // also pass if the body were dropped.
    EXPECT_TRUE(texts.first().contains(QStringLiteral("<redacted>")));
}
