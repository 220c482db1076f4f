/*
 * Wraps the updater for the user interface and decides when it checks and installs. Updater
 * callbacks arrive at two delegates, which queue changes of the update flag, installs and the
 * return to the menu bar on this object's event loop. A downloaded update is kept as a pending
 * handler and tried at once, then on a retry timer until the app is idle. Checks come from the
 * launch, an hourly timer and two settings notifications. The updater refers to the delegates, so
 * it is built after them and destroyed before them.
 */
#include "ViewModels/UpdaterViewModel.h"

#include "Platform/DebugLogService.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Services/Update/UpdateFeedParser.h"
#include "SessionClassifier/LogSummary.h"
#include "Stores/AppStore.h"
#include "Stores/LogStore.h"

#include <QMetaObject>

// Answers the updater's questions and passes on its results. The owner is held through a QPointer
// and tested before use, so a callback without an owner falls back to a plain answer or does
// nothing.
class UpdaterViewModel::Delegate final : public UpdaterDelegate
{
public:
    explicit Delegate(UpdaterViewModel &owner)
        : m_owner(&owner)
    {}

    QSet<QString> allowedChannels() const override
    {
        // Read from the defaults at each call, so a changed beta setting applies to the next
        // question without a new updater. An unset value means no beta channel.
        if (m_owner && m_owner->m_defaults.boolean(betaUpdatesKey).value_or(false))
            return {QStringLiteral("beta")};
        return {};
    }

    bool isBusy() const override { return m_owner && m_owner->isBusy(); }

    void didFindValidUpdate(const UpdateItem &) override { queueUpdateAvailable(true); }
    void didNotFindUpdate() override { queueUpdateAvailable(false); }

    bool willInstallUpdateOnQuit(const UpdateItem &item, std::function<void()> installNow) override
    {
        if (!m_owner)
            return true;
        m_owner->debugLine(updaterName + QStringLiteral(": ") + item.shortVersion +
                           QStringLiteral(" (") + QString::number(item.build) +
                           QStringLiteral(") downloaded; installing when idle"));
        // The handler travels with the queued call, so the install cannot start inside the
        // updater's own callback. The owner is tested again because it may be gone by the time the
        // call runs.
        QMetaObject::invokeMethod(
            m_owner.data(),
            [owner = m_owner, handler = std::move(installNow)] {
                if (owner)
                    owner->installWhenIdle(handler);
            },
            Qt::QueuedConnection);
        return true;
    }

    void didAbort(const UpdateError &error) override
    {
        if (!m_owner)
            return;
        // A release that failed its checks is not offered again, so its dot goes.
        if (error.refusesRelease())
            queueUpdateAvailable(false);
        m_owner->didAbort(error);
    }

    void didSkipItems(qsizetype count, const QString &firstVersion) override
    {
        if (m_owner)
            m_owner->m_debugLog.log(DebugLogService::Level::warning, logCategory,
                                    updaterName + QStringLiteral(": skipped ") +
                                        QString::number(count) +
                                        QStringLiteral(" feed items whose version is not one, "
                                                       "the first \"") +
                                        firstVersion + QLatin1Char('"'));
    }

private:
    // Defers the flag, so its change signal is sent after the updater's callback has returned.
    // Queued values arrive in the order they were sent.
    void queueUpdateAvailable(bool value)
    {
        if (!m_owner)
            return;
        QMetaObject::invokeMethod(
            m_owner.data(),
            [owner = m_owner, value] {
                if (owner)
                    owner->setUpdateAvailable(value);
            },
            Qt::QueuedConnection);
    }

    QPointer<UpdaterViewModel> m_owner;
};

// Only passes on the end of an update session, after which the app may have no window left.
class UpdaterViewModel::UserDriverDelegate final : public ::UserDriverDelegate
{
public:
    explicit UserDriverDelegate(UpdaterViewModel &owner)
        : m_owner(&owner)
    {}

