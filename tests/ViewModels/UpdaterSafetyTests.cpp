/*
 * Puts flawed and good releases before the updater and checks what ends up on disk, in the prompt
 * and in the relaunch list. The parameterised cases use the fake network, one flaw at a time, and
 * share a single expected outcome. The TLS tests run the real curl client against a server living
 * in the same process, which answers only while the test's wait loop handles events; there the
 * launch check is switched off and the member's check is started by hand. The last two tests
 * return to the fake network for a plain http download from this computer and for an update that
 * arrives during a sync.
 */
#include "Services/Network/CurlHTTPService.h"
#include "Services/Update/UpdateArchive.h"
#include "ViewModels/UpdaterFixture.h"
#include "support/FixturesFolder.h"

#include <QDir>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>
#include <string_view>

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count of the heap in use; GCC installs no header that declares it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using UpdateRelease::Entry;

// Hidden brings in the ".download-" folders and System brings in links whose target is gone, so
// leftovers of either kind show. Sorting by name makes the result comparable with a fixed text
// such as "10,current".
QString rootEntries(const QString &root)
{
    return QDir(root)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name)
        .join(QLatin1Char(','));
}

struct UnsafeCase
{
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char *name;
    // Runs after SetUp and before the view model exists, so it can still change feedUrl, the
    // served release and the install folder.
    std::function<void(UpdaterFixture &)> arrange;
    // Handing a folder to another user takes root.
    bool needsRoot = false;
};

// The parameter interface is added on its own because UpdaterFixture already derives from
// ::testing::Test; TestWithParam would bring in a second Test base.
class UnsafeUpdate : public UpdaterFixture, public ::testing::WithParamInterface<UnsafeCase>
{};

// A background check with automatic install on and an idle app: whatever went wrong, the running
// build stays current and nothing new lies in the install folder.
TEST_P(UnsafeUpdate, InstallsNothing)
{
    if (GetParam().needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "handing a folder to another user needs root";
    GetParam().arrange(*this);
    // Returns when the launch check has ended. The folder's mode is put back only then, so the
    // updater sees it as the case left it.
    start();
    ::chmod(QFile::encodeName(root).constData(), 0755);

    EXPECT_EQ(currentBuild(), QStringLiteral("10"));
    EXPECT_TRUE(relaunches.isEmpty());
    // A download folder left behind or an unpacked build 11 would appear here as a further entry,
    // even if current still pointed at 10.
    EXPECT_EQ(rootEntries(root), QStringLiteral("10,current"));
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("evil"))));
}

// Flips the lowest bit of the middle byte, which changes the content but not the length. Works on
// its own copy and needs at least one byte.
QByteArray changedByte(QByteArray bytes)
{
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x01);
    return bytes;
}

// A proper program for the archives whose flaw lies in another entry, so that a refusal can't be
// put down to a missing program.
const Entry program{QStringLiteral("bin/ondrel"), UpdateRelease::programScript(11),
                    Entry::Kind::file, 0755};

