/*
 * Runs whole bookings through the program's services against a demo club server in the same
 * process, then checks both sides: the log entry the program writes and the registrations the
 * server recorded. The fixture builds the services by hand and puts test doubles in place of
 * windows, alerts, random draws, secrets and sleeping. Tests add sessions and faults through the
 * server's control routes, start a run with bookNow() or bookMissed(), and read the outcome back
 * with arrivals().
 */
#include "DemoClubService.h"
#include "DemoControlGate.h"
#include "DemoSchedule.h"
#include "FastForwardSleeper.h"
#include "Platform/DebugLogService.h"
#include "Platform/EventStore/EventStore.h"
#include "Platform/EventStore/FileEventStoreAccess.h"
#include "Platform/IcuDateTime.h"
#include "Platform/KeychainService.h"
#include "Platform/RandomSource.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/CalendarSyncService.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "Services/Network/CurlHTTPService.h"
#include "Services/Network/KorvelDUPRService.h"
#include "Services/Network/LoggingHTTPService.h"
#include "Services/Network/RequestGateService.h"
#include "Services/Network/VelocourService.h"
#include "Services/Sync/AlertService.h"
#include "Services/Sync/ScriptedConflictPicker.h"
#include "Services/Sync/SettingsWindowService.h"
#include "Services/Sync/SyncEngineParts.h"
#include "Services/Sync/SyncService.h"
#include "Services/Sync/TaskSleepService.h"
#include "SessionClassifier/LogSummary.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "Stores/LogStore.h"
#include "Stores/SessionAttributeStore.h"
#include "Stores/SessionCatalogCacheStore.h"
#include "Stores/SessionStore.h"
#include "support/InMemorySecretStore.h"
#include "support/InstantSleeper.h"
#include "support/ManualClock.h"
#include "support/TemporaryHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Keeps each requested tab instead of opening a window, so a test can assert that no settings
// window was asked for.
class NoWindow final : public SettingsWindowService
{
public:
    void open(AppStore &, BotConfigStore &, SettingsTab tab) override { opened.append(tab); }
    QList<SettingsTab> opened;
};

class NoAlert final : public AlertService
{
public:
    QCoro::Task<> showNoInternetAlert() override { co_return; }
};

// Each draw gives the bottom of its range, which takes chance out of the timings: a uniform draw
// from 3 to 5 yields 3.
class FirstDraw final : public RandomSource
{
public:
    quint32 bounded(quint32) override { return 0; }
    double uniform(double low, double) override { return low; }
};

// The real HTTP layer, noting each request's path.
class PathRecordingHTTPService final : public HTTPService
{
public:
    explicit PathRecordingHTTPService(HTTPService &next)
        : m_next(next)
    {}

    QCoro::Task<HTTPResponse> data(HTTPRequest request, RunContext context) override
    {
        // Noted before forwarding, so a request that fails is counted too, and before the move
        // below empties the request. The path carries neither host nor query.
        paths.append(request.url.path());
        co_return co_await m_next.data(std::move(request), std::move(context));
    }

    qsizetype count(const QString &path) const { return paths.count(path); }

    QStringList paths;

private:
    HTTPService &m_next;
};

// One registration request as the server reports it: the session asked for, the time of arrival
// and the answer given.
struct Arrival
{
    QString eventId;
    QDateTime at;
    QString answer;
};

// Full paths as the program sends them, with the /velocour prefix.
// PathRecordingHTTPService::count() compares whole strings, so a path without the prefix would
// count as zero.
const QString loginPath = QStringLiteral("/velocour/auth/v2/login");
const QString registrationPath = QStringLiteral("/velocour/sys/registrations/V3/ux/event");

