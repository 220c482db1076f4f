#include "Services/Update/Updater.h"

#include "BuildInfo.h"
#include "Platform/AsyncSleep.h"
#include "Platform/SingleInstance.h"
#include "Platform/UserDefaults.h"
#include "Services/Network/Endpoints.h"
#include "Services/Network/HTTPService.h"
#include "Services/Network/URLError.h"
#include "Services/Update/UpdateFeedParser.h"
#include "Services/Update/UpdateSignature.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QPointer>
#include <QProcess>
#include <QPromise>
#include <QThreadPool>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

namespace {

void requireHttps(const QUrl &url)
{
    if (url.scheme() != QStringLiteral("https") || url.host().isEmpty())
        throw UpdateError(UpdateError::insecureAddress,
                          QStringLiteral("The update address is not secure."));
}

HTTPRequest getRequest(const QUrl &url, qint64 maximumBodySize)
{
    HTTPRequest request;
    request.url = url;
    request.maxResponseBytes = maximumBodySize;
    return request;
}

QJsonObject releaseIdentity(const UpdateItem &item)
{
    return {{QStringLiteral("build"), QString::number(item.build)},
            {QStringLiteral("url"), item.archiveUrl.toString()},
            {QStringLiteral("signature"), QString::fromLatin1(item.signature.toBase64())}};
}

// Resolves true when the program ends, false when it cannot be started or overstays the timeout.
// A program whose interpreter is missing never reports a start, only an error, so waiting for
// the start alone would hang until the timeout.
QFuture<bool> endOf(QProcess &process, std::chrono::milliseconds timeout)
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    auto settle = [promise, settled = std::make_shared<bool>(false)](bool ended) {
        if (std::exchange(*settled, true))
            return;
        promise->addResult(ended);
        promise->finish();
    };
    QObject::connect(&process, &QProcess::finished, &process, [settle] { settle(true); });
    QObject::connect(&process, &QProcess::errorOccurred, &process,
                     [settle](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart)
                             settle(false);
                     });
    auto *deadline = new QTimer(&process);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, &process, [settle] { settle(false); });
    deadline->start(timeout);
    process.start();
    return promise->future();
}

} // namespace

Updater::Setup Updater::standard(HTTPService &http, UserDefaults &defaults, const Clock &clock,
                                 UpdatePrompt &prompt, std::function<void()> quitProgram)
{
    return Setup{
        .http = http,
        .defaults = defaults,
        .clock = clock,
        .feedUrl = QUrl(Endpoints::updateFeed()),
        .currentBuild = QByteArray(kOndrelBuildNumber).toLongLong(),
        .installer =
            UpdateInstaller(UpdateInstaller::defaultRoot(), UpdateSignature::builtInPublicKey()),
        .runningExecutable = QCoreApplication::applicationFilePath(),
        .prompt = prompt,
        .relaunch = detachedRelaunch(std::move(quitProgram)),
    };
}

Updater::Relaunch Updater::detachedRelaunch(std::function<void()> quitProgram)
{
    return [quitProgram = std::move(quitProgram)](const QString &program,
                                                  const QStringList &arguments) {
        QProcess::startDetached(program, arguments);
        quitProgram();
    };
}

Updater::Updater(Setup setup, UpdaterDelegate &delegate, UserDriverDelegate &driverDelegate,
                 QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_delegate(delegate)
    , m_driverDelegate(driverDelegate)
{
    if (auto *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &Updater::installOnQuit);
    if (m_setup.installer.canInstall(m_setup.runningExecutable))
        m_setup.installer.removeLeftovers(m_setup.runningExecutable);
}

Updater::~Updater()
{
    m_cancellation.cancel();
}

bool Updater::automaticallyChecksForUpdates() const
{
    return m_setup.defaults.boolean(automaticChecksKey).value_or(true);
}

bool Updater::automaticallyDownloadsUpdates() const
{
    return m_setup.defaults.boolean(automaticInstallKey).value_or(false);
}

std::optional<QDateTime> Updater::lastUpdateCheckDate() const
{
    const std::optional<qint64> milliseconds = m_setup.defaults.integer(lastCheckKey);
    if (!milliseconds)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*milliseconds, QTimeZone::utc());
}

void Updater::checkForUpdatesInBackground()
{
    startSession(false);
}

void Updater::checkForUpdates()
{
    startSession(true);
}

void Updater::installOnQuit()
{
    if (!m_stagedBuild)
        return;
    try {
        m_setup.installer.activate(*m_stagedBuild);
        m_stagedBuild.reset();
    } catch (const UpdateError &error) {
        m_delegate.didAbort(error);
    }
}

