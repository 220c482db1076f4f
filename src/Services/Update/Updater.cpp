/*
 * Runs an update from feed to relaunch as a chain of coroutines: find the newest acceptable build,
 * download and stage it, try it out, then switch to it. startSession() admits one session at a
 * time, and runSession() turns errors thrown by the inner steps into delegate calls and prompts.
 * Refused releases, failed attempts and a pending switch are kept in UserDefaults, so a later
 * start can act on them. Long file and parsing work goes to the thread pool. The updater may be
 * destroyed during a co_await, so code that goes on to use members holds a QPointer and tests it
 * first.
 */
#include "Services/Update/Updater.h"

#include "Platform/AsyncSleep.h"
#include "Platform/SingleInstance.h"
#include "Platform/UserDefaults.h"
#include "Services/Network/Endpoints.h"
#include "Services/Network/HTTPService.h"
#include "Services/Network/URLError.h"
#include "Services/Update/RunningRelease.h"
#include "Services/Update/UpdateFeedParser.h"
#include "Services/Update/UpdateSignature.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFileInfo>
#include <QJsonArray>
#include <QPointer>
#include <QProcess>
#include <QPromise>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

namespace {

// The feed's own rule: https, or plain http to this computer alone.
void requireSecureAddress(const QUrl &url)
{
    if (!Endpoints::isAcceptedFeedAddress(url))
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
    // These fields are stored with refused releases and compared again by isListed(). Changing a
    // key or a format here makes entries already stored stop matching.
    return {{QStringLiteral("build"), QString::number(item.build)},
            {QStringLiteral("url"), item.archiveUrl.toString()},
            {QStringLiteral("signature"), QString::fromLatin1(item.signature.toBase64())}};
}

bool isListed(const UpdateItem &item, const QJsonArray &refused)
{
    const QJsonObject identity = releaseIdentity(item);
    return std::any_of(refused.cbegin(), refused.cend(), [&identity](const QJsonValue &entry) {
        const QJsonObject release = entry.toObject();
        // Just the identity fields are compared; the stored digest and reason are ignored. A
        // release signed anew under the same build number has another signature and so is not
        // covered by the old refusal.
        for (auto field = identity.constBegin(); field != identity.constEnd(); ++field) {
            if (release.value(field.key()) != field.value())
                return false;
        }
        return true;
    });
}

// A feed of thousands of items takes the better part of a second to read.
QCoro::Task<UpdateFeedParser::Result> parseOffThread(QByteArray document)
{
    // The job and the coroutine share these objects, so the job can still write its result if the
    // coroutine is destroyed while waiting.
    auto result = std::make_shared<UpdateFeedParser::Result>();
    auto failure = std::make_shared<std::exception_ptr>();
    auto promise = std::make_shared<QPromise<void>>();
    const QFuture<void> done = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([document, result, failure, promise] {
        try {
            *result = UpdateFeedParser::parse(document);
        } catch (...) {
            *failure = std::current_exception();
        }
        // Finishing comes after the result or the exception is stored, so the code behind co_await
        // reads a settled value.
        promise->finish();
    });
    co_await done;
    if (*failure)
        std::rethrow_exception(*failure);
    co_return std::move(*result);
}

// Runs the work on the thread pool and rethrows what it threw.
template<typename Work>
QCoro::Task<void> offThread(Work work)
{
    // Same hand-over as in parseOffThread(): shared state outlives either side. The work is moved
    // into the job, so it has to own what it uses rather than refer to the caller's locals.
    auto failure = std::make_shared<std::exception_ptr>();
    auto promise = std::make_shared<QPromise<void>>();
    const QFuture<void> done = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([work = std::move(work), failure, promise] {
        try {
            work();
        } catch (...) {
            *failure = std::current_exception();
        }
        promise->finish();
    });
    co_await done;
    if (*failure)
        std::rethrow_exception(*failure);
}

// Reading a 200 MB archive takes a while; the window stays live.
QCoro::Task<QByteArray> digestOffThread(QString path)
{
    // Two layers: the shared pointer carries the result back from the pool, and the optional
    // inside it is empty when the file could not be read. That is why the value is reached with
    // two stars below.
    auto digest = std::make_shared<std::optional<QByteArray>>();
    auto work = [path, digest] { *digest = UpdateSignature::fileDigest(path); };
    co_await offThread(std::move(work));
    if (!*digest)
        throw UpdateError(UpdateError::installFailed,
                          QStringLiteral("The update could not be read from the disk."));
    co_return **digest;
}

// Resolves true when the program ends, false when it cannot be started or overstays the timeout.
// A program whose interpreter is missing never reports a start, only an error, so waiting for
// the start alone would hang until the timeout.
QFuture<bool> endOf(QProcess &process, std::chrono::milliseconds timeout)
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    // One run can report more than once, for instance a timeout followed by the end of the killed
    // process. The copies of this lambda share one flag, so the first report decides and the
    // promise is finished once.
    auto settle = [promise, settled = std::make_shared<bool>(false)](bool ended) {
        if (std::exchange(*settled, true))
            return;
        promise->addResult(ended);
        promise->finish();
    };
    QObject::connect(&process, &QProcess::finished, &process, [settle] { settle(true); });
    QObject::connect(&process, &QProcess::errorOccurred, &process,
                     [settle](QProcess::ProcessError error) {
                         // Other errors are left to the finished signal or the deadline: a crash,
                         // for one, is followed by finished.
                         if (error == QProcess::FailedToStart)
                             settle(false);
                     });
    // Being a child of the process, the timer goes away with it and cannot fire for a process that
    // is gone.
    auto *deadline = new QTimer(&process);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, &process, [settle] { settle(false); });
    deadline->start(timeout);
    // Started only after everything is connected, so that a failure reported right away is not
    // missed.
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
        .currentBuild = RunningRelease::build(),
        .currentVersion = RunningRelease::shortVersion(),
        .installer =
            UpdateInstaller(UpdateInstaller::defaultRoot(), RunningRelease::updatePublicKey()),
        .runningExecutable = QCoreApplication::applicationFilePath(),
        .prompt = prompt,
        .relaunch = detachedRelaunch(std::move(quitProgram)),
        .startWatcher =
            [](const QString &program, const QStringList &arguments) {
                QProcess::startDetached(program, arguments);
            },
    };
}