// Book Now and Book Missed against the demo club service on 127.0.0.1, over the real HTTP layer,
// with one manual clock read by the service and the program alike. Waits move that clock at
// once, or in real time from the sleeper's live moment on.
class BookingEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Port 0 lets the system pick a free port, so the server's address is known only after
        // this call; the relay variable and the DUPR address below are both derived from it.
        ASSERT_TRUE(demo.listenOnLoopback(0).has_value());
        // The environment belongs to the whole process, so TearDown() removes the variable again
        // and the next test does not inherit this server's address.
        qputenv("ONDREL_RELAY_URL", demo.baseUrl().toString().toUtf8());
        velocour = std::make_unique<VelocourService>(http, attributes, gate, debugLog, keychain,
                                                     defaults, clock);
        // Built in order of need: the client goes into the parts, and what the parts offer the
        // engine goes into SyncService.
        parts = std::make_unique<SyncEngineParts>(SyncEngineParts::Collaborators{
            *velocour, calendar, reminders, sessions, catalogs, logStore, window, picker, sleeper,
            debugLog, keychain, defaults, clock, random});
        const KorvelDUPRService korvel(
            http, QUrl(demo.baseUrl().toString() + QStringLiteral("/api/dupr")));
        engine = std::make_unique<SyncService>(
            parts->forEngine(), SyncService::Collaborators{korvel, logStore, window, alert,
                                                           debugLog, defaults, clock, random});
        config.setVelocourEmail(QStringLiteral("demo@example.com"));
        config.setVelocourPassword(QStringLiteral("pickle-demo"));
        config.setDuprDoubles(QStringLiteral("3.25"));
    }

    void TearDown() override
    {
        // Background tasks may still be using the services, so the event loop is turned until both
        // counters reach zero. The limit of five seconds keeps a stuck task from hanging the
        // suite.
        QDeadlineTimer deadline(5000);
        while ((engine->backgroundTasks() > 0 || parts->booking.backgroundTasks() > 0) &&
               !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        qunsetenv("ONDREL_RELAY_URL");
    }

    // Talks to the server straight through curl, past the recording layer, so http.count() sees
    // just the program's own requests. For a GET the body argument is ignored. A status other than
    // 200 fails the test but does not stop it; a reply that is not a JSON object comes back as an
    // empty one.
    QJsonObject control(const QByteArray &method, const QString &path, const QJsonObject &body)
    {
        HTTPRequest request;
        request.url = QUrl(demo.baseUrl().toString() + path);
        request.method = method;
        request.headers = {{DemoControlGate::tokenHeader.toByteArray(), demo.controlToken()}};
        if (method != "GET") {
            request.headers.append(
                {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
            request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        const HTTPResponse response = QCoro::waitFor(curl.data(std::move(request), {}));
        EXPECT_EQ(response.statusCode, 200) << response.body.toStdString();
        return QJsonDocument::fromJson(response.body).object();
    }

    // A home-club session whose booking opens at that moment; it starts 190 hours later.
    QString addSession(const QDateTime &opensAt, QJsonObject fields = {})
    {
        // Inserted last, so it replaces an opensAt that the caller may have put in the fields.
        fields.insert(QStringLiteral("opensAt"), IcuDateTime::iso8601(opensAt));
        return control("POST", QStringLiteral("/_demo/sessions"), fields)
            .value(QStringLiteral("id"))
            .toString();
    }

    // Asks the server, not the program, so a request that went out without being logged still
    // shows. The server's order is kept, and the test with three bookings relies on it. A time
    // that cannot be parsed becomes an invalid QDateTime.
    QList<Arrival> arrivals()
    {
        QList<Arrival> list;
        const QJsonArray registrations = control("GET", QStringLiteral("/_demo/registrations"), {})
                                             .value(QStringLiteral("registrations"))
                                             .toArray();
        for (const QJsonValue &value : registrations) {
            const QJsonObject item = value.toObject();
            list.append(
                {item.value(QStringLiteral("eventId")).toString(),
                 IcuDateTime::parseIso8601(item.value(QStringLiteral("arrivedAt")).toString())
                     .value_or(QDateTime()),
                 item.value(QStringLiteral("answer")).toString()});
        }
        return list;
    }

    // Only the weekday and minute of a session starting then stay in the schedule, so Book Now
    // looks at the test's session and none of the demo's own.
    void scheduleOnlyAround(const QDateTime &start)
    {
        // The schedule holds weekdays and times of day at the club, so the start is converted
        // first; near midnight the UTC weekday could be a different one.
        const QDateTime local =
            start.toTimeZone(QTimeZone(DemoSchedule::demoClubs().first().timezone.toUtf8()));
        BotConfigStore::WeekdaySchedule schedule = DayScheduleEntry::defaultWeekdaySchedule();
        for (DayScheduleEntry &day : schedule)
            day.enabled = false;
        // Qt numbers Monday 1 to Sunday 7. The modulo turns Sunday into 0 and leaves the rest
        // alone, so a Friday picks index 5.
        DayScheduleEntry &day =
            schedule[DayScheduleEntry::weekdayOrder().at(local.date().dayOfWeek() % 7)];
        day.enabled = true;
        // One minute on each side of the start: 09:10 gives 09:09 to 09:11.
        day.startTime = local.time().addSecs(-60).toString(QStringLiteral("HH:mm"));
        day.endTime = local.time().addSecs(60).toString(QStringLiteral("HH:mm"));
        config.setWeekdaySchedule(schedule);
    }

    // The counterpart of the booking rule: 190 hours are 7 days and 22 hours, so a booking that
    // opens on 6 March at 15:10 UTC belongs to a session on 14 March at 13:10 UTC.
    static QDateTime startOf(const QDateTime &opensAt) { return opensAt.addSecs(190 * 3600); }

    // Puts the app state where a started booking would have it, then turns the event loop until
    // the run ends. The same token goes to the app state and to the engine, which is how
    // appState.cancelBookNow() reaches this run. The booking flag is raised here, and the tests
    // expect it to be down again afterwards.
    const LogEntry &bookNow()
    {
        token = CancellationToken();
        appState.bookNowTask = token;
        appState.setIsBooking(true);
        QCoro::waitFor(engine->runBookNow(&appState, &config, token));
        return logStore.entries().first();
    }

    // Runs Book Missed with a snapshot of the settings. Sessions in the first list are booked
    // right away; those in the second are waited for until their booking opens.
    const LogEntry &bookMissed(const QStringList &selected, const QStringList &waitFor)
    {
        QCoro::waitFor(engine->performBookMissed(
            &appState, &config, BotConfigValues::of(config), selected, waitFor,
            RunContext{QStringLiteral("bookmissed#0000"), RequestLane::foreground, {}}));
        return logStore.entries().first();
    }

    // Members are built in this order and destroyed in reverse. Later ones are given earlier ones,
    // so moving a line up can hand out an object that does not exist yet; the engine and its parts
    // go before the services they use.
    TemporaryHome home;
    // Each test starts at this fixed moment, so the expected times do not depend on the day the
    // suite runs.
    ManualClock clock{QDateTime(QDate(2025, 3, 6), QTime(15, 0), Qt::UTC)};
    DemoClubService demo{DemoClubService::Options{}, clock};
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    InMemorySecretStore secrets;
    KeychainService keychain{secrets};
    DebugLogService debugLog{home.filePath(QStringLiteral("logs"))};
    LogStore logStore{defaults, debugLog, clock};
    // Kept apart from the sleeper that drives the bookings: it has no access to the clock, so
    // waits in the config store cannot shift the test's time.
    InstantSleeper saveSleeper;
    BotConfigStore config{home.filePath(QStringLiteral("config.json")),
                          defaults,
                          keychain,
                          logStore,
                          clock,
                          saveSleeper};
    AppStore appState{defaults, clock};
    CurlHTTPService curl;
    LoggingHTTPService logged{curl, debugLog};
    // A request from the program passes the recorder, then the logger, then curl; control() enters
    // at curl.
    PathRecordingHTTPService http{logged};
    SessionAttributeStore attributes{home.filePath(QStringLiteral("sessionAttributes.json")),
                                     clock};
    RequestGateService gate{6, 2};
    // A pointer, like the parts and the engine below, because SetUp() can build it only once the
    // server is listening.
    std::unique_ptr<VelocourService> velocour;
    QString root = home.filePath(QStringLiteral("Calendars"));
    FileEventStoreAccess access{defaults, root};
    EventStore calendarStore{root, access};
    EventStore reminderStore{root, access};
    CalendarSyncService calendar{calendarStore, defaults, clock};
    ReminderSyncService reminders{reminderStore, clock};
    SessionStore sessions{home.filePath(QStringLiteral("sessions.json")), defaults, clock};
    SessionCatalogCacheStore catalogs{home.filePath(QStringLiteral("sessionCatalogs.json"))};
    NoWindow window;
    NoAlert alert;
    ScriptedConflictPicker picker;
    FastForwardSleeper fastForward{clock};
    TaskSleepService sleeper{clock, fastForward};
    FirstDraw random;
    std::unique_ptr<SyncEngineParts> parts;
    std::unique_ptr<SyncService> engine;
    CancellationToken token;
};

TEST_F(BookingEndToEnd, BookNowCountsDownToTheOpeningAndBooksTwoSecondsAfterIt)
{
    const QDateTime opening = clock.now().addSecs(600);
    const QString id = addSession(opening);
    scheduleOnlyAround(startOf(opening));
    config.setBookNowThreshold(15);
    // The clock jumps over the first 596.5 seconds, then runs in real time from 3.5 seconds before
    // the opening. That lets the last per-second texts appear while the test waits about 5.5
    // seconds.
    fastForward.liveFrom = opening.addMSecs(-3500);
    QStringList countdown;
    QObject::connect(&appState, &AppStore::bookNowCountdownChanged, &appState, [&] {
        // The countdown also changes when it is cleared at the end. Skipping the empty value keeps
        // the final text last in the list.
        if (appState.bookNowCountdown())
            countdown.append(*appState.bookNowCountdown());
    });

    const LogEntry &entry = bookNow();

    EXPECT_EQ(entry.summary, LogSummary::bookNowBookedNext) << entry.output.toStdString();
    EXPECT_TRUE(entry.output.startsWith(QStringLiteral("✓ Booked: ")))
        << entry.output.toStdString();
    EXPECT_TRUE(countdown.contains(QStringLiteral("Booking in 0:01…")))
        << countdown.join(u' ').toStdString();
    // Guards the next line, since last() must not be called on an empty list.
    ASSERT_FALSE(countdown.isEmpty());
    EXPECT_EQ(countdown.last(), QStringLiteral("Booking now…"));
    const QList<Arrival> registrations = arrivals();
    ASSERT_EQ(registrations.size(), 1);
    EXPECT_EQ(registrations.first().eventId, id);
    EXPECT_EQ(registrations.first().answer, QStringLiteral("registered"));
    // The server's record decides here: with the opening at 15:10:00, an arrival at 15:10:01.9
    // would fail and 15:10:02 passes.
    EXPECT_GE(registrations.first().at, opening.addSecs(2)) << "never before opening + 2 s";
    EXPECT_EQ(demo.member().holding(id), DemoMember::Holding::Booked);
    EXPECT_FALSE(appState.isBooking());
    EXPECT_EQ(appState.bookNowCountdown(), std::nullopt);
}

TEST_F(BookingEndToEnd, StopInTheCountdownCancelsWithNothingSent)
{
    const QDateTime opening = clock.now().addSecs(600);
    addSession(opening);
    scheduleOnlyAround(startOf(opening));
    config.setBookNowThreshold(15);
    // Real time starts a full minute before the opening, so the wait cannot jump past it before
    // the stop gets its turn.
    fastForward.liveFrom = opening.addSecs(-60);
    QObject::connect(&appState, &AppStore::bookNowCountdownChanged, &appState, [&] {
        if (appState.bookNowCountdown())
            QTimer::singleShot(0, &appState, [&] { appState.cancelBookNow(); });
    });

    const LogEntry &entry = bookNow();

    EXPECT_EQ(entry.summary, LogSummary::bookNowCancelled);
    EXPECT_EQ(entry.output, QStringLiteral("Cancelled by user during countdown."));
    EXPECT_TRUE(window.opened.isEmpty());
    EXPECT_TRUE(arrivals().isEmpty());
    // Shows that the wait was broken off and not merely followed by silence: the clock never
    // reached the opening.
    EXPECT_LT(clock.now(), opening);
    EXPECT_FALSE(appState.isBooking());
    EXPECT_EQ(appState.bookNowCountdown(), std::nullopt);
}

TEST_F(BookingEndToEnd, ARefusedRegistrationSignsInOnceMoreThenBooks)
{
    // The booking opened a minute ago, so there is no countdown, and the summary expected below is
    // the one for a previous opening.
    const QDateTime opening = clock.now().addSecs(-60);
    const QString id = addSession(opening);
    scheduleOnlyAround(startOf(opening));
    // One 401 on the registration path and no more, so the second attempt gets through to the real
    // route.
    control("POST", QStringLiteral("/_demo/faults"),
            {{QStringLiteral("path"), registrationPath},
             {QStringLiteral("method"), QStringLiteral("POST")},
             {QStringLiteral("status"), 401},
             {QStringLiteral("times"), 1}});

    const LogEntry &entry = bookNow();

    EXPECT_EQ(entry.summary, LogSummary::bookNowBookedPrevious) << entry.output.toStdString();
    // Two of each: the first sign-in and the refused registration, then a fresh sign-in and the
    // registration that books.
    EXPECT_EQ(http.count(loginPath), 2);
    EXPECT_EQ(http.count(registrationPath), 2);
    EXPECT_EQ(demo.member().holding(id), DemoMember::Holding::Booked);
}

// One row of the answer test. The fields are JSON text for the session, the opening is relative to
// the test's clock, and the last two hold the server's answer and a piece of the log line it must
// lead to.
struct AnswerCase
{
    const char *name;
    const char *fields;
    qint64 opensInSeconds;
    // How far the service's clock runs ahead of the program's.
    qint64 serviceAheadMs;
    const char *answer;
    const char *line;
};

// TEST_P needs a fixture that also carries the parameter; nothing else is added.
class BookingAnswerEndToEnd : public BookingEndToEnd, public testing::WithParamInterface<AnswerCase>
{};

TEST_P(BookingAnswerEndToEnd, EachAnswerHasItsLine)
{
    // The session's start is not fitted to any schedule here, so the schedule must not have a say.
    config.setBookMissedRespectSchedule(false);
    const QString id = addSession(clock.now().addSecs(GetParam().opensInSeconds),
                                  QJsonDocument::fromJson(GetParam().fields).object());
    // Moves the service's clock alone, after the session was added by the shared time, so the two
    // sides disagree about what time it is.
    if (GetParam().serviceAheadMs != 0) {
        control("POST", QStringLiteral("/_demo/clock"),
                {{QStringLiteral("advanceMs"), double(GetParam().serviceAheadMs)}});
    }

    const LogEntry &entry = bookMissed({id}, {});

    const QList<Arrival> registrations = arrivals();
    ASSERT_EQ(registrations.size(), 1) << entry.output.toStdString();
    EXPECT_EQ(registrations.first().answer, QString::fromUtf8(GetParam().answer));
    EXPECT_TRUE(entry.output.contains(QString::fromUtf8(GetParam().line)))
        << entry.output.toStdString();
    // The summary is the same for all rows: a place on the waitlist counts as an issue too, not as
    // a booking.
    EXPECT_EQ(entry.summary, LogSummary::bookMissedIssues);
}

// Waitlist fills the 8 seats only, while Full fills the waitlist as well. WindowClosed opens at
// -684,000 + 5 seconds, which puts the start 5 seconds ahead; with the service 10 seconds fast, it
// is 5 seconds past the start there. The names become part of the test names, so they must stay
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Answers, BookingAnswerEndToEnd,
    testing::Values(AnswerCase{"Waitlist", R"({"capacity": 8, "registered": 8})", -60, 0,
                               "waitlisted", ": added to waitlist"},
                    AnswerCase{"Full", R"({"capacity": 8, "registered": 8, "waitlisted": 8})", -60,
                               0, "full", ": session full"},
                    AnswerCase{"TooSoon", "{}", 3600, 0, "tooSoon",
                               ": booking window not open yet"},
                    // The session starts in five seconds, and has started by the service's clock.
                    AnswerCase{"WindowClosed", "{}", -190 * 3600 + 5, 10'000, "windowClosed",
                               ": Booking window closed"}),
    [](const testing::TestParamInfo<AnswerCase> &param) { return std::string(param.param.name); });

TEST_F(BookingEndToEnd, BookMissedBooksTwoOpenSessionsWithAPauseThenWaitsForTheThird)
{
    config.setBookMissedRespectSchedule(false);
    const QString first = addSession(clock.now().addSecs(-7200));
    const QString second = addSession(clock.now().addSecs(-3600));
    const QDateTime opening = clock.now().addSecs(600);
    const QString waited = addSession(opening);

    // The two open sessions are passed later one first, so the order of arrival below shows that
    // the program sorts by start and does not follow the selection.
    const LogEntry &entry = bookMissed({second, first}, {waited});

    // The immediate bookings and the one waited for share a single log entry.
    EXPECT_EQ(logStore.entries().size(), 1);
    EXPECT_EQ(entry.summary, QStringLiteral("Book Missed — 3 Booked"))
        << entry.output.toStdString();
    EXPECT_EQ(entry.output.count(QStringLiteral("✓ Booked: ")), 3);
    const QList<Arrival> registrations = arrivals();
    ASSERT_EQ(registrations.size(), 3);
    EXPECT_EQ(registrations.at(0).eventId, first) << "the earliest start first";
    EXPECT_EQ(registrations.at(1).eventId, second);
    EXPECT_EQ(registrations.at(2).eventId, waited);
    // Measured between arrivals at the server, so the gap includes the request itself as well as
    // the pause.
    EXPECT_GE(registrations.at(0).at.msecsTo(registrations.at(1).at), 3000)
        << "a pause of 3 to 5 s between bookings";
    EXPECT_LE(registrations.at(0).at.msecsTo(registrations.at(1).at), 5000);
    // The session waited for keeps the same two-second margin as in Book Now: opening at 15:10:00,
    // booked from 15:10:02.
    EXPECT_GE(registrations.at(2).at, opening.addSecs(2));
    for (const QString &id : {first, second, waited})
        EXPECT_EQ(demo.member().holding(id), DemoMember::Holding::Booked);
}

} // namespace