void Updater::setSessionRunning(bool running)
{
    if (m_sessionRunning == running)
        return;
    m_sessionRunning = running;
    Q_EMIT canCheckForUpdatesChanged(!running);
}

void Updater::startSession(bool userInitiated)
{
    if (m_sessionRunning)
        return;
    setSessionRunning(true);
    QCoro::connect(runSession(userInitiated), this, [this] {
        setSessionRunning(false);
        Q_EMIT sessionFinished();
    });
}

QCoro::Task<void> Updater::runSession(bool userInitiated)
{
    QPointer<Updater> self(this);
    try {
        co_await checkAndAnswer(userInitiated);
    } catch (const CancellationError &) {
        co_return;
    } catch (const URLError &error) {
        if (error.code() == URLError::Code::cancelled || !self)
            co_return;
        const UpdateError failure(UpdateError::feedUnavailable, error.description());
        m_delegate.didAbort(failure);
        if (userInitiated)
            m_setup.prompt.showError(failure.description());
    } catch (const UpdateError &error) {
        if (!self)
            co_return;
        m_delegate.didAbort(error);
        // A build that cannot start is told even after a background check; it is remembered as
        // refused, so it is told once.
        if ((userInitiated && error.code() != UpdateError::noUpdate) ||
            error.code() == UpdateError::doesNotStart)
            m_setup.prompt.showError(error.description());
    }
    if (self && userInitiated)
        m_driverDelegate.willFinishUpdateSession();
}

QCoro::Task<void> Updater::checkAndAnswer(bool userInitiated)
{
    QPointer<Updater> self(this);
    const std::optional<UpdateItem> found = co_await findUpdate();
    if (!self)
        co_return;
    if (!found) {
        m_delegate.didNotFindUpdate();
        if (userInitiated)
            m_setup.prompt.showUpToDate();
        throw UpdateError(UpdateError::noUpdate, QStringLiteral("You're up to date."));
    }
    m_delegate.didFindValidUpdate(*found);
    if (userInitiated) {
        if (m_setup.prompt.offerUpdate(found->shortVersion) == UpdatePrompt::Choice::later)
            co_return;
        requireInstallable();
        co_await downloadAndStage(*found, false);
        if (self)
            installNow(found->build);
        co_return;
    }
    if (!automaticallyDownloadsUpdates() || m_stagedBuild == found->build)
        co_return;
    requireInstallable();
    co_await downloadAndStage(*found, true);
    if (self)
        offerStagedUpdate(*found);
}

QCoro::Task<std::optional<UpdateItem>> Updater::findUpdate()
{
    QPointer<Updater> self(this);
    // Whatever the outcome: a refused address must not make every panel opening check again.
    m_setup.defaults.setInteger(lastCheckKey, m_setup.clock.now().toMSecsSinceEpoch());
    if (!Endpoints::isAcceptedFeedAddress(m_setup.feedUrl))
        throw UpdateError(UpdateError::insecureAddress,
                          QStringLiteral("The update address is not secure."));
    RunContext context;
    context.cancellation = m_cancellation;
    const HTTPRequest request = getRequest(m_setup.feedUrl, maximumFeedSize);
    const HTTPResponse response = co_await m_setup.http.data(request, context);
    if (!self)
        co_return std::nullopt;
    if (response.statusOrZero() != 200 || response.body.size() > maximumFeedSize)
        throw UpdateError(UpdateError::feedUnavailable,
                          QStringLiteral("The update feed is not available right now."));
    co_return newest(UpdateFeedParser::parse(response.body));
}

std::optional<UpdateItem> Updater::newest(const QList<UpdateItem> &items) const
{
    const QSet<QString> channels = m_delegate.allowedChannels();
    std::optional<UpdateItem> best;
    for (const UpdateItem &item : items) {
        if ((item.channel && !channels.contains(*item.channel)) || isRefused(item))
            continue;
        if (item.build > m_setup.currentBuild && (!best || item.build > best->build))
            best = item;
    }
    return best;
}

void Updater::requireInstallable() const
{
    if (!m_setup.installer.canInstall(m_setup.runningExecutable))
        throw UpdateError(UpdateError::devDomain, UpdateError::notInstallable,
                          QStringLiteral("This copy of Ondrel cannot install updates; install "
                                         "the new version the way this one was installed."));
}

