/*
 * Look-ups started by the settings model travel over HTTP to a demo service run by the test, and
 * the tests check what then lands in the config and the status line. A look-up takes the player
 * input from the config, runs as a task and writes ratings, name and date back to the same config,
 * so results are read once no task is running. Failures are set up beforehand as faults on the
 * service. The tests at the end need no service and check the description texts alone.
 */
#include "DemoClubService.h"
#include "Integration/DemoClubServiceClient.h"
#include "Services/Network/CurlHTTPService.h"
#include "ViewModels/General/DUPRSettingsViewModel.h"
#include "ViewModels/Shell/ShellFixture.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using Status = DUPRSettingsViewModel::Status;
using Kind = Status::Kind;

// The look-up against the demo service's rating route over real HTTP on 127.0.0.1.
class DUPRLookUp : public ShellFixture
{
protected:
    void SetUp() override
    {
        // Port 0 lets the system pick a free port, so the base URL is read after listening has
        // succeeded.
        ASSERT_TRUE(service.listenOnLoopback(0).has_value());
        client.emplace(service.baseUrl(), service.controlToken());
        // With this root the look-up's search goes to /api/dupr/search, the path that fault()
        // names.
        korvel.emplace(curl, QUrl(service.baseUrl().toString() + QStringLiteral("/api/dupr")));
        // Built last, because it dereferences korvel, which is empty until the step above.
        model = std::make_shared<DUPRSettingsViewModel>(*korvel, clock, tasks);
    }

    // Sets up the answer to a coming search request. The 200 checked below is the control route's
    // own reply, not the status passed in.
    void fault(int status, int delayMs = 0)
    {
        ASSERT_EQ(
            client
                ->control("POST", QStringLiteral("/_demo/faults"),
                          {{QStringLiteral("path"), QStringLiteral("/api/dupr/search")},
                           {QStringLiteral("status"), status},
                           {QStringLiteral("delayMs"), delayMs},
                           {QStringLiteral("body"), QStringLiteral("{\"detail\": \"busy\"}")},
                           {QStringLiteral("contentType"), QStringLiteral("application/json")}})
                .status,
            200);
    }