INSTANTIATE_TEST_SUITE_P(
    Updates, UnsafeUpdate,
    ::testing::Values(
        UnsafeCase{"ChangedByte",
                   [](UpdaterFixture &test) {
                       // The signature is made over the unchanged archive and passed explicitly.
                       // Left out, serve() would sign the changed bytes and the case would test
                       // nothing.
                       const QByteArray archive = UpdateRelease::programArchive(11);
                       test.serve({{11}}, changedByte(archive), test.signedAs11(archive));
                   }},
        UnsafeCase{"WrongKey",
                   [](UpdaterFixture &test) {
                       // Archive, version and build all match; only the key differs, as a pair
                       // made on the spot signs while the installer holds the fixture's public
                       // key.
                       const QByteArray archive = UpdateRelease::programArchive(11);
                       test.serve(
                           {{11}}, archive,
                           UpdateRelease::signRelease(archive, QStringLiteral("1.11"), 11,
                                                      UpdateRelease::makeKeyPair().secretKey));
                   }},
        UnsafeCase{"PlainHttpFeed",
                   [](UpdaterFixture &test) {
                       // The release served is a good one, so the feed's scheme alone stands in
                       // the way.
                       test.feedUrl = QStringLiteral("http://updates.test/feed.xml");
                       test.serve({{11}});
                   }},
        UnsafeCase{"PlainHttpArchive",
                   [](UpdaterFixture &test) {
                       test.serve({{11, {}, QStringLiteral("http")}});
                   }},
        UnsafeCase{"OlderBuild", [](UpdaterFixture &test) { test.serve({{9}}); }},
        // The genuine, genuinely signed 1.9 (9) listed as 1.12 (12).
        UnsafeCase{"OldReleaseUnderANewerNumber",
                   [](UpdaterFixture &test) {
                       const QByteArray archive = UpdateRelease::programArchive(9);
                       test.serve({{12}}, archive,
                                  UpdateRelease::signRelease(archive, QStringLiteral("1.9"), 9,
                                                             test.keys.secretKey));
                   }},
        UnsafeCase{"LinkChainInTheArchive",
                   [](UpdaterFixture &test) {
                       // Read as plain text, s/x stays inside: s/u/s/u/s/u is six parts deep and
                       // four steps up leave s/u. On disk s/u leads to the unpacking folder
                       // itself, so each "u" undoes the "s" before it, and the four steps up start
                       // from that folder and end four levels above it. A check that only counts
                       // path parts would let it through.
                       test.serve({{11}}, UpdateRelease::archive(
                                              {program,
                                               {QStringLiteral("s/u"), "..", Entry::Kind::symlink},
                                               {QStringLiteral("s/x"), "u/s/u/s/u/../../../..",
                                                Entry::Kind::symlink}}));
                   }},
        UnsafeCase{"UnpacksTooLarge",
                   [](UpdaterFixture &test) {
                       // One byte past the limit. serve() signs this archive properly, so the
                       // signature gives no reason to refuse it.
                       test.serve({{11}}, UpdateRelease::oversizedArchive(
                                              UpdateArchive::maximumUnpackedSize + 1));
                   }},
        UnsafeCase{"ProgramThatCannotStart",
                   [](UpdaterFixture &test) {
                       // The file is there and executable, but its interpreter doesn't exist, so
                       // the system can't run it.
                       test.serve({{11}}, UpdateRelease::archive(
                                              {{QStringLiteral("bin/ondrel"), "#!/nonexistent/sh\n",
                                                Entry::Kind::file, 0755}}));
                   }},
        UnsafeCase{"ProgramThatFailsItsStartCheck",
                   [](UpdaterFixture &test) {
                       // Started with --self-check the script exits with 3; started otherwise it
                       // prints 11 and succeeds. Just running it would therefore not reveal the
                       // flaw.
                       test.serve({{11}},
                                  UpdateRelease::archive(
                                      {{QStringLiteral("bin/ondrel"),
                                        "#!/bin/sh\n[ \"$1\" = --self-check ] && exit 3\necho 11\n",
                                        Entry::Kind::file, 0755}}));
                   }},
        UnsafeCase{"FolderWritableByOthers",
                   [](UpdaterFixture &test) {
                       // The release is good and the folder's mode is the flaw. chmod isn't
                       // narrowed by the umask, so all write bits really are set.
                       test.serve({{11}});
                       ::chmod(QFile::encodeName(test.root).constData(), 0777);
                   }},
        UnsafeCase{"FolderOfAnotherUser",
                   [](UpdaterFixture &test) {
                       test.serve({{11}});
                       // A failed ASSERT leaves this lambda only; the test body goes on with the
                       // failure recorded.
                       ASSERT_EQ(::chown(QFile::encodeName(test.root).constData(), 65534, 65534),
                                 0);
                   },
                   true},
        UnsafeCase{"ParentStepInTheArchive",
                   [](UpdaterFixture &test) {
                       // From a folder directly under root, three steps up pass opt/Ondrel and opt
                       // and reach the home, so the entry would land on the "evil" file that
                       // InstallsNothing looks for.
                       test.serve({{11}}, UpdateRelease::archive(
                                              {program, {QStringLiteral("../../../evil"), "x"}}));
                   }},
        UnsafeCase{"AbsolutePathInTheArchive",
                   [](UpdaterFixture &test) {
                       test.serve({{11}}, UpdateRelease::archive(
                                              {program,
                                               {test.home.filePath(QStringLiteral("evil")), "x"}}));
                   }}),
    [](const ::testing::TestParamInfo<UnsafeCase> &param) { return param.param.name; });

