// How late each booking reaches the club service after the moment it waits for: 150 bookings of
// sessions whose booking opens within a quarter of a minute of each other, against the demo club
// service in its own process, over the real HTTP client, session cache, activity log and calendar
// folder on the disk, with the booked sessions' reminders among 750 others as files in one list;
// idle, and while another process keeps the disk busy writing and flushing 4 MB files.
// The lateness is the service's own arrival time less the moment; a plain thread sleeping to the
// same moments in the same run shows what the machine itself allows.
// For a member the club service is remote: run with ONDREL_BENCH_SERVICE_CORES (or compare.py
// --service-cores) naming other cores than the program's, so that a load put on the program's
// cores does not hold back the service's reading of a request and count as the booking's lateness.

#include "DemoProcess.h"
#include "Models/Session.h"
#include "Models/VelocourAuth.h"
#include "Platform/DebugLogService.h"
#include "Platform/EventStore/EventStore.h"
#include "Platform/EventStore/FileEventStoreAccess.h"
#include "Platform/KeychainService.h"
#include "Platform/SystemClock.h"
#include "Platform/SystemSleeper.h"
#include "Platform/UserDefaults.h"
#include "SendRecordingHTTPService.h"
#include "Services/Booking/BookingService.h"
#include "Services/EventStore/EventKitNaming.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "Services/Network/CurlHTTPService.h"
#include "Services/Network/RequestGateService.h"
#include "Services/Network/VelocourService.h"
#include "Services/Sync/TaskSleepService.h"
#include "SessionClassifier/ReminderNotes.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "Stores/LogStore.h"
#include "Stores/SessionAttributeStore.h"
#include "Stores/SessionStore.h"
#include "support/InMemorySecretStore.h"
#include "support/SharedLogHome.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <csignal>

#include <sys/prctl.h>

namespace {

using WallTime = SendRecordingHTTPService::WallTime;

// The system's clock, sleeper and network, one each for the whole benchmark
// program, as the application holds them.
SystemClock systemClock;
SystemSleeper systemSleeper;
CurlHTTPService curl;

constexpr int defaultBookingCount = 150;

// ONDREL_BENCH_BOOKINGS lowers the count for a run under a memory checker, whose set-up is slower.
int bookingCount()
{
    bool valid = false;
    const int count = qEnvironmentVariableIntValue("ONDREL_BENCH_BOOKINGS", &valid);
    return valid && count > 0 ? count : defaultBookingCount;
}
// Apart enough that the requests leave in different turns of the event loop, close enough that
// the writes one booking causes overlap the next moments.
constexpr qint64 spacingMs = 100;
// The first lead tried; a set-up that takes longer on a loaded machine doubles it.
constexpr qint64 firstLeadMs = 5000;
constexpr int leadTries = 4;
// Sessions of the member's cache besides the booked ones, so that each save is of a usual size;
// each has a reminder in the same list as the booked ones.
constexpr int cachedSessions = 750;
// A booking later than this is listed on stderr with where its time went.
constexpr double lateReportedMs = 10;

// Another process writing and flushing 4 MB files in turn until destroyed, on the same disk.
class DiskLoad
{
public:
    explicit DiskLoad(const QString &folder)
    {
        const QString file = QDir(folder).filePath(QStringLiteral("load"));
        // Ends with the benchmark, even one that crashed, instead of loading every later run.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_process.start(QStringLiteral("sh"),
                        {QStringLiteral("-c"),
                         QStringLiteral("while :; do dd if=/dev/zero of='%1' bs=4M count=1 "
                                        "conv=fsync 2>/dev/null; done")
                             .arg(file)});
        m_process.waitForStarted();
    }
    ~DiskLoad()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    DiskLoad(const DiskLoad &) = delete;
    DiskLoad &operator=(const DiskLoad &) = delete;

private:
    QProcess m_process;
};

// Notes when each wait ends, by the moment waited for, so that a late booking shows whether it
// woke late or lost its time after the wait.
class WakeRecordingSleeper final : public SleepService
{
public:
    explicit WakeRecordingSleeper(SleepService &base)
        : m_base(base)
    {}