Updater::Relaunch Updater::detachedRelaunch(std::function<void()> quitProgram)
{
    return [quitProgram = std::move(quitProgram)](const QString &program,
                                                  const QStringList &arguments) {
        // The new copy is launched first, because nothing after the quit could be relied on to do
        // it.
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
    // Without an application object there is no quit signal, and installOnQuit() runs only when
    // called directly.
    if (auto *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &Updater::installOnQuit);
    // Clearing leftovers also deletes start confirmations, so the updater has to be constructed
    // before confirmStarted() is called, or a fresh confirmation would be lost to the watcher.
    if (m_setup.installer.canInstall(m_setup.runningExecutable))
        m_setup.installer.removeLeftovers(m_setup.runningExecutable);
    reviewLastSwitch();
}

Updater::~Updater()
{
    // The feed request, the download and the idle wait all carry this cancellation, so they need
    // not run on for an updater that is gone.
    m_cancellation.cancel();
}

bool Updater::automaticallyChecksForUpdates() const
{
    // With no stored choice, checks are on, while automatic downloads below are off.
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
    // installNow() empties the staged item before it relaunches, so the quit that follows does not
    // activate the build a second time.
    if (!m_stagedItem)
        return;
    try {
        // This route only moves the link: it records no pending switch and starts no watcher. The
        // item is forgotten once the switch has worked.
        m_setup.installer.activate(m_stagedItem->build);
        m_stagedItem.reset();
    } catch (const UpdateError &error) {
        m_delegate.didAbort(error);
    }
}

void Updater::confirmStarted()
{
    m_setup.installer.confirmStart(m_setup.currentBuild);
    // Forgetting the pending switch marks it as held. A record naming another build is left for
    // reviewLastSwitch().
    if (m_setup.defaults.value(pendingSwitchKey)
            .toObject()
            .value(QStringLiteral("to"))
            .toInteger() == m_setup.currentBuild)
        m_setup.defaults.remove(pendingSwitchKey);
}

// Running the build a switch left means the switch did not hold: the watcher put this build back
// because the new one never confirmed its start.
void Updater::reviewLastSwitch()
{
    const QJsonObject pending = m_setup.defaults.value(pendingSwitchKey).toObject();
    // When the new build itself is running, the record stays until confirmStarted() removes it,
    // since reaching this point is not yet a confirmed start.
    if (pending.isEmpty() ||
        pending.value(QStringLiteral("to")).toInteger() == m_setup.currentBuild)
        return;
    // Removed before the tests below, so one switch is judged at most once, whatever the outcome.
    m_setup.defaults.remove(pendingSwitchKey);
    // After a switch from 11 to 12, only build 11 running with `current` back on 11 counts as a
    // failed switch. If `current` still names 12, or some third build runs, nothing is concluded.
    if (pending.value(QStringLiteral("from")).toInteger() != m_setup.currentBuild ||
        m_setup.installer.currentBuild() != m_setup.currentBuild)
        return;
    const QString text =
        QStringLiteral("The update to ") +
        UpdateFeedParser::bounded(pending.value(QStringLiteral("toVersion")).toString(),
                                  UpdateFeedParser::maximumVersionLength) +
        QStringLiteral(" could not start; Ondrel stays on ") +
        UpdateFeedParser::bounded(pending.value(QStringLiteral("fromVersion")).toString(),
                                  UpdateFeedParser::maximumVersionLength) +
        QLatin1Char('.');
    // The stored release carries the identity fields from installNow(), so once it is on the
    // refused list newest() passes that build over.
    QJsonObject release = pending.value(QStringLiteral("release")).toObject();
    release.insert(QStringLiteral("reason"), text);
    appendRefused(release);
    // Put off to the event loop because this runs inside the constructor, where the owner may not
    // be ready for calls. With `this` as context, the call is dropped if the updater is destroyed
    // first.
    QTimer::singleShot(0, this, [this, text] {
        m_delegate.didAbort(UpdateError(UpdateError::doesNotStart, text));
        m_setup.prompt.showError(text);
    });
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
    // A request made while a session runs is dropped, not queued, even when it comes from the
    // user.
    if (m_sessionRunning)
        return;
    // The flag belongs to one session; clearing it keeps an earlier failure from causing a prompt
    // in this one.
    m_failureToTell = false;
    setSessionRunning(true);
    // The continuation is tied to this object, so it does not run once the updater is destroyed.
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
        // Returns without touching a member, since cancellation can mean that the updater is being
        // destroyed.
        co_return;
    } catch (const URLError &error) {
        // download() turns its own network errors into UpdateError except for cancellation, so any
        // other URLError that arrives here comes from the feed request.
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
        // refused, so it is told once. So is an attempt that keeps failing, at its third time.
        if ((userInitiated && error.code() != UpdateError::noUpdate) ||
            error.code() == UpdateError::doesNotStart || std::exchange(m_failureToTell, false))
            m_setup.prompt.showError(error.description());
    }
    // Reached after success and after reported errors alike, but not after a cancellation, which
    // returns earlier.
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
        // Having no update travels as an error too, so the delegate hears didNotFindUpdate() first
        // and then didAbort() from runSession().
        throw UpdateError(UpdateError::noUpdate, QStringLiteral("You're up to date."));
    }
    m_delegate.didFindValidUpdate(*found);
    if (userInitiated) {
        if (m_setup.prompt.offerUpdate(found->shortVersion) == UpdatePrompt::Choice::later)
            co_return;
        // Asked only after the offer, so a copy that cannot install still tells the user about the
        // new version.
        requireInstallable();
        co_await downloadAndStage(*found, true);
        if (self)
            installNow(*found);
        co_return;
    }
    // A background session ends quietly when downloads are off, when this build is staged already
    // or when its last failure is too recent. A check started by the user skips these tests and
    // tries at once.
    if (!automaticallyDownloadsUpdates() || (m_stagedItem && m_stagedItem->build == found->build) ||
        isWaitingToRetry(*found))
        co_return;
    requireInstallable();
    co_await downloadAndStage(*found, false);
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
    // The size is tested here as well as in the request, so an oversized body is not parsed even
    // if it was delivered.
    if (response.statusOrZero() != 200 || response.body.size() > maximumFeedSize)
        throw UpdateError(UpdateError::feedUnavailable,
                          QStringLiteral("The update feed is not available right now."));
    const UpdateFeedParser::Result feed = co_await parseOffThread(response.body);
    if (!self)
        co_return std::nullopt;
    // Reported before the choice is made, so the delegate learns of skipped items even when no
    // update results.
    if (feed.skippedItems > 0)
        m_delegate.didSkipItems(feed.skippedItems, feed.firstSkippedVersion);
    co_return newest(feed.items);
}