// An HTTPS server on 127.0.0.1 with the test certificate; each path has a fixed raw answer.
class LocalTlsServer
{
public:
    LocalTlsServer()
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate());
        configuration.setPrivateKey(QSslKey(fixture(QStringLiteral("localhost.key")), QSsl::Rsa));
        m_server.setSslConfiguration(configuration);
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, [this] {
            while (m_server.hasPendingConnections())
                accept(m_server.nextPendingConnection());
        });
        // Port 0 lets the system pick a free one, so tests running side by side don't collide.
        // url() reads the port back, and feeds that name the server can only be written after
        // this.
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    static QSslCertificate certificate()
    {
        return QSslCertificate(fixture(QStringLiteral("localhost.crt")));
    }

    QString url(const QString &path) const
    {
        return QStringLiteral("https://127.0.0.1:") + QString::number(m_server.serverPort()) + path;
    }

    // The length is counted from the body. Extra headers are put in as they are, so each must
    // bring its own line end, as in "Location: ...\r\n". A second call for the same path replaces
    // the first answer.
    void answer(const QString &path, const QByteArray &status, const QByteArray &body,
                const QByteArray &extraHeaders = {})
    {
        m_answers[path.toUtf8()] = "HTTP/1.1 " + status +
                                   "\r\nContent-Length: " + QByteArray::number(body.size()) +
                                   "\r\n" + extraHeaders + "Connection: close\r\n\r\n" + body;
    }

    // The path answers 200 with no length and a body that goes on until the client hangs up.
    void streamWithoutEnd(const QString &path) { m_endless.insert(path.toUtf8()); }
    // Counts what was handed to the socket, which can be more than the client has read.
    qint64 streamedBytes() const { return m_streamed; }

