// How late a booking reaches the club service over TLS with a round trip of 50 ms, as over a real
// network: the demo club service in its own process behind a TLS front on a thread of its own,
// which delays every byte half a round trip each way and a new connection's first bytes a round
// trip more (its TCP handshake), and closes a connection idle for 4 s, as servers close idle
// keep-alive connections. Bookings 7 s apart each find the last one's connection closed unless
// the program opened one before the moment. The lateness is the service's arrival time less the
// moment, beside the round trip; a connection the front accepts near a moment is one the booking
// had to open itself.
// For a member the service and the network are remote: run with ONDREL_BENCH_SERVICE_CORES (or
// compare.py --service-cores) naming other cores than the program's, so that a load put on the
// program's cores does not slow the service and the front and count as the program's lateness.

#include "DemoProcess.h"
#include "Models/Session.h"
#include "Models/VelocourAuth.h"
#include "Platform/DebugLogService.h"
#include "Platform/KeychainService.h"
#include "Platform/SystemClock.h"
#include "Platform/SystemSleeper.h"
#include "Platform/UserDefaults.h"
#include "SendRecordingHTTPService.h"
#include "ServiceCores.h"
#include "Services/Booking/BookingService.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "Services/Network/CurlHTTPService.h"
#include "Services/Network/RequestGateService.h"
#include "Services/Network/VelocourService.h"
#include "Services/Sync/TaskSleepService.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "Stores/LogStore.h"
#include "Stores/SessionAttributeStore.h"
#include "Stores/SessionStore.h"
#include "support/InMemoryEventStore.h"
#include "support/InMemorySecretStore.h"
#include "support/SharedLogHome.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <deque>
#include <future>
#include <mutex>
#include <vector>

namespace {

SystemClock systemClock;
SystemSleeper systemSleeper;
// The program's client, through the TLS front.
CurlHTTPService curl;

constexpr int bookingCount = 8;
constexpr qint64 spacingMs = 7000;
constexpr qint64 leadMs = 6000;
constexpr int idleCloseMs = 4000;

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(ONDREL_TLS_FIXTURES "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Bytes from one socket to another, each no sooner than `delay` after it came and never before
// `from`, in order.
class DelayedPipe : public QObject
{
public:
    DelayedPipe(QTcpSocket *source, QTcpSocket *target, qint64 delayMs, qint64 fromMs,
                const QElapsedTimer &clock)
        : QObject(source)
        , m_target(target)
        , m_delay(delayMs)
        , m_last(fromMs)
        , m_clock(clock)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &DelayedPipe::deliver);
        connect(source, &QTcpSocket::readyRead, this, [this, source] { take(source->readAll()); });
        take(source->readAll());
    }

private:
    void take(QByteArray bytes)
    {
        if (bytes.isEmpty())
            return;
        m_last = std::max(m_last, m_clock.elapsed() + m_delay);
        m_queue.emplace_back(m_last, std::move(bytes));
        if (!m_timer.isActive())
            m_timer.start(int(std::max<qint64>(0, m_queue.front().first - m_clock.elapsed())));
    }

    void deliver()
    {
        while (!m_queue.empty() && m_queue.front().first <= m_clock.elapsed()) {
            m_target->write(m_queue.front().second);
            m_queue.pop_front();
        }
        if (!m_queue.empty())
            m_timer.start(int(std::max<qint64>(0, m_queue.front().first - m_clock.elapsed())));
    }

    QTcpSocket *m_target;
    qint64 m_delay;
    qint64 m_last;
    const QElapsedTimer &m_clock;
    QTimer m_timer;
    std::deque<std::pair<qint64, QByteArray>> m_queue;
};

// Two sockets joined, each closing the other, both closed after `idleMs` without a byte.
void join(QTcpSocket *client, QTcpSocket *upstream, qint64 oneWayMs, qint64 firstBytesFromMs,
          const QElapsedTimer &clock, int idleMs)
{
    new DelayedPipe(client, upstream, oneWayMs, firstBytesFromMs, clock);
    new DelayedPipe(upstream, client, oneWayMs, 0, clock);
    auto *idle = new QTimer(client);
    idle->setSingleShot(true);
    const auto close = [client, upstream] {
        client->disconnectFromHost();
        upstream->disconnectFromHost();
    };
    QObject::connect(idle, &QTimer::timeout, client, close);
    for (QTcpSocket *socket : {client, upstream}) {
        QObject::connect(socket, &QTcpSocket::readyRead, idle,
                         [idle, idleMs] { idle->start(idleMs); });
        QObject::connect(socket, &QTcpSocket::disconnected, client, close);
    }
    QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    idle->start(idleMs);
}