    void willFinishUpdateSession() override
    {
        if (m_owner)
            m_owner->queueReturnToMenuBar();
    }

private:
    QPointer<UpdaterViewModel> m_owner;
};

UpdaterViewModel::UpdaterViewModel(AppStore *appState, Updater::Setup setup, Shell shell,
                                   NotificationCenter &notifications, DebugLogService &debugLog,
                                   Timing timing, QObject *parent)
    : QObject(parent)
    , m_delegate(std::make_unique<Delegate>(*this))
    , m_userDriverDelegate(std::make_unique<UserDriverDelegate>(*this))
    , m_appState(appState)
    , m_shell(std::move(shell))
    , m_debugLog(debugLog)
    , m_defaults(setup.defaults)
    , m_clock(setup.clock)
    , m_timing(timing)
{
    // Automatic install is on unless the user has chosen. This is written before the updater is
    // built, so the updater finds a value from the start.
    if (!m_defaults.contains(Updater::automaticInstallKey))
        m_defaults.setBoolean(Updater::automaticInstallKey, true);

    // The setup is moved away here, so the defaults and the clock had to be taken from it earlier.
    m_updater = std::make_unique<Updater>(std::move(setup), *m_delegate, *m_userDriverDelegate);

    // Turning automatic install on starts a check; turning it off does not. A changed beta setting
    // clears the dot first, since the earlier result was for another set of channels, and then
    // checks again.
    connect(&notifications, &NotificationCenter::posted, this, [this](const QString &name) {
        if (name == autoInstallChanged && m_updater->automaticallyDownloadsUpdates())
            m_updater->checkForUpdatesInBackground();
        if (name == betaUpdatesChanged) {
            setUpdateAvailable(false);
            m_updater->checkForUpdatesInBackground();
        }
    });

    // The signal reports only later changes, so the current value is fetched once by hand.
    setCanCheckForUpdates(m_updater->canCheckForUpdates());
    connect(m_updater.get(), &Updater::canCheckForUpdatesChanged, this,
            &UpdaterViewModel::setCanCheckForUpdates);

    // The launch check does not look at the time of the last one, unlike the hourly check.
    if (m_updater->automaticallyChecksForUpdates())
        m_updater->checkForUpdatesInBackground();

    m_hourlyCheck.setInterval(m_timing.hourlyCheck);
    connect(&m_hourlyCheck, &QTimer::timeout, this, &UpdaterViewModel::checkInBackgroundIfDue);
    m_hourlyCheck.start();

    // Only set up here; installWhenIdle starts it once an update is waiting.
    m_idleRetry.setInterval(m_timing.idleRetry);
    connect(&m_idleRetry, &QTimer::timeout, this, &UpdaterViewModel::installPendingIfIdle);
}

// The updater goes first: its sessions and quit hook talk to the delegates.
UpdaterViewModel::~UpdaterViewModel()
{
    m_hourlyCheck.stop();
    m_idleRetry.stop();
    m_updater.reset();
}

void UpdaterViewModel::setCanCheckForUpdates(bool value)
{
    if (m_canCheckForUpdates == value)
        return;
    m_canCheckForUpdates = value;
    Q_EMIT canCheckForUpdatesChanged();
}

void UpdaterViewModel::setUpdateAvailable(bool value)
{
    if (m_updateAvailable == value)
        return;
    m_updateAvailable = value;
    Q_EMIT updateAvailableChanged();
}

void UpdaterViewModel::checkInBackgroundIfDue()
{
    if (!m_updater->automaticallyChecksForUpdates() || !m_updater->canCheckForUpdates())
        return;
    const std::optional<QDateTime> last = m_updater->lastUpdateCheckDate();
    // A first check is due at once. After one at 10:00:00, a tick at 10:59:59 counts 3599 seconds
    // and waits, while one at 11:00:00 checks.
    if (!last || last->secsTo(m_clock.now()) >= checkIntervalSeconds)
        m_updater->checkForUpdatesInBackground();
}