private:
    static QByteArray fixture(const QString &name)
    {
        QFile file(fixturesFolder() + QStringLiteral("/tls/") + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void accept(QTcpSocket *socket)
    {
        // A request may come in pieces, so they gather here until the blank line that ends the
        // headers. The lambda shares ownership, and the buffer goes when the connection does.
        auto received = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
            *received += socket->readAll();
            if (!received->contains("\r\n\r\n"))
                return;
            // "GET /feed.xml HTTP/1.1" split at spaces has the path at index 1. If there is none,
            // value() gives an empty path, which ends in the 404 below.
            const QByteArray path = received->split(' ').value(1);
            // Later bytes on this connection must not be read together with the old request, or an
            // endless path would start a second stream.
            received->clear();
            if (m_endless.contains(path)) {
                stream(socket);
                return;
            }
            socket->write(m_answers.value(path, "HTTP/1.1 404 Not Found\r\nContent-Length: "
                                                "0\r\nConnection: close\r\n\r\n"));
            // Closes only after the queued answer has been written, so the body isn't cut short.
            socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    // A little at a time as the client takes it, so the server holds next to nothing itself.
    void stream(QTcpSocket *socket)
    {
        // From an empty queue the loop writes four chunks and stops at 1 MiB. Since it adds a
        // whole chunk whenever the queue is below that mark, it can reach about 1.25 MiB.
        constexpr qint64 chunkSize = 256 * 1024;
        constexpr qint64 queued = 1024 * 1024;
        const QByteArray chunk(chunkSize, 'x');
        const auto refill = [this, socket, chunk] {
            auto *tls = static_cast<QSslSocket *>(socket);
            // Both queues count: bytes still to be encrypted and bytes encrypted but not yet sent.
            // Watching one alone would let the other grow and spoil the heap measurement. The
            // state test ends the loop once the client hangs up.
            while (socket->state() == QAbstractSocket::ConnectedState &&
                   socket->bytesToWrite() + tls->encryptedBytesToWrite() < queued)
                m_streamed += socket->write(chunk);
        };
        // Without a length in the headers the client has nothing to refuse up front and has to
        // count bytes as they arrive.
        socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        // The encrypted queue drains on a signal of its own.
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, refill);
        QObject::connect(static_cast<QSslSocket *>(socket), &QSslSocket::encryptedBytesWritten,
                         socket, refill);
        refill();
    }

    QSslServer m_server;
    QHash<QByteArray, QByteArray> m_answers;
    QSet<QByteArray> m_endless;
    qint64 m_streamed = 0;
};

// The most the program's heap held at once while it was watched, over what it held at the start.
class HeapGrowth
{
public:
    HeapGrowth()
        : m_start(heapInUse())
    {
        // Samples only while events are handled, so the watched work must run inside a wait loop,
        // and a peak between two samples goes unseen. Growth can be negative; m_peak then stays as
        // it was.
        QObject::connect(&m_sampling, &QTimer::timeout,
                         [this] { m_peak = std::max(m_peak, heapInUse() - m_start); });
        m_sampling.start(5);
    }

    qint64 peak() const { return m_peak; }

private:
    static qint64 heapInUse()
    {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer replaces malloc, so the C library's own figures would say nothing about
        // the memory in use.
        return static_cast<qint64>(__sanitizer_get_current_allocated_bytes());
#else
        // Large blocks are mapped separately and missing from uordblks; hblkhd adds them, or a big
        // download buffer would escape notice.
        const struct mallinfo2 info = ::mallinfo2();
        return static_cast<qint64>(info.uordblks + info.hblkhd);
#endif
    }

    // Must be declared before the timer, so that the baseline is taken before sampling begins.
    qint64 m_start;
    qint64 m_peak = 0;
    QTimer m_sampling;
};

// The real network client against the local server, which the test alone trusts.
class UpdaterOverTls : public UpdaterFixture
{
public:
    void SetUp() override
    {
        UpdaterFixture::SetUp();
        curl.setTrustedAuthorities(LocalTlsServer::certificate().toPem());
        // Keeps the launch check from running, so the prompts come from checkAsTheMember() alone.
        // Has to be set before the view model is made.
        defaults.setBoolean(Updater::automaticChecksKey, false);
        prompt.answer = UpdatePrompt::Choice::installAndRelaunch;
    }
    void TearDown() override
    {
        // Destroys the view model first. It uses curl, a member of this class, which would
        // otherwise be gone before the base class's model.
        UpdaterFixture::TearDown();
        curl.setTrustedAuthorities({});
    }

    void startOverTheNetwork()
    {
        // Reuses the fixture's parts but names each field again to put curl in place of the fake
        // network. busyRetry is left out and so keeps the default of Setup.
        Updater::Setup parts = setup();
        model = std::make_unique<UpdaterViewModel>(
            &appState,
            Updater::Setup{.http = curl,
                           .defaults = parts.defaults,
                           .clock = parts.clock,
                           .feedUrl = parts.feedUrl,
                           .currentBuild = parts.currentBuild,
                           .currentVersion = parts.currentVersion,
                           .installer = parts.installer,
                           .runningExecutable = parts.runningExecutable,
                           .prompt = parts.prompt,
                           .relaunch = parts.relaunch,
                           .startWatcher = parts.startWatcher},
            shell(), notifications, debugLog);
    }

    void checkAsTheMember(int timeoutMilliseconds = 20'000)
    {
        model->updater().checkForUpdates();
        // Both conditions are needed: the offer is recorded before the download starts, so a
        // prompt alone would end the wait too early. A test that checks twice must clear
        // prompt.shown in between.
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return !prompt.shown.isEmpty() && model->updater().canCheckForUpdates(); },
            timeoutMilliseconds));
    }

    QByteArray feedFor(const QString &archiveUrl, const QByteArray &signature,
                       qint64 build = 11) const
    {
        const QByteArray number = QByteArray::number(build);
        return "<?xml version=\"1.0\"?><rss version=\"2.0\" "
               "xmlns:vc=\"https://ondrel.example/update-feed\"><channel><item>"
               "<vc:shortVersion>1." +
               number + "</vc:shortVersion><vc:build>" + number + "</vc:build><vc:signature>" +
               signature.toBase64() + "</vc:signature><enclosure url=\"" + archiveUrl.toUtf8() +
               "\"/></item></channel></rss>";
    }

    CurlHTTPService curl;
    LocalTlsServer server;
};

