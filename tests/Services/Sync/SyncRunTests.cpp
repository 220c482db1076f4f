/*
 * Runs whole syncs against a fake club service and an in-memory event store, then checks what a
 * user would be left with: the activity log entry, the progress and phase label, the undo data,
 * the settings window and the stored items. The fixture's club lists are filled first, faults or
 * stops are planted next, and only then does a run start, since the engine meets the fakes while
 * it runs. The tests cover the ways a run can end (complete, with warnings, stopped, failed,
 * offline) and what each leaves behind. Tests with a second run renew the token first and compare
 * against what the first one wrote.
 */
#include "EngineFixture.h"

#include "Platform/EventStore/EventStoreError.h"
#include "Services/Network/VCError.h"
#include "SessionClassifier/LogSummary.h"

#include <QJsonArray>
#include <QSignalSpy>

namespace {

// The first name passes the filters the fixture sets up, so an unbooked session of this name gets
// a reminder. The second is used for sessions the member already holds, which get a calendar
// event.
const QString wanted = QStringLiteral("Open Play 3.0-4.0");
const QString mandatory = QStringLiteral("DUPR Mandatory 3.0-4.0");

// What the menu and the activity log showed while a run went on.
class RunRecorder
{
public:
    // The handlers keep references to both stores and to this recorder, so the stores must outlive
    // the connections. A recorder sees only what changes after it is built, so it has to exist
    // before the run starts.
    RunRecorder(AppStore &appState, LogStore &logStore)
    {
        QObject::connect(&appState, &AppStore::syncProgressChanged, &m_context,
                         [this, &appState] { progress.append(appState.syncProgress()); });
        QObject::connect(&appState, &AppStore::syncPhaseLabelChanged, &m_context,
                         [this, &appState] {
                             // A cleared label is recorded as "-", so that the end of a phase
                             // shows up in the list instead of being lost.
                             labels.append(appState.syncPhaseLabel().value_or(QStringLiteral("-")));
                         });
        QObject::connect(&logStore, &LogStore::entriesChanged, &m_context, [this, &logStore] {
            // Finished entries are skipped, and an entry with no running flag counts as finished.
            // The empty check comes first because first() needs a list with at least one entry.
            if (logStore.entries().isEmpty() ||
                !logStore.entries().first().isRunning.value_or(false))
                return;
            // The step in progress is the last line of the running entry's output. The log can
            // signal a change without a new step, so a line equal to the one before it is dropped.
            const QString last = logStore.entries().first().output.split(QLatin1Char('\n')).last();
            if (steps.isEmpty() || steps.last() != last)
                steps.append(last);
        });
    }

    QList<double> progress;
    QStringList labels;
    QStringList steps;

private:
    // Declared last, so it is destroyed first: the connections are cut before the lists that the
    // handlers append to go away.
    QObject m_context;
};

// Gives each test one session to be reminded of ("open") and one already booked ("held"). A full
// first run therefore creates exactly one reminder and one calendar event, which the counts in the
// tests rely on.
class SyncRunTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        club.schedule = {evening(QStringLiteral("open"), wanted, 10),
                         evening(QStringLiteral("held"), mandatory, 11)};
        // The booked flag is set on a copy, so the schedule still lists the session as unbooked
        // and the booking is known from the reservations alone.
        Session held = club.schedule[1];
        held.booked = true;
        club.reservations = {held};
    }

    QStringList summaryLines() const { return latest().output.split(QLatin1Char('\n')); }
};