    QCoro::Task<> sleep(QDateTime until, CancellationToken token) override
    {
        co_await m_base.sleep(until, std::move(token));
        woke.insert(until.toMSecsSinceEpoch(), std::chrono::system_clock::now());
        const double waited = runQueueMilliseconds();
        cpuWait.insert(until.toMSecsSinceEpoch(), waited - m_lastRunQueue);
        m_lastRunQueue = waited;
    }

    QHash<qint64, WallTime> woke;
    // How long this thread waited for a processor since the wake before, by the moment: a late
    // wake with a long wait was the machine's, one without it the thread's own work.
    QHash<qint64, double> cpuWait;

private:
    // The second figure of the kernel's scheduler statistics of the calling thread.
    static double runQueueMilliseconds()
    {
        QFile stats(QStringLiteral("/proc/thread-self/schedstat"));
        if (!stats.open(QIODevice::ReadOnly))
            return 0;
        const QList<QByteArray> fields = stats.readAll().split(' ');
        return fields.size() > 1 ? fields.at(1).toDouble() / 1e6 : 0;
    }

    SleepService &m_base;
    double m_lastRunQueue = runQueueMilliseconds();
};

// How late a thread that only sleeps wakes at the same moments.
std::vector<double> plainThreadLateness(const QList<QDateTime> &moments)
{
    std::vector<double> lateness;
    for (const QDateTime &moment : moments) {
        const auto wake = std::chrono::system_clock::time_point(
            std::chrono::milliseconds(moment.toMSecsSinceEpoch()));
        std::this_thread::sleep_until(wake);
        lateness.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::system_clock::now() - wake)
                .count());
    }
    return lateness;
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(fraction * double(values.size() - 1) + 0.5);
    return values.at(std::min(index, values.size() - 1));
}

Session cachedSession(int index, qint64 start)
{
    Session session;
    session.id = QStringLiteral("cached-%1").arg(index);
    session.name = QStringLiteral("Open Play 3.0-3.5");
    session.location = QStringLiteral("Court 2, Nettleholt");
    session.cta = QStringLiteral("Register");
    session.startTimestamp = start + qint64(index) * 3'600'000;
    session.endTimestamp = session.startTimestamp + 5'400'000;
    return session;
}

// The program's reminder list of the home club, made when missing.
StoreCalendar reminderList(EventStore &store)
{
    const QString title = EventKitNaming::title(QStringLiteral("Nettleholt"));
    for (const StoreCalendar &list : store.calendars(EntityType::reminder)) {
        if (list.title == title)
            return list;
    }
    StoreCalendar list = store.makeReminderList();
    list.title = title;
    store.saveCalendar(list, true);
    return list;
}

// A "Book: …" reminder of each session in the list, as the reminder sync writes them, in one
// commit.
void writeReminders(EventStore &store, const QList<Session> &sessions)
{
    const StoreCalendar list = reminderList(store);
    for (const Session &session : sessions) {
        StoreReminder reminder = store.makeReminder();
        reminder.calendarId = list.identifier;
        reminder.title = QStringLiteral("Book: 3.0-3.5 Open Play");
        reminder.notes = ReminderNotes::makeNotes(QStringLiteral("Tue 3/4 7:00 PM"),
                                                  QStringLiteral("Sat 2/22 9:00 PM"), session.id);
        const QDateTime due = session.startDate().addSecs(-190 * 3600 - 300);
        reminder.dueDateComponents =
            DateComponents{due.date().year(),    due.date().month(),  due.date().day(),
                           due.time().hour(),    due.time().minute(), 0,
                           QStringLiteral("UTC")};
        reminder.alarms = {StoreAlarm::absolute(due)};
        store.save(reminder, false);
    }
    store.commit();
}

struct Round
{
    QList<QDateTime> moments;
    QList<Session> booked;
    qint64 leadMs = 0;
};