TEST_F(UpdaterOverTls, AGoodUpdateIsFetchedCheckedAndInstalled)
{
    const QByteArray archive = UpdateRelease::programArchive(11);
    server.answer(QStringLiteral("/feed.xml"), "200 OK",
                  feedFor(server.url(QStringLiteral("/11.tar.xz")), signedAs11(archive)));
    server.answer(QStringLiteral("/11.tar.xz"), "200 OK", archive);
    feedUrl = server.url(QStringLiteral("/feed.xml"));
    startOverTheNetwork();

    checkAsTheMember();

    EXPECT_EQ(prompt.shown, QStringList{QStringLiteral("Ondrel 1.11 is available.")});
    EXPECT_EQ(currentBuild(), QStringLiteral("11"));
    // The relaunch path goes through the current link, so the same path that ran build 10 now
    // leads to build 11.
    EXPECT_EQ(relaunches, QStringList{root + QStringLiteral("/current/bin/ondrel|--after-update")});
}

TEST_F(UpdaterOverTls, ARedirectToPlainHttpIsRefused)
{
    const QByteArray archive = UpdateRelease::programArchive(11);
    const QString plain = QStringLiteral("http://127.0.0.1:9/11.tar.xz");
    server.answer(QStringLiteral("/feed.xml"), "200 OK",
                  feedFor(server.url(QStringLiteral("/11.tar.xz")), signedAs11(archive)));
    server.answer(QStringLiteral("/11.tar.xz"), "302 Found", {},
                  "Location: " + plain.toUtf8() + "\r\n");
    feedUrl = server.url(QStringLiteral("/feed.xml"));
    startOverTheNetwork();

    checkAsTheMember();

    // The second text is the download error. Its wording isn't pinned down, only that the member
    // is told; the size is asserted first because of the index below.
    ASSERT_EQ(prompt.shown.size(), 2);
    EXPECT_EQ(prompt.shown[0], QStringLiteral("Ondrel 1.11 is available."));
    EXPECT_EQ(currentBuild(), QStringLiteral("10"));
    EXPECT_TRUE(relaunches.isEmpty());
    EXPECT_EQ(rootEntries(root), QStringLiteral("10,current"));
}

// The genuine, genuinely signed 1.9 (9) archive offered as 1.12 (12) by a feed the member's copy
// trusts: refused before anything is written, and told to the member.
TEST_F(UpdaterOverTls, AGenuineOldReleaseUnderANewerNumberIsRefused)
{
    const QByteArray archive = UpdateRelease::programArchive(9);
    server.answer(
        QStringLiteral("/feed.xml"), "200 OK",
        feedFor(server.url(QStringLiteral("/9.tar.xz")),
                UpdateRelease::signRelease(archive, QStringLiteral("1.9"), 9, keys.secretKey), 12));
    server.answer(QStringLiteral("/9.tar.xz"), "200 OK", archive);
    feedUrl = server.url(QStringLiteral("/feed.xml"));
    startOverTheNetwork();

    checkAsTheMember();

    // 12 is above the running build 10, so the offer comes first. The signature is then held
    // against the feed's 1.12 and 12, while it was made for 1.9 and 9.
    EXPECT_EQ(prompt.shown,
              (QStringList{QStringLiteral("Ondrel 1.12 is available."),
                           QStringLiteral("The update's signature is not valid for version 1.12 "
                                          "(12).")}));
    EXPECT_EQ(currentBuild(), QStringLiteral("10"));
    EXPECT_TRUE(relaunches.isEmpty());
    EXPECT_EQ(rootEntries(root), QStringLiteral("10,current"));
}