void UpdaterViewModel::installWhenIdle(std::function<void()> handler)
{
    // A newer update replaces a handler that is still waiting. The timer is stopped and started
    // again, so the next try comes a full interval after this one.
    m_pendingInstall = std::move(handler);
    m_idleRetry.stop();
    if (installPendingIfIdle())
        return;
    m_idleRetry.start();
}

bool UpdaterViewModel::installPendingIfIdle()
{
    // True means nothing is left to wait for, either because no install was pending or because it
    // has just been started.
    if (!m_pendingInstall)
        return true;
    // With automatic install switched off the handler stays pending and the timer keeps running,
    // so switching it on again lets a later tick install.
    if (!m_updater->automaticallyDownloadsUpdates())
        return false;
    if (!isIdle()) {
        debugLine(updaterName + QStringLiteral(": update waiting -- app is busy"));
        return false;
    }
    m_idleRetry.stop();
    // The handler is taken out and the pending slot emptied before the call, so a call that comes
    // back here while it runs finds nothing and cannot install twice.
    const std::function<void()> handler = std::move(*m_pendingInstall);
    m_pendingInstall.reset();
    debugLine(updaterName + QStringLiteral(": installing update and relaunching"));
    handler();
    return true;
}

bool UpdaterViewModel::isBusy() const
{
    // Without an app state, or once it is destroyed, the app counts as not busy. A running Book
    // Now countdown counts as busy, so a relaunch does not cut it off.
    return m_appState && (m_appState->isSyncing() || m_appState->isBooking() ||
                          m_appState->isBookingMissed() || m_appState->bookNowCountdown());
}

bool UpdaterViewModel::isIdle() const
{
    if (isBusy())
        return false;
    // A shell that supplies no window test counts as having no window open.
    return !(m_shell.hasVisibleTitledWindow && m_shell.hasVisibleTitledWindow());
}

void UpdaterViewModel::queueReturnToMenuBar()
{
    // Queued so that the shell looks at the windows after the current event is done. With this
    // object as the context, the call is dropped if the object is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_shell.returnToMenuBarIfNoWindows)
                m_shell.returnToMenuBarIfNoWindows();
        },
        Qt::QueuedConnection);
}

void UpdaterViewModel::didAbort(const UpdateError &error)
{
    // Queued before the error is sorted, so the app also returns to the menu bar for the errors
    // that leave no log entry.
    queueReturnToMenuBar();
    if (error.errorDomain() == UpdateError::devDomain)
        return;
    // Finding no update also arrives as an abort, but is logged at debug level and not as an
    // error.
    if (error.code() == UpdateError::noUpdate) {
        debugLine(updaterName + QStringLiteral(": no update available"));
        return;
    }
    // The description may quote outside text: an archive's entry names, a server's message.
    const QString message = updaterName + QStringLiteral(" update aborted: ") +
                            UpdateFeedParser::bounded(error.description(), maximumQuotedLength);
    qCritical().noquote() << message;
    m_debugLog.log(DebugLogService::Level::error, logCategory, message);
}

void UpdaterViewModel::debugLine(const QString &text) const
{
    m_debugLog.log(DebugLogService::Level::debug, logCategory, text);
}

void UpdaterViewModel::recordUpdateIfNeeded(UserDefaults &defaults, LogStore &logStore,
                                            const QString &current, const Clock &clock)
{
    // The old version is read before the new one overwrites it. The new one is stored even when no
    // entry follows, so the next launch compares against this one. The test is for difference, not
    // for newer, so going back to an older version adds an entry too.
    const std::optional<QString> previous = defaults.string(lastRunVersionKey);
    defaults.setString(lastRunVersionKey, current);
    if (!previous || *previous == current)
        return;
    logStore.add(LogEntry::make(clock.now(), LogCategory::settings, LogSummary::appUpdated,
                                QStringLiteral("Updated from ") + *previous +
                                    QStringLiteral(" to ") + current + QLatin1Char('.'),
                                true));
}
