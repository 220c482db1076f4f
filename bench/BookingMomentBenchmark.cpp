// How late the booking request leaves after the moment it waits for, on the real clock and
// timers: 20 waits of each length, idle and with two cores kept busy.

#include "Models/Session.h"
#include "Models/VelocourAuth.h"
#include "Platform/InMemoryEventStore.h"
#include "Platform/InMemorySecretStore.h"
#include "Platform/SystemClock.h"
#include "Platform/SystemSleeper.h"
#include "Platform/UserDefaults.h"
#include "Services/Booking/BookingService.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "Services/Network/HTTPService.h"
#include "Services/Network/RequestGateService.h"
#include "Services/Network/VelocourService.h"
#include "Services/Sync/TaskSleepService.h"
#include "Services/System/DebugLogService.h"
#include "Services/System/KeychainService.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "Stores/LogStore.h"
#include "Stores/SessionAttributeStore.h"
#include "Stores/SessionStore.h"
#include "support/SharedLogHome.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr int waitsPerLength = 20;
// Waits of one length start together; their moments lie this far apart so that no two requests
// leave in the same turn of the event loop.
constexpr qint64 staggerMs = 60;

// Notes when each registration is handed to it and answers it as booked at once.
class RecordingHTTPService final : public HTTPService
{
public:
    QCoro::Task<HTTPResponse> data(HTTPRequest request, RunContext) override
    {
        const QDateTime now = SystemClock::shared().now();
        sentAt.insert(QJsonDocument::fromJson(request.body)
                          .object()
                          .value(QStringLiteral("eventId"))
                          .toString(),
                      now);
        HTTPResponse response;
        response.statusCode = 200;
        response.body = QByteArrayLiteral(R"({"regId": 7, "regStatus": "Complete"})");
        co_return response;
    }
    QMap<QString, QDateTime> sentAt;
};

// Keeps cores busy until destroyed.
class BusyCores
{
public:
    explicit BusyCores(int count)
    {
        for (int i = 0; i < count; ++i) {
            m_threads.emplace_back([this] {
                volatile unsigned long spin = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
        }
    }
    ~BusyCores()
    {
        m_stop = true;
        for (std::thread &thread : m_threads)
            thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

double percentile(std::vector<double> sorted, double fraction)
{
    std::sort(sorted.begin(), sorted.end());
    const auto index = static_cast<size_t>(fraction * double(sorted.size() - 1) + 0.5);
    return sorted.at(std::min(index, sorted.size() - 1));
}

void BM_BookingMoment(benchmark::State &state)
{
    const qint64 waitMs = state.range(0) * 1000;
    BusyCores busy(static_cast<int>(state.range(1)));
    QTemporaryDir home;
    SystemClock &clock = SystemClock::shared();
    UserDefaults defaults(home.filePath(QStringLiteral("defaults.json")));
    InMemorySecretStore secrets;
    KeychainService keychain(secrets);
    DebugLogService debugLog(home.filePath(QStringLiteral("logs")));
    LogStore logStore(defaults, debugLog, clock);
    BotConfigStore config(home.filePath(QStringLiteral("config.json")), defaults, keychain,
                          logStore, clock, SystemSleeper::shared());
    AppStore appState(defaults, clock);
    RecordingHTTPService http;
    SessionAttributeStore attributes(home.filePath(QStringLiteral("attributes.json")), clock);
    RequestGateService gate(6, 2);
    VelocourService velocour(http, attributes, gate, debugLog, keychain, defaults, clock);
    InMemoryEventStore store;
    ReminderSyncService reminders(store, clock);
    SessionStore sessions(home.filePath(QStringLiteral("sessions.json")), defaults, clock);
    TaskSleepService sleeper(clock, SystemSleeper::shared());
    BookingService booking(velocour, sessions, reminders, logStore, sleeper, keychain, defaults,
                           clock, debugLog);
    VelocourAuth auth;
    auth.token = QStringLiteral("token");
    auth.ssoId = QStringLiteral("sso");
    auth.partyId = QStringLiteral("1");
    auth.memberId = QStringLiteral("1");

    std::vector<double> lateness;
    for (auto _ : state) {
        http.sentAt.clear();
        const QDateTime start = clock.now();
        QList<QDateTime> moments;
        std::vector<QCoro::Task<BookingService::Result>> waits;
        for (int i = 0; i < waitsPerLength; ++i) {
            Session session;
            session.id = QStringLiteral("s%1").arg(i);
            session.cta = QStringLiteral("Register");
            moments.append(start.addMSecs(waitMs + i * staggerMs));
            waits.push_back(booking.waitAndBook(session, auth, &appState, moments.last(), &config,
                                                RunContext{}));
        }
        // Each wait runs the event loop, in which the others go on too.
        for (QCoro::Task<BookingService::Result> &wait : waits)
            QCoro::waitFor(std::move(wait));
        if (http.sentAt.size() != waitsPerLength) {
            state.SkipWithError("a booking did not leave");
            return;
        }
        for (int i = 0; i < waitsPerLength; ++i)
            lateness.push_back(
                double(moments.at(i).msecsTo(http.sentAt.value(QStringLiteral("s%1").arg(i)))));
    }
    state.counters["minMs"] = *std::min_element(lateness.begin(), lateness.end());
    state.counters["medianMs"] = percentile(lateness, 0.5);
    state.counters["p95Ms"] = percentile(lateness, 0.95);
    state.counters["maxMs"] = *std::max_element(lateness.begin(), lateness.end());
    state.counters["early"] =
        double(std::count_if(lateness.begin(), lateness.end(), [](double ms) { return ms < 0; }));
}
BENCHMARK(BM_BookingMoment)
    ->ArgNames({"waitS", "busyCores"})
    ->ArgsProduct({{1, 5, 30}, {0, 2}})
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