// The TLS front on a thread of its own: a delaying TCP relay in front of a TLS end that passes
// the plain text on to the demo service.
class TlsFront final : public QThread
{
public:
    TlsFront(quint16 demoPort, qint64 roundTripMs)
        : m_demoPort(demoPort)
        , m_roundTripMs(roundTripMs)
    {
        std::future<quint16> listening = m_port.get_future();
        start();
        port = listening.get();
    }
    ~TlsFront() override
    {
        quit();
        wait();
    }
    TlsFront(const TlsFront &) = delete;
    TlsFront &operator=(const TlsFront &) = delete;

    quint16 port = 0;

    // When the front took each connection from the program, in milliseconds since the epoch.
    std::vector<qint64> acceptedAt() const
    {
        const std::scoped_lock lock(m_acceptedMutex);
        return m_acceptedAt;
    }

private:
    void run() override
    {
        ServiceCores::moveCallingThread(m_cores);
        QElapsedTimer clock;
        clock.start();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(
            QSslCertificate(fixture(QStringLiteral("localhost.crt"))));
        configuration.setPrivateKey(QSslKey(fixture(QStringLiteral("localhost.key")), QSsl::Rsa));
        QSslServer tls;
        tls.setSslConfiguration(configuration);
        QObject::connect(&tls, &QTcpServer::pendingConnectionAvailable, &tls, [&] {
            while (QTcpSocket *secure = tls.nextPendingConnection()) {
                auto *plain = new QTcpSocket(secure);
                plain->connectToHost(QHostAddress::LocalHost, m_demoPort);
                plain->waitForConnected(1000);
                join(secure, plain, 0, 0, clock, idleCloseMs * 10);
            }
        });
        tls.listen(QHostAddress::LocalHost, 0);
        QTcpServer front;
        QObject::connect(&front, &QTcpServer::pendingConnectionAvailable, &front, [&] {
            while (QTcpSocket *client = front.nextPendingConnection()) {
                noteAccepted();
                auto *inner = new QTcpSocket(client);
                inner->connectToHost(QHostAddress::LocalHost, tls.serverPort());
                inner->waitForConnected(1000);
                // The client's first bytes follow its handshake, a round trip after it began.
                join(client, inner, m_roundTripMs / 2, clock.elapsed() + m_roundTripMs, clock,
                     idleCloseMs);
            }
        });
        front.listen(QHostAddress::LocalHost, 0);
        m_port.set_value(front.serverPort());
        exec();
    }

    void noteAccepted()
    {
        const std::scoped_lock lock(m_acceptedMutex);
        m_acceptedAt.push_back(QDateTime::currentMSecsSinceEpoch());
    }

    quint16 m_demoPort;
    qint64 m_roundTripMs;
    std::promise<quint16> m_port;
    // Read in the program's thread, before the front's thread starts.
    const std::optional<cpu_set_t> m_cores = ServiceCores::fromEnvironment();
    mutable std::mutex m_acceptedMutex;
    std::vector<qint64> m_acceptedAt;
};

// Connections the front took from a moment until a round trip after it: a booking that found no
// connection open opened one then.
int openedAtMoments(const std::vector<qint64> &acceptedAt, const QList<QDateTime> &moments,
                    qint64 roundTripMs)
{
    int opened = 0;
    for (const QDateTime &moment : moments) {
        const qint64 from = moment.toMSecsSinceEpoch();
        opened += int(std::count_if(acceptedAt.begin(), acceptedAt.end(), [&](qint64 at) {
            return at >= from && at <= from + roundTripMs;
        }));
    }
    return opened;
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(fraction * double(values.size() - 1) + 0.5);
    return values.at(std::min(index, values.size() - 1));
}

QCoro::Task<> bookAtMoment(BookingService *booking, Session session, VelocourAuth auth,
                           AppStore *appState, QDateTime moment)
{
    const RunContext context{QStringLiteral("book#0000"), RequestLane::foreground,
                             CancellationToken()};
    const BookingService::Result result =
        co_await booking->waitAndBook(session, auth, appState, moment, nullptr, context);
    booking->finishBooking({.results = {result}, .runId = QStringLiteral("book#0000")});
}