    // Runs one look-up from start to finish and returns the final status. It uses EXPECT because
    // the fatal ASSERT macros work only in functions that return void.
    Status lookUp(const QString &input)
    {
        config.setDuprPlayerInput(input);
        model->startLookUp(config);
        // The event loop runs while this polls, which lets the reply arrive. Ten seconds is the
        // upper limit, not a fixed pause.
        EXPECT_TRUE(QTest::qWaitFor([this] { return tasks.running() == 0; }, 10'000));
        return model->lookupStatus();
    }

    // Members are destroyed in reverse order, so the fixture lets go of the model before the
    // objects it was built on, and the demo service goes last.
    DemoClubService service{DemoClubService::Options{}};
    std::optional<DemoClubServiceClient> client;
    CurlHTTPService curl;
    std::optional<KorvelDUPRService> korvel;
    std::shared_ptr<DUPRSettingsViewModel> model;
};

TEST_F(DUPRLookUp, AFoundPlayerFillsRatingsNameAndDate)
{
    // Outer spaces, the "id:" prefix, brackets and lower case are all accepted and lead to the
    // player DM4QX7.
    config.setDuprPlayerInput(QStringLiteral("  id: (dm4qx7) "));
    EXPECT_TRUE(model->canLookUp(config));
    QSignalSpy changes(model.get(), &DUPRSettingsViewModel::lookupStatusChanged);
    model->startLookUp(config);
    // Checked before the event loop has run again, so the answer can't be in yet. While it is
    // pending, no second look-up is offered.
    EXPECT_EQ(model->lookupStatus().kind, Kind::working);
    EXPECT_FALSE(model->canLookUp(config));
    // The text is the raw input in upper case, not the extracted ID: its two leading spaces follow
    // the one after "up", which makes three.
    EXPECT_EQ(DUPRSettingsViewModel::workingText(config),
              QStringLiteral("Looking up   ID: (DM4QX7) …"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return tasks.running() == 0; }));

    EXPECT_EQ(
        model->lookupStatus(),
        (Status{Kind::success, QStringLiteral("Demo Member · Doubles 3.874 · Singles 3.612")}));
    // One change to working and one to success.
    EXPECT_EQ(changes.size(), 2);
    EXPECT_EQ(config.duprDoubles(), QStringLiteral("3.874"));
    EXPECT_EQ(config.duprSingles(), QStringLiteral("3.612"));
    EXPECT_EQ(config.duprPlayerName(), QStringLiteral("Demo Member"));
    EXPECT_EQ(config.duprRatingsLookedUpAt(), clock.now());
    EXPECT_EQ(DUPRSettingsViewModel::describeSaved(config),
              QStringLiteral("Demo Member · Doubles 3.874 · Singles 3.612"));
    EXPECT_TRUE(DUPRSettingsViewModel::savedCaption(config).endsWith(
        QStringLiteral(". Every sync refreshes it.")));
    // The flag changes just the end of the caption; the saved ratings stay as they are.
    config.setRememberDUPRId(false);
    EXPECT_TRUE(DUPRSettingsViewModel::savedCaption(config).endsWith(
        QStringLiteral(". Syncs keep these ratings until you look up again.")));
}

TEST_F(DUPRLookUp, AMissingRatingShowsNRAndKeepsTheStoredText)
{
    // This player has no singles rating. The status says NR, but the older 3.000 must survive in
    // the config.
    config.setDuprSingles(QStringLiteral("3.000"));
    EXPECT_EQ(
        lookUp(QStringLiteral("AL7K2M")),
        (Status{Kind::success, QStringLiteral("Avery Lindqvist · Doubles 4.250 · Singles NR")}));
    EXPECT_EQ(config.duprSingles(), QStringLiteral("3.000"));
    EXPECT_EQ(lookUp(QStringLiteral("RN5Z0Q")).text,
              QStringLiteral("Riley Newcombe · Doubles NR · Singles NR"));
}

struct FailureCase
{
    // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char *name;
    QString input;
    int faultStatus; // 0: no fault
    QString text;
};

class DUPRFailure : public DUPRLookUp, public ::testing::WithParamInterface<FailureCase>
{};

TEST_P(DUPRFailure, AFailureKeepsWhatWasStoredAndShowsWhy)
{
    // Gives the failed look-up something to destroy. The ratings are stored as text with three
    // decimals, so 3.5 reads back as 3.500.
    config.applyLookedUpRatings(3.5, 3.25, clock.now());
    const std::optional<QDateTime> date = config.duprRatingsLookedUpAt();
    if (GetParam().faultStatus)
        fault(GetParam().faultStatus);
    EXPECT_EQ(lookUp(GetParam().input), (Status{Kind::failure, GetParam().text}));
    EXPECT_EQ(config.duprDoubles(), QStringLiteral("3.500"));
    EXPECT_EQ(config.duprRatingsLookedUpAt(), date);
}

// For 429 and 503 the detail from the fault's body, "busy", ends up in brackets after the message.
// The other two cases need no fault: one ID is unknown to the service, the other is rejected as an
// ID.
INSTANTIATE_TEST_SUITE_P(
    Answers, DUPRFailure,
    ::testing::Values(
        FailureCase{"UnknownId", QStringLiteral("ZZ9ZZ9"), 0,
                    QStringLiteral("No DUPR player has the DUPR ID ZZ9ZZ9. Check it in the DUPR "
                                   "app (MyDUPR → share → Copy DUPR ID).")},
        FailureCase{"RateLimited", QStringLiteral("DM4QX7"), 429,
                    QStringLiteral("Too many DUPR lookups right now; try again in a few minutes. "
                                   "(busy)")},
        FailureCase{"Unavailable", QStringLiteral("DM4QX7"), 503,
                    QStringLiteral("Korvel DUPR Lookup can't reach DUPR right now. (busy)")},
        FailureCase{"InvalidId", QStringLiteral("12345"), 0, DUPRSettingsViewModel::invalidIdText}),
    [](const ::testing::TestParamInfo<FailureCase> &param) { return param.param.name; });

TEST_F(DUPRLookUp, AnInvalidIdSendsNoRequest)
{
    // The fault serves as a probe. Had the first look-up sent a request, it would have used the
    // fault up and the second would have found the player.
    fault(500);
    EXPECT_EQ(lookUp(QStringLiteral("id:")).text, DUPRSettingsViewModel::invalidIdText);
    // The fault is still waiting for its request.
    EXPECT_EQ(lookUp(QStringLiteral("DM4QX7")).text,
              QStringLiteral("Korvel DUPR Lookup can't reach DUPR right now. (busy)"));
}

TEST_F(DUPRLookUp, BlankInputOffersNoLookUp)
{
    config.setDuprPlayerInput(QString());
    EXPECT_FALSE(model->canLookUp(config));
    config.setDuprPlayerInput(QStringLiteral(" \t "));
    EXPECT_FALSE(model->canLookUp(config));
}

TEST_F(DUPRLookUp, OnlyTheLatestLookUpWritesItsResult)
{
    // The delay holds back the first search, so the second can finish before it. Waiting for both
    // tasks gives a late first answer its chance to overwrite Avery Lindqvist, which it must not
    // take.
    fault(0, 800);
    config.setDuprPlayerInput(QStringLiteral("DM4QX7"));
    model->startLookUp(config);
    config.setDuprPlayerInput(QStringLiteral("AL7K2M"));
    model->startLookUp(config);
    ASSERT_TRUE(QTest::qWaitFor([this] { return tasks.running() == 0; }, 10'000));
    EXPECT_EQ(config.duprPlayerName(), QStringLiteral("Avery Lindqvist"));
    EXPECT_EQ(config.duprDoubles(), QStringLiteral("4.250"));
    EXPECT_TRUE(model->lookupStatus().text.startsWith(QStringLiteral("Avery Lindqvist")));
}

TEST(DUPRDescriptions, NamelessPlayersAndSavedRatings)
{
    // Without a name the numeric id stands in, and a missing rating reads NR.
    EXPECT_EQ(DUPRSettingsViewModel::describe(
                  {.id = 77, .name = {}, .duprId = {}, .singles = {}, .doubles = 3.1}),
              QStringLiteral("Player 77 · Doubles 3.100 · Singles NR"));
}

class DUPRSaved : public ShellFixture
{};

TEST_F(DUPRSaved, TheSavedLineNeedsALookUpDateAndFallsBackToTheTypedId)
{
    EXPECT_EQ(DUPRSettingsViewModel::describeSaved(config), std::nullopt);
    config.setDuprPlayerInput(QStringLiteral("dm4qx7"));
    // No name was saved, so the typed ID is shown in upper case.
    config.applyLookedUpRatings(3.5, std::nullopt, clock.now());
    EXPECT_EQ(DUPRSettingsViewModel::describeSaved(config),
              QStringLiteral("DM4QX7 · Doubles 3.500 · Singles NR"));
    // Editing a rating by hand takes the saved line away, since the text no longer comes from a
    // look-up.
    config.setDuprDoubles(QStringLiteral("3.6"));
    EXPECT_EQ(DUPRSettingsViewModel::describeSaved(config), std::nullopt);
}

} // namespace