// Sessions whose booking opens 2 s before each moment, in the club and in the member's cache,
// each with its reminder. Nothing when the set-up took so long that less than a second of the
// lead is left.
std::optional<Round> prepareRound(DemoProcess &demo, SessionStore &sessions, EventStore &store,
                                  int bookingCount, qint64 leadMs)
{
    Round round;
    round.leadMs = leadMs;
    const QDateTime first = systemClock.now().addMSecs(leadMs);
    for (int i = 0; i < bookingCount; ++i) {
        const QDateTime moment = first.addMSecs(i * spacingMs);
        const QJsonObject created = QCoro::waitFor(demo.control(
            QStringLiteral("/_demo/sessions"), "POST",
            {{QStringLiteral("opensAt"), moment.addSecs(-2).toString(Qt::ISODateWithMs)},
             {QStringLiteral("capacity"), 16}}));
        Session session = cachedSession(i, first.addDays(1).toMSecsSinceEpoch());
        session.id = created.value(QStringLiteral("id")).toString();
        round.booked.append(session);
        round.moments.append(moment);
    }
    QList<Session> cache = round.booked;
    for (int i = 0; i < cachedSessions; ++i)
        cache.append(cachedSession(i, first.addDays(2).toMSecsSinceEpoch()));
    sessions.merge(cache, {}, true, QStringLiteral("Nettleholt"));
    writeReminders(store, round.booked);
    if (systemClock.now().msecsTo(first) < 1000)
        return std::nullopt;
    return round;
}

// Waits for the moment, books, marks the session booked and writes the run's activity entry,
// as Book Now does.
QCoro::Task<> bookAtMoment(BookingService *booking, Session session, VelocourAuth auth,
                           AppStore *appState, QDateTime moment)
{
    // Named: GCC 12 destroys a braced temporary inside a co_await expression twice, which let go
    // of the run's cancellation signal while its requests still held it.
    const RunContext context{QStringLiteral("book#0000"), RequestLane::foreground,
                             CancellationToken()};
    const BookingService::Result result =
        co_await booking->waitAndBook(session, auth, appState, moment, nullptr, context);
    booking->finishBooking({.results = {result}, .runId = QStringLiteral("book#0000")});
}