void BM_BookingOverTls(benchmark::State &state)
{
    const qint64 roundTripMs = state.range(0);
    DemoProcess demo;
    if (demo.base.isEmpty()) {
        state.SkipWithError("the demo club service did not start");
        return;
    }
    const TlsFront front(quint16(QUrl(demo.base).port()), roundTripMs);
    qputenv("ONDREL_RELAY_URL",
            QByteArrayLiteral("https://127.0.0.1:") + QByteArray::number(front.port));
    curl.setTrustedAuthorities(fixture(QStringLiteral("localhost.crt")));
    QTemporaryDir home;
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
    InMemoryEventStore store;
    ReminderSyncService reminders(store, clock);
    SessionStore sessions(home.filePath(QStringLiteral("sessions.json")), defaults, clock);
    TaskSleepService sleeper(clock, systemSleeper);
    BookingService booking(velocour, sessions, reminders, logStore, sleeper, keychain, defaults,
                           clock, debugLog);
    const VelocourAuth auth = QCoro::waitFor(velocour.login(
        QStringLiteral("demo@example.com"), QStringLiteral("pickle-demo"), RunContext()));

    std::vector<double> lateness;
    std::vector<double> sendLateness;
    int early = 0;
    int coldConnections = 0;
    for (auto _ : state) {
        const QDateTime first = clock.now().addMSecs(leadMs);
        QList<QDateTime> moments;
        QList<Session> booked;
        for (int i = 0; i < bookingCount; ++i) {
            const QDateTime moment = first.addMSecs(i * spacingMs);
            const QJsonObject created = QCoro::waitFor(demo.control(
                QStringLiteral("/_demo/sessions"), "POST",
                {{QStringLiteral("opensAt"), moment.addSecs(-2).toString(Qt::ISODateWithMs)},
                 {QStringLiteral("capacity"), 16}}));
            Session session;
            session.id = created.value(QStringLiteral("id")).toString();
            session.name = QStringLiteral("Open Play 3.0-3.5");
            session.location = QStringLiteral("Nettleholt");
            session.cta = QStringLiteral("Register");
            session.startTimestamp = first.addDays(8).toMSecsSinceEpoch();
            session.endTimestamp = session.startTimestamp + 5'400'000;
            booked.append(session);
            moments.append(moment);
        }
        sessions.merge(booked, {}, true, QStringLiteral("Nettleholt"));
        std::vector<QCoro::Task<>> waits;
        for (int i = 0; i < bookingCount; ++i)
            waits.push_back(bookAtMoment(&booking, booked.at(i), auth, &appState, moments.at(i)));
        for (QCoro::Task<> &wait : waits)
            QCoro::waitFor(std::move(wait));

        const QHash<QString, QDateTime> arrivedAt = demo.registrationArrivals();
        coldConnections += openedAtMoments(front.acceptedAt(), moments, roundTripMs);
        for (int i = 0; i < bookingCount; ++i) {
            const auto arrived = arrivedAt.constFind(booked.at(i).id);
            if (arrived == arrivedAt.cend()) {
                state.SkipWithError("a booking did not arrive");
                return;
            }
            const double late = double(moments.at(i).msecsTo(*arrived));
            lateness.push_back(late);
            sendLateness.push_back(SendRecordingHTTPService::millisecondsAfter(
                moments.at(i), http.sent.value(booked.at(i).id)));
            early += late < 0 ? 1 : 0;
        }
        while (booking.backgroundTasks() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    const double worst = *std::max_element(lateness.begin(), lateness.end());
    state.counters["bookings"] = double(lateness.size());
    state.counters["early"] = double(early);
    state.counters["roundTripMs"] = double(roundTripMs);
    state.counters["medianMs"] = percentile(lateness, 0.5);
    state.counters["maxMs"] = worst;
    state.counters["maxOverRoundTripMs"] = worst - double(roundTripMs);
    state.counters["maxOverRoundTrip"] = worst / double(roundTripMs);
    state.counters["coldConnections"] = double(coldConnections);
    // Handed to the HTTP client after the moment: what of the lateness is the program's before
    // the request goes.
    state.counters["sendMaxMs"] = *std::max_element(sendLateness.begin(), sendLateness.end());
    state.counters["sendMedianMs"] = percentile(sendLateness, 0.5);
}
BENCHMARK(BM_BookingOverTls)
    ->ArgName("roundTripMs")
    ->Arg(50)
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
