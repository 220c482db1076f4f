/*
 * Runs update checks as coroutine sessions, one at a time: fetch the feed, pick the newest build,
 * download, stage and activate. A check the user asked for shows prompts and relaunches after
 * installing; a background one reports to the delegate and leaves its staged build to the
 * delegate's callback or to the program's quit. Failures travel as exceptions to the outermost
 * coroutine, which turns them into reports. The object may be destroyed during an await, so a
 * guarded pointer is tested before members are used again.
 */
#include "Platform/Updater.h"

#include "BuildInfo.h"
#include "Platform/SystemClock.h"
#include "Platform/UpdateFeedParser.h"
#include "Platform/UpdateSignature.h"
#include "Platform/UserDefaults.h"
#include "Services/Network/CurlHTTPService.h"
#include "Services/Network/Endpoints.h"
#include "Services/Network/HTTPService.h"
#include "Services/Network/URLError.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QTimeZone>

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

} // namespace

Updater::Setup Updater::standard(UpdatePrompt &prompt)
{
    // A build number that does not parse becomes 0, so any positive build in the feed counts as
    // newer.
    return Setup{
        .http = CurlHTTPService::shared(),
        .defaults = UserDefaults::standard(),
        .clock = SystemClock::shared(),
        .feedUrl = QUrl(Endpoints::updateFeed()),
        .currentBuild = QByteArray(kOndrelBuildNumber).toLongLong(),
        .installer =
            UpdateInstaller(UpdateInstaller::defaultRoot(), UpdateSignature::builtInPublicKey()),
        .runningExecutable = QCoreApplication::applicationFilePath(),
        .prompt = prompt,
        .relaunch = &Updater::relaunchDetached,
    };
}

// The detached process outlives this one. Quitting emits aboutToQuit, which runs installOnQuit on
// the way out.
void Updater::relaunchDetached(const QString &program, const QStringList &arguments)
{
    QProcess::startDetached(program, arguments);
    QCoreApplication::quit();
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
}

Updater::~Updater()
{
    // The feed and archive requests were given this cancellation; runSession ends without a report
    // when one fails as cancelled.
    m_cancellation.cancel();
}

bool Updater::automaticallyChecksForUpdates() const
{
    // A missing or non-boolean setting counts as on here, while automatic downloading below
    // defaults to off.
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

// Puts a staged build live without a relaunch, so the next start through `current` runs it. The
// error is caught here because an exception must not leave a slot called by Qt.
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

// A call during a running session is dropped, not queued, even when the user asks while a
// background check is under way.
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
    } catch (const URLError &error) {
        // Once the object is gone, the delegate and prompt references held in it cannot be reached
        // either.
        if (error.code() == URLError::Code::cancelled || !self)
            co_return;
        // Network errors from the archive download arrive here too and get the same code as those
        // from the feed.
        const UpdateError failure(UpdateError::feedUnavailable, error.description());
        m_delegate.didAbort(failure);
        if (userInitiated)
            m_setup.prompt.showError(failure.description());
    } catch (const UpdateError &error) {
        if (!self)
            co_return;
        m_delegate.didAbort(error);
        // For noUpdate the prompt has already said that the program is up to date, so a second
        // message is left out.
        if (userInitiated && error.code() != UpdateError::noUpdate)
            m_setup.prompt.showError(error.description());
    }
    // Reached after success, after the user chose "later" and after a reported failure; the early
    // returns above skip it.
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
        // Thrown after the reports above so that the delegate also gets didAbort with the noUpdate
        // code.
        throw UpdateError(UpdateError::noUpdate, QStringLiteral("You're up to date."));
    }
    m_delegate.didFindValidUpdate(*found);
    if (userInitiated) {
        if (m_setup.prompt.offerUpdate(found->shortVersion) == UpdatePrompt::Choice::later)
            co_return;
        // Checked before the download, so no archive is fetched that this copy could not install.
        requireInstallable();
        co_await downloadAndStage(*found);
        if (self)
            installNow(found->build);
        co_return;
    }
    // Avoids fetching the same archive at every check: with 42 staged, a feed offering 42 ends
    // here while 43 goes on. An empty m_stagedBuild equals no build.
    if (!automaticallyDownloadsUpdates() || m_stagedBuild == found->build)
        co_return;
    requireInstallable();
    co_await downloadAndStage(*found);
    if (self)
        offerStagedUpdate(*found);
}

QCoro::Task<std::optional<UpdateItem>> Updater::findUpdate()
{
    QPointer<Updater> self(this);
    if (!Endpoints::isAcceptedFeedAddress(m_setup.feedUrl))
        throw UpdateError(UpdateError::insecureAddress,
                          QStringLiteral("The update address is not secure."));
    // Recorded before the request goes out, so a check that fails still counts as the last one.
    m_setup.defaults.setInteger(lastCheckKey, m_setup.clock.now().toMSecsSinceEpoch());
    RunContext context;
    context.cancellation = m_cancellation;
    const HTTPResponse response =
        co_await m_setup.http.data(getRequest(m_setup.feedUrl, maximumFeedSize), context);
    // The caller tests its own pointer before the result, so this is not taken for "no update".
    if (!self)
        co_return std::nullopt;
    if (response.statusOrZero() != 200 || response.body.size() > maximumFeedSize)
        throw UpdateError(UpdateError::feedUnavailable,
                          QStringLiteral("The update feed is not available right now."));
    co_return newest(UpdateFeedParser::parse(response.body));
}

// Items without a channel are open to all; others need a channel the delegate allows. With build
// 10 running and 9, 11 and a disallowed 12 on offer, the result is 11. Of two equal builds the
// first in the list wins.
std::optional<UpdateItem> Updater::newest(const QList<UpdateItem> &items) const
{
    const QSet<QString> channels = m_delegate.allowedChannels();
    std::optional<UpdateItem> best;
    for (const UpdateItem &item : items) {
        if (item.channel && !channels.contains(*item.channel))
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

// The item is taken by value so that it lives in the coroutine's frame across the await.
QCoro::Task<void> Updater::downloadAndStage(UpdateItem item)
{
    QPointer<Updater> self(this);
    requireHttps(item.archiveUrl);
    // The feed's stated length can refuse the archive before any download; the request's limit and
    // stage deal with the real size.
    if (item.archiveLength > UpdateInstaller::maximumArchiveSize)
        throw UpdateError(UpdateError::archiveTooLarge, QStringLiteral("The update is too large."));
    RunContext context;
    context.cancellation = m_cancellation;
    const HTTPResponse response = co_await m_setup.http.data(
        getRequest(item.archiveUrl, UpdateInstaller::maximumArchiveSize), context);
    if (!self)
        co_return;
    if (response.statusOrZero() != 200)
        throw UpdateError(UpdateError::downloadFailed,
                          QStringLiteral("The update could not be downloaded."));
    m_setup.installer.stage(response.body, item.signature, item.build);
    // Set only after stage returned without throwing, so it names a build whose folder is
    // complete.
    m_stagedBuild = item.build;
}

void Updater::offerStagedUpdate(const UpdateItem &item)
{
    QPointer<Updater> self(this);
    const qint64 build = item.build;
    // The delegate may call this much later, so it holds a guarded pointer and the build number
    // instead of the item reference.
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
        // m_stagedBuild stays set after a failure, so installOnQuit tries a staged build once
        // more.
        m_delegate.didAbort(error);
        return;
    }
    // Cleared before the relaunch, whose quit would otherwise make installOnQuit activate the same
    // build again.
    m_stagedBuild.reset();
    m_setup.relaunch(m_setup.installer.launcherPath(), {});
}