// An archive that never ends is cut at the size cap as it arrives, without the program holding
// it, and the release is refused as too large rather than fetched again at the next check.
TEST_F(UpdaterOverTls, AnEndlessArchiveStopsAtTheCapWithoutFillingMemory)
{
    // No signature can be made over an archive without an end, so the refusal expected below is
    // about size and not about the signature.
    server.answer(QStringLiteral("/feed.xml"), "200 OK",
                  feedFor(server.url(QStringLiteral("/11.tar.xz")), QByteArray(64, 's')));
    server.streamWithoutEnd(QStringLiteral("/11.tar.xz"));
    feedUrl = server.url(QStringLiteral("/feed.xml"));
    startOverTheNetwork();
    // Starts after the view model is made, so the baseline already includes it.
    const HeapGrowth growth;

    // Some 200 MB pass through TLS on both ends in this one process.
    checkAsTheMember(120'000);

    EXPECT_EQ(prompt.shown, (QStringList{QStringLiteral("Ondrel 1.11 is available."),
                                         QStringLiteral("The update is too large.")}));
    // Shows that the refusal came from bytes counted up to the cap and not from an earlier
    // failure.
    EXPECT_GE(server.streamedBytes(), UpdateInstaller::maximumArchiveSize);
    // Far below the cap, so a client that kept the archive in memory would fail here. The server's
    // queue of about 1 MiB is part of the figure, as both ends share the heap.
    EXPECT_LT(growth.peak(), 40LL * 1024 * 1024);
    EXPECT_EQ(rootEntries(root), QStringLiteral("10,current"));
    EXPECT_EQ(currentBuild(), QStringLiteral("10"));

    // Otherwise the old texts would satisfy the next wait at once.
    prompt.shown.clear();
    checkAsTheMember();
    EXPECT_EQ(prompt.shown, QStringList{QStringLiteral("You're up to date.")});
}

// Plain http reaches this computer alone, the rule the feed keeps too: a release server on
// 127.0.0.1 serves the archive as well as the feed.
TEST_F(UpdaterFixture, AnArchiveOnThisComputerMayComeOverPlainHttp)
{
    const QByteArray archive = UpdateRelease::programArchive(11);
    // Only the address changes. The signature covers the archive with its version and build, not
    // the place it comes from, so it remains valid.
    const QByteArray body = feed({{11}}, signedAs11(archive))
                                .replace("https://updates.test/11", "http://127.0.0.1:8080/11");
    http.setHandler([body, archive](const HTTPRequest &request) -> FakeHTTPService::Answer {
        return FakeHTTPService::answer(
            200, request.url.path().endsWith(QStringLiteral(".xml")) ? body : archive);
    });
    launch();

    EXPECT_TRUE(QTest::qWaitFor([this] { return !relaunches.isEmpty(); }, 10'000));
    EXPECT_EQ(currentBuild(), QStringLiteral("11"));
    ASSERT_EQ(archiveRequests(), 1);
    // The feed is fetched first, so the last request is the archive's.
    EXPECT_EQ(http.requests().last().url, QUrl(QStringLiteral("http://127.0.0.1:8080/11")));
}

// Unpacking a background update waits for the sync to end, as the switch does.
TEST_F(UpdaterFixture, UnpackingWaitsWhileTheProgramIsBusy)
{
    // Set before launch, so the check never finds the program idle.
    appState.setIsSyncing(true);
    serve({{11}});
    launch({.idleRetry = std::chrono::milliseconds(20)});

    EXPECT_TRUE(QTest::qWaitFor([this] { return archiveRequests() == 1; }, 5'000));
    // Time for about seven retries of 20 ms; an unpacking that ignored the sync would have shown
    // up in the folder by then.
    QTest::qWait(150);
    // Only the downloaded archive waits, in its private folder.
    const QStringList entries = rootEntries(root).split(QLatin1Char(','));
    ASSERT_EQ(entries.size(), 3);
    // A dot sorts before digits, so the download folder comes first in the list.
    EXPECT_TRUE(entries[0].startsWith(QStringLiteral(".download-"))) << entries[0].toStdString();
    EXPECT_EQ(entries.mid(1), (QStringList{QStringLiteral("10"), QStringLiteral("current")}));
    // The waiting update still counts as a running check, so a second one can't start beside it.
    EXPECT_FALSE(model->updater().canCheckForUpdates());

    appState.setIsSyncing(false);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !relaunches.isEmpty(); }, 10'000));
    EXPECT_EQ(currentBuild(), QStringLiteral("11"));
}

} // namespace