TEST_F(SyncRunTest, AFinishedRunShowsEveryStepAndKeepsWhatItChanged)
{
    // Starting at 0.5 makes the run's reset to 0 a real change. From 0 the setter would signal
    // nothing and the expected list would lack its first value. It is set before the recorder
    // exists, so 0.5 itself is not recorded.
    appState.setSyncProgress(0.5);
    const Club &other = clubIn(QStringLiteral("America/Los_Angeles"));
    // One id belongs to a known club and the other to none. The entry is later expected to carry
    // the label of the known club alone, and the unknown id must not spoil the run.
    config.setOtherClubIds({other.id, 987'654});
    RunRecorder recorder(appState, logStore);

    sync();

    // The fetch sets 0.2 again as it begins, which is no change.
    EXPECT_EQ(recorder.progress, (QList<double>{0, 0.2, 0.45, 0.65, 0.85, 1.0}));
    // No label for DUPR is expected here although the log below has a step for it: the phase sets
    // its label only when there is a player to look up. The closing "-" is the label being
    // cleared.
    EXPECT_EQ(
        recorder.labels,
        (QStringList{QStringLiteral("Signing in to Velocour…"),
                     QStringLiteral("Fetching schedule…"), QStringLiteral("Fetching reservations…"),
                     QStringLiteral("Fetching open spots…"), QStringLiteral("Syncing Calendar…"),
                     QStringLiteral("Adding Reminders…"), QStringLiteral("-")}));
    // The log words its steps separately from the labels, for example "Updating Calendar…" here
    // against "Syncing Calendar…" above, so a change to one text does not carry over to the other.
    EXPECT_EQ(
        recorder.steps,
        (QStringList{
            QStringLiteral("⏳ Starting…"), QStringLiteral("⏳ Refreshing DUPR…"),
            QStringLiteral("⏳ Signing in to Velocour…"), QStringLiteral("⏳ Fetching schedule…"),
            QStringLiteral("⏳ Fetching reservations…"), QStringLiteral("⏳ Fetching open spots…"),
            QStringLiteral("⏳ Updating Calendar…"), QStringLiteral("⏳ Updating Reminders…")}));

    const LogEntry &entry = latest();
    EXPECT_EQ(entry.summary, QStringLiteral("Sync Now — Complete")) << entry.output.toStdString();
    EXPECT_TRUE(entry.success);
    EXPECT_FALSE(entry.isRunning.value_or(false));
    EXPECT_EQ(entry.homeClubLabel, homeClub.shortLabel());
    EXPECT_EQ(entry.otherClubLabels, QStringList{other.shortLabel()});
    EXPECT_TRUE(
        entry.output.contains(QStringLiteral("📅 Calendar: +1 created, ✓0 updated, ✗0 deleted.")))
        << entry.output.toStdString();
    EXPECT_TRUE(
        entry.output.contains(QStringLiteral("🔔 Reminders: +1 created, ✓0 updated, ✗0 deleted.")));
    // The step lines belong to a running entry only; the finished output replaces them with the
    // results.
    EXPECT_FALSE(entry.output.contains(QStringLiteral("⏳")));

    // An assertion that ends the test, because the lines below dereference the payload.
    ASSERT_TRUE(entry.undoPayload.has_value());
    // Undoing a creation means deleting the item, so the payload of a first run holds just the ids
    // of the new event and the new reminder. Snapshots are for items that were changed or removed,
    // and here there are none.
    const LogUndoPayload &payload = *entry.undoPayload;
    EXPECT_TRUE(payload.calendarSnapshots.isEmpty());
    EXPECT_TRUE(payload.reminderSnapshots.isEmpty());
    EXPECT_TRUE(payload.completedSessionIds.isEmpty());
    EXPECT_EQ(payload.calendarItemIdsToDelete, calendar.recentlyCreatedEventIds());
    EXPECT_EQ(payload.calendarItemIdsToDelete.size(), 1);
    EXPECT_EQ(payload.reminderItemIdsToDelete, reminders.recentlyCreatedReminderIds());
    EXPECT_EQ(payload.reminderItemIdsToDelete.size(), 1);
    EXPECT_TRUE(payload.calendarUpdateSnapshots.isEmpty());
    EXPECT_TRUE(payload.reminderUpdateSnapshots.isEmpty());
    EXPECT_FALSE(payload.settingsData.has_value());

    EXPECT_FALSE(appState.isSyncing());
    EXPECT_EQ(appState.syncPhaseLabel(), std::nullopt);
    EXPECT_EQ(appState.lastSyncDate(), clock.now());
    EXPECT_TRUE(settingsWindow.opened.isEmpty());
}

// The first run leaves a reminder for "open" and an event for "held". Once "open" is booked, the
// second run adds its event and completes its reminder, and the payload names the session so that
// an undo can find it.
TEST_F(SyncRunTest, ASessionBookedSinceTheLastRunCompletesItsReminderInThePayload)
{
    sync();
    Session booked = club.schedule[0];
    booked.booked = true;
    club.reservations.append(booked);
    // The second run gets a token of its own rather than sharing the cancel state of the first.
    token = CancellationToken();

    sync();

    ASSERT_TRUE(latest().undoPayload.has_value());
    EXPECT_EQ(latest().undoPayload->completedSessionIds, QStringList{QStringLiteral("open")});
    // Just one event is new: the one for "held" was made by the first run and does not count
    // again.
    EXPECT_EQ(latest().undoPayload->calendarItemIdsToDelete.size(), 1);
    EXPECT_TRUE(latest().undoPayload->reminderItemIdsToDelete.isEmpty());
}

TEST_F(SyncRunTest, WithBothSidesOffOnlyTheDUPRLineIsWrittenAndNothingIsAsked)
{
    // The two flags choose the calendar and the reminders side, in that order; called without
    // arguments, sync() runs both for the "Sync Now" trigger.
    sync(false, false, SyncTrigger::background);

    EXPECT_TRUE(club.requests.isEmpty());
    EXPECT_EQ(latest().summary, QStringLiteral("Background Sync — Complete"));
    EXPECT_EQ(summaryLines().size(), 1);
    EXPECT_TRUE(latest().output.contains(QStringLiteral("DUPR")));
    EXPECT_TRUE(latest().success);
    EXPECT_FALSE(latest().undoPayload.has_value());
    // A run with nothing to write still counts as a finished one, so the date and the full
    // progress are set as usual.
    EXPECT_EQ(appState.lastSyncDate(), clock.now());
    EXPECT_EQ(appState.syncProgress(), 1.0);
}

TEST_F(SyncRunTest, FetchWarningsMakeTheRunUnsuccessfulButComplete)
{
    // The answer has to fail twice because a server error on reservations is tried once more; a
    // single failure would be hidden by the second attempt and give no warning.
    club.fail(QStringLiteral("/v3/reservations"), FakeClubService::json(500, {}), 2);

    sync(false, true, SyncTrigger::launch);

    EXPECT_EQ(latest().summary, QStringLiteral("Launch Sync Now — Complete (warnings)"));
    EXPECT_FALSE(latest().success);
    EXPECT_EQ(summaryLines()[1],
              QStringLiteral("⚠️ Reservation fetch failed: Velocour server error, HTTP 500"));
    // Warnings cost the run its success flag but not its date, unlike a stop or a failure, which
    // leave the date unset.
    EXPECT_EQ(appState.lastSyncDate(), clock.now());
}

// One moment at which to stop a run. The predicate is called in two ways: with a request and a
// progress of -1, or with a null request and the real progress. It must therefore accept a null
// request, and -1 never equals a progress value being waited for.
struct StopCase
{
    // Becomes part of the test's name, so it may hold only letters and digits.
    const char *name;
    // Stops the run when this becomes true for a request or a progress value.
    std::function<bool(const HTTPRequest *, double)> when;
    // True when the stop comes after the calendar step has written its event, which must then
    // still be undoable.
    bool keepsCalendarUndo;
};

class SyncRunStops : public SyncRunTest, public ::testing::WithParamInterface<StopCase>
{};

// Whatever the moment, a stop must not look like a failure: the entry says so in its own words, no
// settings page opens and the sync date stays unset.
TEST_P(SyncRunStops, AStopEndsTheRunAsStoppedWithoutTheSettingsWindow)
{
    const StopCase &c = GetParam();
    club.registrations[QStringLiteral("open")] = {{QStringLiteral("remainingSpots"), 3}};
    club.registeredCounts[QStringLiteral("open")] = 9;
    club.schedule[0].cta = QStringLiteral("Register");
    // Booking of the wanted session opens at once, so open spots and sizes are asked.
    club.schedule[0] = evening(QStringLiteral("open"), wanted, 7);
    // The stop is given while the request is being answered, so the run is caught in the middle of
    // a fetch. The parameter is captured by reference, which holds because it outlives the test
    // body.
    club.onRequest = [this, &c](const HTTPRequest &request) {
        if (c.when(&request, -1))
            appState.stopSync();
    };
    // The slot runs inside the progress setter, so the stop is already in place when the run goes
    // on from there to its next checkpoint.
    QObject::connect(&appState, &AppStore::syncProgressChanged, &appState, [this, &c] {
        if (c.when(nullptr, appState.syncProgress()))
            appState.stopSync();
    });

    sync();

    EXPECT_EQ(latest().summary, QStringLiteral("Sync Now — Stopped"));
    EXPECT_FALSE(latest().success);
    EXPECT_TRUE(latest().output.contains(QStringLiteral("⏹ Stopped before finishing.")));
    EXPECT_TRUE(settingsWindow.opened.isEmpty());
    EXPECT_EQ(appState.lastSyncDate(), std::nullopt);
    EXPECT_EQ(latest().undoPayload.has_value(), c.keepsCalendarUndo);
    if (c.keepsCalendarUndo) {
        EXPECT_EQ(latest().undoPayload->calendarItemIdsToDelete.size(), 1);
    }
}

// Tells whether a request goes to the given part of the service; a null request matches nothing.
// With the last argument true, a path ending in "/registration" is left out, so "/events/" then
// matches the other event requests alone.
bool path(const HTTPRequest *request, const char *part, bool exceptRegistration = false)
{
    return request && request->url.path().contains(QLatin1String(part)) &&
           !(exceptRegistration && request->url.path().endsWith(QStringLiteral("/registration")));
}

INSTANTIATE_TEST_SUITE_P(
    SyncService, SyncRunStops,
    ::testing::Values(
        StopCase{"InsideTheSignIn",
                 [](const HTTPRequest *r, double) { return path(r, "/auth/v2/login"); }, false},
        StopCase{"InsideTheScheduleFetch",
                 [](const HTTPRequest *r, double) { return path(r, "/schedules/classes"); }, false},
        StopCase{"AfterTheReservations",
                 [](const HTTPRequest *r, double) { return path(r, "/v3/reservations"); }, false},
        StopCase{"AtTheCheckpointAfterTheFetch",
                 [](const HTTPRequest *r, double) { return path(r, "/events/", true); }, false},
        StopCase{"AtTheCheckpointAfterTheCalendar",
                 [](const HTTPRequest *, double progress) { return progress == 0.65; }, true},
        StopCase{"AtTheCheckpointAfterTheReminders",
                 [](const HTTPRequest *, double progress) { return progress == 0.85; }, true}),
    [](const auto &param) { return std::string(param.param.name); });

// A real failure, unlike a stop, opens the logs page, and the progress falls back to 0 so that the
// menu does not keep showing a half-done run.
TEST_F(SyncRunTest, AFailedRunDescribesTheErrorAndOpensTheLogsPage)
{
    club.fail(QStringLiteral("/auth/v2/login"), FakeClubService::json(401, {}));

    sync();

    EXPECT_EQ(latest().summary, QStringLiteral("Sync Now — Failed"));
    EXPECT_FALSE(latest().success);
    // The last line is the error's own description: the step, the status and the raw body, here an
    // empty JSON object.
    EXPECT_EQ(summaryLines().last(), QStringLiteral("Velocour login HTTP 401: {}"));
    EXPECT_EQ(settingsWindow.opened, QList<SettingsTab>{SettingsTab::logs});
    EXPECT_FALSE(appState.isSyncing());
    EXPECT_EQ(appState.syncProgress(), 0);
    EXPECT_EQ(appState.lastSyncDate(), std::nullopt);
}

// Being offline is not treated as a failure of the run: the entry begun for it is taken out of the
// log again and an alert is shown once instead of the settings window.
TEST_F(SyncRunTest, WithoutInternetTheEntryGoesAndTheAlertShows)
{
    club.fail(QStringLiteral("/auth/v2/login"),
              URLError(URLError::Code::notConnectedToInternet, 0, QStringLiteral("offline")));

    sync();

    EXPECT_TRUE(logStore.entries().isEmpty());
    EXPECT_EQ(alert.shown, 1);
    EXPECT_TRUE(settingsWindow.opened.isEmpty());
    EXPECT_FALSE(appState.isSyncing());
}

TEST_F(SyncRunTest, WithoutAHomeClubBothEntriesAreWrittenAndGeneralOpens)
{
    config.setHomeClubId(std::nullopt);
    // The profile does name a home club, but one whose id is in no table. That is why two entries
    // are expected: one for the id that could not be resolved and one for the home club still
    // missing.
    club.profileHomeClubId = 987'654;

    sync();

    ASSERT_EQ(logStore.entries().size(), 2);
    EXPECT_EQ(logStore.entries()[0].summary, LogSummary::homeClubNotSet);
    EXPECT_EQ(logStore.entries()[0].category, LogCategory::sync);
    EXPECT_EQ(logStore.entries()[1].summary, LogSummary::unresolvedClubIds);
    EXPECT_TRUE(logStore.entries()[1].output.contains(QStringLiteral("987654")));
    EXPECT_EQ(settingsWindow.opened, QList<SettingsTab>{SettingsTab::general});
    EXPECT_EQ(appState.settingsHighlight(), AppStore::SettingsHighlight::homeClub);
    EXPECT_EQ(appState.syncProgress(), 0);
    EXPECT_FALSE(appState.isSyncing());
    // The run ends before the schedule is asked for, since without a home club there is nothing to
    // ask about.
    EXPECT_TRUE(club.requestsTo(QStringLiteral("/schedules/classes")).isEmpty());
}

// The flags in the app state are shared by successive runs. A run that ends late may write its own
// log entry but must not reset the flags, or the menu would show the newer run as finished.
TEST_F(SyncRunTest, AStoppedRunEndingAfterANewerOneBeganLeavesItsFlagsAlone)
{
    club.onRequest = [this](const HTTPRequest &request) {
        if (!request.url.path().endsWith(QStringLiteral("/v3/reservations")))
            return;
        // The stop has to come before the task is replaced: it acts on the task held at that
        // moment, which is still the older run's. The other way round it would stop the newer run.
        appState.stopSync();
        // A new run begins before the stopped one has ended.
        appState.syncTask = CancellationToken();
        appState.setIsSyncing(true);
        appState.setSyncPhaseLabel(QStringLiteral("Newer run"));
        appState.setSyncProgress(0.2);
    };
    // Ties the app state to the token handed to the run below, so that stopSync() reaches this
    // very run.
    appState.syncTask = token;

    QCoro::waitFor(engine.performSync(
        &appState, &config, BotConfigValues::of(config), true, true, SyncTrigger::syncNow,
        RunContext{QStringLiteral("sync#0001"), RequestLane::foreground, token}));
    EXPECT_EQ(latest().summary, QStringLiteral("Sync Now — Stopped"));
    EXPECT_TRUE(appState.isSyncing());
    EXPECT_EQ(appState.syncPhaseLabel(), QStringLiteral("Newer run"));
    EXPECT_EQ(appState.syncProgress(), 0.2);
}

TEST_F(SyncRunTest, ACalendarStepThatFailsAfterWritingKeepsWhatItWrote)
{
    // The second club's calendar cannot be made: the first club's event stays written.
    const Club &other = clubIn(QStringLiteral("America/Los_Angeles"));
    config.setOtherClubIds({other.id});
    club.schedule.append(evening(QStringLiteral("held2"), mandatory, 12, &other));
    Session second = club.schedule.last();
    second.booked = true;
    club.reservations.append(second);
    // The 1 lets one calendar be saved before the store refuses, so the home club's calendar is
    // made and the second club's is not.
    store.refuse(InMemoryEventStore::Operation::saveCalendar, 1);

    sync(true, false);

    EXPECT_EQ(latest().summary, QStringLiteral("Sync Now — Failed"));
    ASSERT_TRUE(latest().undoPayload.has_value());
    // Although the step failed, the event it wrote before that must be listed, or it could not be
    // undone.
    EXPECT_EQ(latest().undoPayload->calendarItemIdsToDelete.size(), 1);
}

// Access is denied before the step can write, so unlike the test above there is nothing to undo
// and no payload may be kept.
TEST_F(SyncRunTest, ACalendarStepWithoutAccessKeepsNoUndoData)
{
    store.access().setStatus(EntityType::event, AuthorizationStatus::denied);

    sync(true, false);

    EXPECT_EQ(latest().summary, QStringLiteral("Sync Now — Failed"));
    EXPECT_FALSE(latest().undoPayload.has_value());
}

// The name decides whether the session passes the filters, so the cases show that a held session
// is followed either way.
struct ClubChangeCase
{
    const char *label;
    QString name;
    // The courts before and after; none keeps the club's own label, under which the fake club
    // lists its schedule.
    QString courtBefore;
    QString courtAfter;
};

// The club moves a session the member holds by an hour, renames it and sends it to another
// court, in its schedule and its reservations alike.
class HeldSessionChange : public SyncRunTest, public ::testing::WithParamInterface<ClubChangeCase>
{
protected:
    void SetUp() override
    {
        // Must come first, as it fills the lists whose entries are changed below.
        SyncRunTest::SetUp();
        club.schedule[1].name = GetParam().name;
        club.schedule[1].location = located(GetParam().courtBefore);
        // Copied after the name and location are set, so that schedule and reservation describe
        // the same session.
        club.reservations[0] = club.schedule[1];
        club.reservations[0].booked = true;
    }

    // "Court 2" gives "Court 2, " followed by the home club's location; an empty court gives that
    // location unchanged.
    QString located(const QString &court) const
    {
        return court.isEmpty() ? homeClub.location
                               : court + QStringLiteral(", ") + homeClub.location;
    }

    void change()
    {
        // The loop goes over pointers, so it changes the stored sessions themselves and keeps both
        // lists in step. Start and end move together, which leaves the length as it was.
        for (Session *held : {&club.schedule[1], &club.reservations[0]}) {
            held->startTimestamp += hour;
            held->endTimestamp += hour;
            held->name += QStringLiteral(" | Ladder");
            held->location = located(GetParam().courtAfter);
        }
    }

    // Expects a single event in the window, so a sync that added a second one instead of moving
    // the first is caught. value(0) gives a default event when the list is empty, so the failed
    // count does not end in a crash.
    StoreEvent heldEvent()
    {
        const QList<StoreEvent> events = store.events(store.predicateForEvents(
            clock.now().addDays(-1), clock.now().addDays(30), std::nullopt));
        EXPECT_EQ(events.size(), 1);
        return events.value(0);
    }

    // In milliseconds, the unit of the session timestamps; the test below checks the same hour as
    // 3600 seconds.
    static constexpr qint64 hour = 3'600'000;
};

TEST_P(HeldSessionChange, TheNextSyncMovesRenamesAndRelocatesItsEvent)
{
    sync(true, false);
    const StoreEvent before = heldEvent();
    change();
    token = CancellationToken();

    sync(true, false);

    // Counted as an update: the event was changed in place, not deleted and created anew.
    EXPECT_TRUE(latest().output.contains(QStringLiteral("✓1 updated")))
        << latest().output.toStdString();
    const StoreEvent after = heldEvent();
    EXPECT_EQ(after.startDate, before.startDate.addSecs(3600));
    EXPECT_NE(after.title, before.title);
    EXPECT_TRUE(after.title.value_or(QString()).contains(QStringLiteral("Ladder")))
        << after.title.value_or(QString()).toStdString();
    // With no court in the case, the word must be absent. This holds only as long as the home
    // club's own location does not contain "Court".
    EXPECT_EQ(after.location.value_or(QString()).contains(QStringLiteral("Court")),
              !GetParam().courtAfter.isEmpty());
    if (!GetParam().courtAfter.isEmpty()) {
        EXPECT_TRUE(after.location.value_or(QString()).contains(GetParam().courtAfter));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Filters, HeldSessionChange,
    ::testing::Values(ClubChangeCase{"OutsideTheFilters", QStringLiteral("Open Play 4.5-5.0"),
                                     QStringLiteral("Court 2"), QStringLiteral("Court 7")},
                      ClubChangeCase{"InsideTheFilters", wanted, QString(), QString()}),
    [](const auto &test) { return std::string(test.param.label); });

// A schedule in which no activity can be read must not pass for an empty one. Taken as empty, it
// would make the reminder of the first run look outdated.
TEST_F(SyncRunTest, AScheduleNoActivityOfWhichCanBeReadFailsTheRunAndRemovesNothing)
{
    sync();
    ASSERT_EQ(latest().summary, QStringLiteral("Sync Now — Complete"));
    // The name is a number where text is expected, which makes the activity unreadable while the
    // JSON around it stays well formed.
    const auto activity = [](int id) {
        return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("name"), 3.5}};
    };
    const QJsonObject startTime{
        {QStringLiteral("time"), QStringLiteral("6:00 PM")},
        {QStringLiteral("activities"), QJsonArray{activity(1), activity(2)}}};
    const QJsonObject day{
        {QStringLiteral("day"), QStringLiteral("2025-01-25")},
        {QStringLiteral("dayParts"),
         QJsonArray{QJsonObject{{QStringLiteral("startTimes"), QJsonArray{startTime}}}}}};
    // Repeated 100 times so that the fetch gets this answer however many days or attempts it asks
    // for.
    club.fail(QStringLiteral("/schedules/classes"),
              FakeClubService::json(200, {{QStringLiteral("results"), QJsonArray{day}}}), 100);
    const int remindersBefore =
        int(store.reminders(store.predicateForReminders(std::nullopt)).size());
    token = CancellationToken();

    sync();

    EXPECT_EQ(latest().summary, QStringLiteral("Sync Now — Failed"))
        << latest().output.toStdString();
    EXPECT_FALSE(latest().success);
    EXPECT_TRUE(latest().output.contains(QStringLiteral("could be read")))
        << latest().output.toStdString();
    EXPECT_EQ(store.reminders(store.predicateForReminders(std::nullopt)).size(), remindersBefore);
    EXPECT_EQ(store
                  .events(store.predicateForEvents(clock.now().addDays(-1), clock.now().addDays(30),
                                                   std::nullopt))
                  .size(),
              1);
}

// One side of the sync to run against a store that refuses to save items, with the warning and
// count line expected for it.
struct RefusedWritesCase
{
    const char *label;
    // True runs the calendar side alone, false the reminders side alone.
    bool calendar;
    const char *warning;
    const char *countLine;
};

class RefusedWrites : public SyncRunTest, public ::testing::WithParamInterface<RefusedWritesCase>
{};

// A full disk under the calendars: nothing is counted as written that was not, the run ends
// with warnings naming the cause, and the panel's state says so until a run writes everything.
TEST_P(RefusedWrites, EndTheRunWithWarningsThatNameTheirCause)
{
    const RefusedWritesCase &side = GetParam();
    // The 0 refuses from the first item on, so the one event or reminder of the run is not
    // written.
    store.refuse(InMemoryEventStore::Operation::saveItem, 0,
                 QStringLiteral("No space left on device"));

    sync(side.calendar, !side.calendar);

    const LogEntry &entry = latest();
    EXPECT_EQ(entry.summary, QStringLiteral("Sync Now — Complete (warnings)"))
        << entry.output.toStdString();
    EXPECT_FALSE(entry.success);
    EXPECT_TRUE(entry.output.contains(QString::fromUtf8(side.warning)))
        << entry.output.toStdString();
    EXPECT_TRUE(entry.output.contains(QString::fromUtf8(side.countLine)));
    // The problem is kept in the app state as well as in the entry, so it can still be shown after
    // the run has ended.
    ASSERT_TRUE(appState.syncWriteProblem().has_value());
    EXPECT_TRUE(appState.syncWriteProblem()->contains(QStringLiteral("No space left on device")));

    store.stopRefusing(InMemoryEventStore::Operation::saveItem);
    token = CancellationToken();
    // With the store writing again, the same side picks up the item missed before, and a run
    // without refusals clears the problem.
    sync(side.calendar, !side.calendar);

    EXPECT_EQ(latest().summary, QStringLiteral("Sync Now — Complete"))
        << latest().output.toStdString();
    EXPECT_TRUE(latest().success);
    EXPECT_FALSE(appState.syncWriteProblem().has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Store, RefusedWrites,
    ::testing::Values(
        RefusedWritesCase{
            "Calendar", true,
            "⚠️ Calendar: 1 change(s) could not be written: No space left on device",
            "📅 Calendar: +0 created"},
        RefusedWritesCase{"Reminders", false,
                          "⚠️ Reminders: 1 change(s) could not be written: No space left on "
                          "device",
                          "🔔 Reminders: +0 created"}),
    [](const auto &test) { return std::string(test.param.label); });

} // namespace