void BM_BookingMoment(benchmark::State &state)
{
    const bool diskBusy = state.range(0) == 1;
    const int bookingCount = ::bookingCount();
    DemoProcess demo;
    if (demo.base.isEmpty()) {
        state.SkipWithError("the demo club service did not start");
        return;
    }
    qputenv("ONDREL_RELAY_URL", demo.base.toUtf8());
    // On the disk the program uses, not in memory.
    QTemporaryDir home(QDir::currentPath() + QStringLiteral("/booking-bench-XXXXXX"));
    SystemClock &clock = systemClock;
    UserDefaults defaults(home.filePath(QStringLiteral("defaults.json")));
    InMemorySecretStore secrets;
    KeychainService keychain(secrets);
    DebugLogService debugLog(home.filePath(QStringLiteral("logs")));
    LogStore logStore(defaults, debugLog, clock);
    AppStore appState(defaults, clock);
    SessionAttributeStore attributes(home.filePath(QStringLiteral("attributes.json")), clock);
    RequestGateService gate(6, 2);
    SendRecordingHTTPService http(curl);
    VelocourService velocour(http, attributes, gate, debugLog, keychain, defaults, clock);
    const QString calendars = home.filePath(QStringLiteral("Calendars"));
    FileEventStoreAccess access(defaults, calendars);
    access.request(EntityType::reminder);
    EventStore store(calendars, access);
    ReminderSyncService reminders(store, clock);
    SessionStore sessions(home.filePath(QStringLiteral("sessions.json")), defaults, clock);
    TaskSleepService taskSleeper(clock, systemSleeper);
    WakeRecordingSleeper sleeper(taskSleeper);
    BookingService booking(velocour, sessions, reminders, logStore, sleeper, keychain, defaults,
                           clock, debugLog);
    const VelocourAuth auth = QCoro::waitFor(velocour.login(
        QStringLiteral("demo@example.com"), QStringLiteral("pickle-demo"), RunContext()));
    QList<Session> others;
    for (int i = 0; i < cachedSessions; ++i)
        others.append(cachedSession(i, clock.now().addDays(2).toMSecsSinceEpoch()));
    writeReminders(store, others);

    std::vector<double> lateness;
    std::vector<double> plainLateness;
    std::vector<double> wakeLateness;
    std::vector<double> sendLateness;
    // Of the latest booking: where its time went.
    double worstWake = 0;
    double worstSend = 0;
    int early = 0;
    qint64 leadMs = 0;
    for (auto _ : state) {
        std::unique_ptr<DiskLoad> load;
        if (diskBusy)
            load = std::make_unique<DiskLoad>(home.path());
        std::optional<Round> round;
        for (int attempt = 0; attempt < leadTries && !round; ++attempt)
            round = prepareRound(demo, sessions, store, bookingCount, firstLeadMs << attempt);
        if (!round) {
            state.SkipWithError("setting up took longer than every lead tried");
            return;
        }
        leadMs = std::max(leadMs, round->leadMs);
        const QList<QDateTime> &moments = round->moments;
        const QList<Session> &booked = round->booked;

        std::vector<double> plain;
        std::thread sleeperThread([&plain, &moments] { plain = plainThreadLateness(moments); });
        std::vector<QCoro::Task<>> waits;
        for (int i = 0; i < bookingCount; ++i)
            waits.push_back(bookAtMoment(&booking, booked.at(i), auth, &appState, moments.at(i)));
        // Each wait runs the event loop, in which the others go on too.
        for (QCoro::Task<> &wait : waits)
            QCoro::waitFor(std::move(wait));
        sleeperThread.join();
        load.reset();
        plainLateness.insert(plainLateness.end(), plain.begin(), plain.end());

        const QHash<QString, QDateTime> arrivedAt = demo.registrationArrivals();
        for (int i = 0; i < bookingCount; ++i) {
            const auto arrived = arrivedAt.constFind(booked.at(i).id);
            if (arrived == arrivedAt.cend()) {
                state.SkipWithError("a booking did not arrive");
                return;
            }
            const double late = double(moments.at(i).msecsTo(*arrived));
            const double woke = SendRecordingHTTPService::millisecondsAfter(
                moments.at(i), sleeper.woke.value(moments.at(i).toMSecsSinceEpoch()));
            const double sent = SendRecordingHTTPService::millisecondsAfter(
                moments.at(i), http.sent.value(booked.at(i).id));
            if (lateness.empty() || late > *std::max_element(lateness.begin(), lateness.end())) {
                worstWake = woke;
                worstSend = sent;
            }
            if (late > lateReportedMs) {
                std::fprintf(stderr,
                             "booking %d of %d: woke %.1f ms, sent %.1f ms, arrived %.0f ms late; "
                             "the plain thread woke %.1f ms late; this thread waited %.1f ms for a "
                             "processor since the wake before\n",
                             i + 1, bookingCount, woke, sent, late, plain.at(size_t(i)),
                             sleeper.cpuWait.value(moments.at(i).toMSecsSinceEpoch()));
            }
            wakeLateness.push_back(woke);
            sendLateness.push_back(sent);
            lateness.push_back(late);
            early += late < 0 ? 1 : 0;
        }
        // Every booking's writes are done before the next round.
        while (booking.backgroundTasks() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    const double worst = *std::max_element(lateness.begin(), lateness.end());
    const double plainWorst = *std::max_element(plainLateness.begin(), plainLateness.end());
    state.counters["bookings"] = double(lateness.size());
    state.counters["early"] = double(early);
    state.counters["leadMs"] = double(leadMs);
    state.counters["medianMs"] = percentile(lateness, 0.5);
    state.counters["p99Ms"] = percentile(lateness, 0.99);
    state.counters["maxMs"] = worst;
    state.counters["plainMedianMs"] = percentile(plainLateness, 0.5);
    state.counters["plainP99Ms"] = percentile(plainLateness, 0.99);
    state.counters["plainMaxMs"] = plainWorst;
    state.counters["maxOverPlainMs"] = worst - plainWorst;
    state.counters["wakeMaxMs"] = *std::max_element(wakeLateness.begin(), wakeLateness.end());
    state.counters["sendMaxMs"] = *std::max_element(sendLateness.begin(), sendLateness.end());
    state.counters["worstWakeMs"] = worstWake;
    state.counters["worstSendMs"] = worstSend;
    // The reminders of the booked sessions, completed on the disk.
    const ReminderPredicate completed = store.predicateForCompletedReminders({}, {}, {});
    state.counters["completed"] = double(store.reminders(completed).size());
}
BENCHMARK(BM_BookingMoment)
    ->ArgName("diskBusy")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    SharedLogHome::log();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