std::optional<UpdateItem> Updater::newest(const QList<UpdateItem> &items) const
{
    const QSet<QString> channels = m_delegate.allowedChannels();
    const QJsonArray refused = m_setup.defaults.value(refusedReleasesKey).toArray();
    std::optional<UpdateItem> best;
    for (const UpdateItem &item : items) {
        // An item without a channel is open to everyone. With 11 running and the feed listing 12,
        // a refused 14 and 13, the pick goes from 12 to 13. Of two items with the same build, the
        // one listed first wins.
        if ((item.channel && !channels.contains(*item.channel)) ||
            item.build <= m_setup.currentBuild || (best && item.build <= best->build) ||
            isListed(item, refused))
            continue;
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
    return isListed(item, m_setup.defaults.value(refusedReleasesKey).toArray());
}

void Updater::rememberRefused(const UpdateItem &item, const QByteArray &archiveDigest,
                              const QString &reason)
{
    // Keeps one release from filling several places in the bounded list.
    if (isRefused(item))
        return;
    QJsonObject release = releaseIdentity(item);
    // The digest is empty when the release was refused before its archive had been hashed, for
    // example for its announced size.
    release.insert(QStringLiteral("sha256"), QString::fromLatin1(archiveDigest.toHex()));
    release.insert(QStringLiteral("reason"), reason);
    appendRefused(release);
}

void Updater::appendRefused(const QJsonObject &release)
{
    QJsonArray refused = m_setup.defaults.value(refusedReleasesKey).toArray();
    refused.append(release);
    // The oldest entries go first; a release that drops off the list can be offered again.
    while (refused.size() > maximumRefusedReleases)
        refused.removeFirst();
    m_setup.defaults.setValue(refusedReleasesKey, refused);
}

bool Updater::isWaitingToRetry(const UpdateItem &item) const
{
    const QJsonObject failed = m_setup.defaults.value(failedAttemptsKey).toObject();
    // Build and signature together identify the release, so one signed anew is tried without
    // delay.
    if (failed.value(QStringLiteral("build")).toInteger() != item.build ||
        failed.value(QStringLiteral("signature")).toString() !=
            QString::fromLatin1(item.signature.toBase64()))
        return false;
    const int count = failed.value(QStringLiteral("count")).toInt();
    // The delay doubles with each failure: the first waits firstRetryDelay, the third four times
    // that. The clamp holds the shift between 0 and 8, so a missing count cannot make it negative
    // nor a large one overflow it, and longestRetryDelay caps the result.
    const std::chrono::hours delay = std::min<std::chrono::hours>(
        firstRetryDelay * (1 << std::clamp(count - 1, 0, 8)), longestRetryDelay);
    const qint64 next = failed.value(QStringLiteral("last")).toInteger() +
                        std::chrono::duration_cast<std::chrono::milliseconds>(delay).count();
    return m_setup.clock.now().toMSecsSinceEpoch() < next;
}

int Updater::recordFailedAttempt(const UpdateItem &item)
{
    const QJsonObject failed = m_setup.defaults.value(failedAttemptsKey).toObject();
    const QString signature = QString::fromLatin1(item.signature.toBase64());
    const bool same = failed.value(QStringLiteral("build")).toInteger() == item.build &&
                      failed.value(QStringLiteral("signature")).toString() == signature;
    // Only one release is tracked: a failure of another one overwrites the record and starts again
    // at 1.
    const int count = same ? failed.value(QStringLiteral("count")).toInt() + 1 : 1;
    m_setup.defaults.setValue(
        failedAttemptsKey,
        QJsonObject{{QStringLiteral("build"), item.build},
                    {QStringLiteral("signature"), signature},
                    {QStringLiteral("count"), count},
                    {QStringLiteral("last"), m_setup.clock.now().toMSecsSinceEpoch()}});
    return count;
}

QCoro::Task<void> Updater::downloadAndStage(UpdateItem item, bool userInitiated)
{
    QPointer<Updater> self(this);
    // Stands outside the try below, so an address that is not secure is neither remembered as a
    // refusal nor counted as a failed attempt.
    requireSecureAddress(item.archiveUrl);
    // Declared out here so that the handler can store it; it is still empty if the failure came
    // before hashing.
    QByteArray digest;
    try {
        // An absent length compares as less than any number and passes; the cap on the request in
        // download() then limits the transfer.
        if (item.archiveLength > UpdateInstaller::maximumArchiveSize)
            throw UpdateError(UpdateError::archiveTooLarge,
                              QStringLiteral("The update is too large."));
        // The archive goes to a file of its own, never whole into memory; the folder goes with
        // this step, whichever way it ends.
        const QTemporaryDir downloads(m_setup.installer.downloadFolderPattern());
        if (!downloads.isValid())
            throw UpdateError(UpdateError::installFailed,
                              QStringLiteral("The update could not be written to the disk."));
        const QString archivePath = downloads.filePath(QStringLiteral("archive.tar.xz"));
        co_await download(item, archivePath);
        if (!self)
            co_return;
        digest = co_await digestOffThread(archivePath);
        if (!self)
            co_return;
        // A background update puts off unpacking and the trial start until the program is idle.
        // The user's own request goes straight on.
        if (!userInitiated) {
            co_await waitUntilIdle();
            if (!self)
                co_return;
        }
        co_await stageOffThread(archivePath, digest, item);
        if (!self)
            co_return;
        // The build is tried before it is recorded as staged, so installOnQuit() cannot switch to
        // one that failed the trial.
        co_await requireStarts(item.build);
        if (!self)
            co_return;
    } catch (const UpdateError &error) {
        // An error that condemns the release blocks it for good while it stays listed; others in
        // the update domain count towards the retry delay. The test is for equality, so the user
        // is told when the count reaches the threshold and not again at each later failure. A
        // failure in a user's session is counted as well, though it does not set the flag.
        if (self && error.refusesRelease())
            rememberRefused(item, digest, error.description());
        else if (self && error.errorDomain() == UpdateError::domain &&
                 recordFailedAttempt(item) == failuresBeforeTelling && !userInitiated)
            m_failureToTell = true;
        throw;
    }
    // Success wipes the failure record, so a later failure starts from the shortest delay again.
    m_setup.defaults.remove(failedAttemptsKey);
    // From here on, quitting the program installs this build.
    m_stagedItem = item;
    m_stagedDigest = digest;
}

// A transfer that breaks off, or that brings other than the announced length, is a failed
// attempt; one that runs past the size cap is a release too large to take.
QCoro::Task<void> Updater::download(UpdateItem item, QString archivePath)
{
    RunContext context;
    context.cancellation = m_cancellation;
    HTTPRequest request = getRequest(item.archiveUrl, UpdateInstaller::maximumArchiveSize);
    request.bodyFile = archivePath;
    HTTPResponse response;
    try {
        response = co_await m_setup.http.data(request, context);
    } catch (const URLError &error) {
        // Passed on unchanged, so runSession() ends quietly and downloadAndStage() does not count
        // it as a failed attempt.
        if (error.code() == URLError::Code::cancelled)
            throw;
        if (error.isTooLarge())
            throw UpdateError(UpdateError::archiveTooLarge,
                              QStringLiteral("The update is too large."));
        throw UpdateError(UpdateError::downloadFailed,
                          QStringLiteral("The update could not be downloaded."));
    }
    // The length is compared only if the feed announced one. It is a cheap test for a cut
    // transfer; the signature check in stage() covers the content.
    if (response.statusOrZero() != 200 ||
        (item.archiveLength && QFileInfo(archivePath).size() != *item.archiveLength))
        throw UpdateError(UpdateError::downloadFailed,
                          QStringLiteral("The update could not be downloaded."));
}

QCoro::Task<void> Updater::waitUntilIdle()
{
    QPointer<Updater> self(this);
    // The updater is tested again after each pause, before the delegate is asked.
    while (self && m_delegate.isBusy())
        co_await sleepFor(m_setup.busyRetry, m_cancellation);
}

// Checking the signature and unpacking take seconds on a large build; the window stays live.
QCoro::Task<void> Updater::stageOffThread(QString archivePath, QByteArray digest, UpdateItem item)
{
    // The job gets its own copies of the installer and the values, so the pool thread does not
    // touch the updater and can finish even if it is destroyed meanwhile.
    auto work = [installer = m_setup.installer, archivePath, digest, item,
                 running = m_setup.currentBuild] {
        installer.stage(archivePath, digest, item, running);
    };
    co_await offThread(std::move(work));
}

// A build made against libraries this computer lacks fails right here, while the running copy
// still owns `current`.
QCoro::Task<void> Updater::requireStarts(qint64 build)
{
    QPointer<Updater> self(this);
    QProcess process;
    // The program is started from its own build folder, because `current` still names the old one.
    process.setProgram(m_setup.installer.programPath(build));
    process.setArguments({QString::fromLatin1(UpdateInstaller::startCheckArgument)});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    // Error output joins standard output and ends in the null device, so the child cannot stall on
    // a pipe that nobody reads.
    process.setProcessChannelMode(QProcess::MergedChannels);
    const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(startCheckTimeout);
    const bool finished = co_await endOf(process, timeout);
    if (!self)
        co_return;
    // A crash also counts as finished, so the exit status and the code are both needed to accept
    // the build.
    if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        co_return;
    // After a timeout the program is still running; it is ended before its folder is removed
    // underneath it.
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
    // The delegate may keep this callback and call it later, so it holds a copy of the item and
    // checks that the updater still exists. If it is not called, installOnQuit() still makes the
    // switch.
    m_delegate.willInstallUpdateOnQuit(item, [self, item] {
        if (self)
            self->installNow(item);
    });
}

// The switch holds only once the new copy confirms its start: a watcher, this build run from its
// own folder, puts it back otherwise.
void Updater::installNow(const UpdateItem &item)
{
    // Resolved before the switch: a path that leads through `current` would afterwards lead to the
    // new build, and the watcher has to be the old one.
    const QString watcher = QFileInfo(m_setup.runningExecutable).canonicalFilePath();
    // Read before the staged item is cleared below; it stays empty if the item differs from the
    // staged one in any field.
    const QByteArray digest = m_stagedItem == item ? m_stagedDigest : QByteArray();
    try {
        m_setup.installer.activate(item.build);
    } catch (const UpdateError &error) {
        // The staged item is kept on this path, so quitting tries the switch once more.
        m_delegate.didAbort(error);
        return;
    }
    m_stagedItem.reset();
    QJsonObject release = releaseIdentity(item);
    release.insert(QStringLiteral("sha256"), QString::fromLatin1(digest.toHex()));
    // Written once the link has moved and before the relaunch, so the next start finds it. If the
    // old build comes back, reviewLastSwitch() takes the message and the release to refuse from
    // here.
    m_setup.defaults.setValue(pendingSwitchKey,
                              QJsonObject{{QStringLiteral("from"), m_setup.currentBuild},
                                          {QStringLiteral("to"), item.build},
                                          {QStringLiteral("fromVersion"), m_setup.currentVersion},
                                          {QStringLiteral("toVersion"), item.shortVersion},
                                          {QStringLiteral("release"), release}});
    // A confirmation left from an earlier start of this build would satisfy the watcher at once,
    // so it goes before the watcher is started.
    m_setup.installer.clearStartConfirmation(item.build);
    // With no watcher or no resolvable path the switch goes ahead all the same, just without
    // anything to put the old build back.
    if (m_setup.startWatcher && !watcher.isEmpty())
        m_setup.startWatcher(watcher, {QString::fromLatin1(UpdateInstaller::watchArgument),
                                       QString::number(item.build)});
    // Comes last, since it may end this process. The launcher path runs through `current`, which
    // names the new build by now.
    m_setup.relaunch(m_setup.installer.launcherPath(),
                     {QString::fromLatin1(SingleInstance::afterUpdateArgument)});
}