bool Updater::isRefused(const UpdateItem &item) const
{
    const QJsonObject identity = releaseIdentity(item);
    const QJsonArray refused = m_setup.defaults.value(refusedReleasesKey).toArray();
    return std::any_of(refused.cbegin(), refused.cend(), [&identity](const QJsonValue &entry) {
        const QJsonObject release = entry.toObject();
        for (auto field = identity.constBegin(); field != identity.constEnd(); ++field) {
            if (release.value(field.key()) != field.value())
                return false;
        }
        return true;
    });
}

void Updater::rememberRefused(const UpdateItem &item, const QByteArray &archiveDigest)
{
    if (isRefused(item))
        return;
    QJsonObject release = releaseIdentity(item);
    release.insert(QStringLiteral("sha256"), QString::fromLatin1(archiveDigest.toHex()));
    QJsonArray refused = m_setup.defaults.value(refusedReleasesKey).toArray();
    refused.append(release);
    while (refused.size() > maximumRefusedReleases)
        refused.removeFirst();
    m_setup.defaults.setValue(refusedReleasesKey, refused);
}

QCoro::Task<void> Updater::downloadAndStage(UpdateItem item, bool waitWhileBusy)
{
    QPointer<Updater> self(this);
    requireHttps(item.archiveUrl);
    QByteArray digest;
    try {
        if (item.archiveLength > UpdateInstaller::maximumArchiveSize)
            throw UpdateError(UpdateError::archiveTooLarge,
                              QStringLiteral("The update is too large."));
        const QByteArray archive = co_await download(item);
        if (!self)
            co_return;
        digest = QCryptographicHash::hash(archive, QCryptographicHash::Sha256);
        if (waitWhileBusy) {
            co_await waitUntilIdle();
            if (!self)
                co_return;
        }
        co_await stageOffThread(archive, item);
        if (!self)
            co_return;
        co_await requireStarts(item.build);
        if (!self)
            co_return;
    } catch (const UpdateError &error) {
        if (self && error.refusesRelease())
            rememberRefused(item, digest);
        throw;
    }
    m_stagedBuild = item.build;
}

QCoro::Task<QByteArray> Updater::download(UpdateItem item)
{
    RunContext context;
    context.cancellation = m_cancellation;
    const HTTPRequest request = getRequest(item.archiveUrl, UpdateInstaller::maximumArchiveSize);
    const HTTPResponse response = co_await m_setup.http.data(request, context);
    if (response.statusOrZero() != 200)
        throw UpdateError(UpdateError::downloadFailed,
                          QStringLiteral("The update could not be downloaded."));
    co_return response.body;
}

QCoro::Task<void> Updater::waitUntilIdle()
{
    QPointer<Updater> self(this);
    while (self && m_delegate.isBusy())
        co_await sleepFor(m_setup.busyRetry, m_cancellation);
}

// Checking the signature and unpacking take seconds on a large build; the window stays live.
QCoro::Task<void> Updater::stageOffThread(QByteArray archive, UpdateItem item)
{
    auto failure = std::make_shared<std::exception_ptr>();
    auto promise = std::make_shared<QPromise<void>>();
    const QFuture<void> done = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([installer = m_setup.installer, archive, item,
                                          running = m_setup.currentBuild, failure, promise] {
        try {
            installer.stage(archive, item, running);
        } catch (...) {
            *failure = std::current_exception();
        }
        promise->finish();
    });
    co_await done;
    if (*failure)
        std::rethrow_exception(*failure);
}

// A build made against libraries this computer lacks fails right here, while the running copy
// still owns `current`.
QCoro::Task<void> Updater::requireStarts(qint64 build)
{
    QPointer<Updater> self(this);
    QProcess process;
    process.setProgram(m_setup.installer.programPath(build));
    process.setArguments({QString::fromLatin1(UpdateInstaller::startCheckArgument)});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);
    const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(startCheckTimeout);
    const bool finished = co_await endOf(process, timeout);
    if (!self)
        co_return;
    if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        co_return;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    m_setup.installer.discard(build);
    throw UpdateError(UpdateError::doesNotStart,
                      QStringLiteral("The new version of Ondrel could not start on this "
                                     "computer, so this version stays installed."));
}

void Updater::offerStagedUpdate(const UpdateItem &item)
{
    QPointer<Updater> self(this);
    const qint64 build = item.build;
    m_delegate.willInstallUpdateOnQuit(item, [self, build] {
        if (self)
            self->installNow(build);
    });
}

void Updater::installNow(qint64 build)
{
    try {
        m_setup.installer.activate(build);
    } catch (const UpdateError &error) {
        m_delegate.didAbort(error);
        return;
    }
    m_stagedBuild.reset();
    m_setup.relaunch(m_setup.installer.launcherPath(),
                     {QString::fromLatin1(SingleInstance::afterUpdateArgument)});
}
