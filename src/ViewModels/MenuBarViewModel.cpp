/*
 * Answers what the panel's rows say and allow by reading the stores at the moment of asking, and
 * passes their store and settings signals on as changed so that the widget asks again. Clicks
 * recheck the matching enabled rule before they reach the engine, AppStore or updater. The panel
 * has two faces: the menu, whose appearance triggers the update check, the missed-session refresh
 * and perhaps a launch sync, and the picker, which exists from the arrival of its candidates until
 * showMenu. The refresh timer runs while the menu face is on screen.
 */
#include "ViewModels/MenuBarViewModel.h"

#include "Platform/Clock.h"
#include "Platform/DebugLogService.h"
#include "Platform/IcuDateTime.h"
#include "Platform/UserDefaults.h"
#include "Services/Sync/SyncNowService.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "ViewModels/BookingFlow/BookMissedPickerViewModel.h"
#include "ViewModels/UpdaterStatus.h"

MenuBarViewModel::MenuBarViewModel(AppStore &appState, BotConfigStore &config,
                                   UpdaterStatus &updater, UserDefaults &defaults,
                                   MenuBarEngine &engine, const Clock &clock, Formatting formatting,
                                   QObject *parent)
    : QObject(parent)
    , m_appState(appState)
    , m_config(config)
    , m_updater(updater)
    , m_defaults(defaults)
    , m_engine(engine)
    , m_clock(clock)
    , m_formatting(std::move(formatting))
    , m_tasks([](const QString &what, const QString &error) {
        // Captures nothing from the model. A failed candidate load is logged as "The Book Missed
        // candidates failed: " and the error text.
        DebugLogService::shared().log(DebugLogService::Level::error, QStringLiteral("app"),
                                      what + QStringLiteral(" failed: ") + error);
    })
{
    m_refreshTimer.setInterval(refreshInterval);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { m_engine.refreshMissedState(); });
    for (auto signal :
         {&AppStore::isSyncingChanged, &AppStore::isBookingChanged,
          &AppStore::isBookingMissedChanged, &AppStore::lastSyncDateChanged,
          &AppStore::lastBookDateChanged, &AppStore::syncPhaseLabelChanged,
          &AppStore::syncProgressChanged, &AppStore::bookNowCountdownChanged,
          &AppStore::hasMissedSessionsChanged, &AppStore::missedSessionsNextETAChanged,
          &AppStore::syncWriteProblemChanged, &AppStore::storageProblemChanged})
        connect(&appState, signal, this, &MenuBarViewModel::changed);
    connect(&updater, &UpdaterStatus::canCheckForUpdatesChanged, this, &MenuBarViewModel::changed);
    connect(&updater, &UpdaterStatus::updateAvailableChanged, this, &MenuBarViewModel::changed);
    // The two setters emit nothing themselves; a toggle's new value is announced from here,
    // whoever wrote it.
    connect(&defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == SyncNowService::syncCalendarKey || key == SyncNowService::syncRemindersKey)
            Q_EMIT changed();
    });
}

// Defined here because the header just forward-declares the picker's class, and the unique_ptr
// needs the complete type to delete it.
MenuBarViewModel::~MenuBarViewModel() = default;

QString MenuBarViewModel::lastSyncLabel() const
{
    // A sync that has no phase label yet falls through to the texts below, so the row keeps
    // showing the previous outcome until the first phase is named.
    if (m_appState.isSyncing() && m_appState.syncPhaseLabel())
        return *m_appState.syncPhaseLabel();
    // "Last synced" would claim what did not reach the disk.
    if (m_appState.storageProblem())
        return QStringLiteral("Settings and log not saved: ") + *m_appState.storageProblem();
    if (m_appState.syncWriteProblem())
        return QStringLiteral("Last sync incomplete. ") + *m_appState.syncWriteProblem();
    if (!m_appState.lastSyncDate())
        return QStringLiteral("Never synced");
    return QStringLiteral("Last synced: ") + dateText(*m_appState.lastSyncDate());
}

QString MenuBarViewModel::lastBookLabel() const
{
    if (!m_appState.lastBookDate())
        return QStringLiteral("Never ran");
    return QStringLiteral("Last ran: ") + dateText(*m_appState.lastBookDate());
}

std::optional<QString> MenuBarViewModel::bookMissedCaption() const
{
    // The time of the next missed sessions matters just while there are none to book.
    if (m_appState.hasMissedSessions())
        return std::nullopt;
    return m_appState.missedSessionsNextETA();
}

bool MenuBarViewModel::isSyncing() const
{
    return m_appState.isSyncing();
}

QString MenuBarViewModel::syncRowText() const
{
    return isSyncing() ? QStringLiteral("Stop") : QStringLiteral("Sync");
}

std::optional<double> MenuBarViewModel::syncProgress() const
{
    // Hides whatever progress value the store still holds from an earlier run.
    if (!isSyncing())
        return std::nullopt;
    return m_appState.syncProgress();
}

bool MenuBarViewModel::isBooking() const
{
    return m_appState.isBooking();
}

QString MenuBarViewModel::bookNowRowText() const
{
    if (!isBooking())
        return QStringLiteral("Book Now");
    // The countdown text, while there is one, takes the place of "Stop"; a click cancels the
    // booking in both cases.
    return m_appState.bookNowCountdown().value_or(QStringLiteral("Stop"));
}

bool MenuBarViewModel::isBookingMissed() const
{
    return m_appState.isBookingMissed();
}

QString MenuBarViewModel::bookMissedRowText() const
{
    return isBookingMissed() ? QStringLiteral("Booking…") : QStringLiteral("Book Missed");
}

bool MenuBarViewModel::updateAvailable() const
{
    return m_updater.updateAvailable();
}

QString MenuBarViewModel::updateRowText() const
{
    return updateAvailable() ? QStringLiteral("Update Available…")
                             : QStringLiteral("Check for Updates…");
}

bool MenuBarViewModel::syncEnabled() const
{
    // A running sync keeps the row clickable even with both toggles off, since the click then
    // means Stop. With no sync running, at least one side has to be on.
    return isSyncing() || syncCalendar() || syncReminders();
}

bool MenuBarViewModel::togglesEnabled() const
{
    return !isSyncing() && !isBooking();
}

bool MenuBarViewModel::bookNowEnabled() const
{
    // A running booking does not disable the row, because clickBookNow uses that click to cancel
    // it.
    return !isSyncing();
}

bool MenuBarViewModel::bookMissedEnabled() const
{
    return m_appState.hasMissedSessions() && !isSyncing() && !isBooking() && !isBookingMissed();
}

bool MenuBarViewModel::updateRowEnabled() const
{
    return m_updater.canCheckForUpdates();
}

bool MenuBarViewModel::syncCalendar() const
{
    return SyncNowService::sideEnabled(m_defaults, SyncNowService::syncCalendarKey);
}

void MenuBarViewModel::setSyncCalendar(bool on)
{
    m_defaults.setBoolean(SyncNowService::syncCalendarKey, on);
}

bool MenuBarViewModel::syncReminders() const
{
    return SyncNowService::sideEnabled(m_defaults, SyncNowService::syncRemindersKey);
}

void MenuBarViewModel::setSyncReminders(bool on)
{
    m_defaults.setBoolean(SyncNowService::syncRemindersKey, on);
}

void MenuBarViewModel::panelShown()
{
    // A repeated call must not run the menu's appear work a second time for the same showing.
    if (m_panelVisible)
        return;
    m_panelVisible = true;
    // A panel hidden on the picker comes back on the picker; its menu work waits until showMenu.
    if (m_face == Face::menu)
        menuShown();
}

void MenuBarViewModel::panelHidden()
{
    m_panelVisible = false;
    // Nothing needs the refresh while the menu is off screen.
    m_refreshTimer.stop();
}

void MenuBarViewModel::menuShown()
{
    m_updater.checkInBackgroundIfDue();
    m_engine.refreshMissedState();
    // Starting restarts the interval, so the next refresh comes a full minute after the one just
    // made.
    m_refreshTimer.start();
    // A launch sync turned down by the checks in runLaunchSync leaves hasLaunchSynced as it was,
    // so the next time the menu appears it is tried again.
    if (m_config.syncOnLaunch() && !m_appState.hasLaunchSynced)
        runLaunchSync();
}

void MenuBarViewModel::runLaunchSync()
{
    if (m_appState.isSyncing())
        return;
    if (!m_appState.canRunLaunchSync(m_config.maxSyncsPerHour(), m_clock.now()))
        return;
    if (!hasLogin())
        return;
    m_engine.startLaunchSync(syncCalendar(), syncReminders());
}

void MenuBarViewModel::clickSync()
{
    if (!syncEnabled())
        return;
    if (isSyncing())
        m_appState.stopSync();
    else
        m_engine.startSyncNow();
}

void MenuBarViewModel::clickBookNow()
{
    if (!bookNowEnabled())
        return;
    // Comes before the login check so that a running booking can be cancelled even after the login
    // was cleared.
    if (isBooking()) {
        m_appState.cancelBookNow();
        return;
    }
    if (hasLogin()) {
        m_engine.startBookNow();
        return;
    }
    // Set before the window opens, so the highlight is already in the store when the general tab
    // appears.
    m_appState.setSettingsHighlight(AppStore::SettingsHighlight::velocourCredentials);
    m_engine.openSettings(SettingsTab::general);
}

void MenuBarViewModel::openBookMissed()
{
    if (!bookMissedEnabled())
        return;
    m_tasks.start(loadMissedCandidates(this), QStringLiteral("The Book Missed candidates"));
}

// The model may be destroyed while the candidates are being computed. The guarded pointer lives in
// the coroutine's own frame and is tested after the await; from there on members are reached
// through it and not through this.
QCoro::Task<> MenuBarViewModel::loadMissedCandidates(QPointer<MenuBarViewModel> self)
{
    MenuBarEngine::MissedCandidates missed = co_await self->m_engine.computeMissedCandidates();
    if (!self)
        co_return;
    self->showPicker(std::move(missed));
}

void MenuBarViewModel::showPicker(MenuBarEngine::MissedCandidates missed)
{
    m_picker = std::make_unique<BookMissedPickerViewModel>(
        std::move(missed.candidates), std::move(missed.upcomingConflicts),
        m_config.bookMissedAllowBackToBack(), m_config.bookMissedMinBreakMinutes());
    connect(m_picker.get(), &BookMissedPickerViewModel::cancelled, this,
            &MenuBarViewModel::pickerCancelled);
    connect(m_picker.get(), &BookMissedPickerViewModel::bookRequested, this,
            &MenuBarViewModel::pickerBooked);
    // The picker is in place before faceChanged goes out, so a receiver that sees the picker face
    // can call picker() and get the new one.
    m_face = Face::picker;
    m_refreshTimer.stop();
    Q_EMIT faceChanged();
}

void MenuBarViewModel::showMenu()
{
    m_face = Face::menu;
    // During this signal picker() still returns the old picker, although face() already says menu.
    // It turns null right afterwards.
    Q_EMIT faceChanged();
    // The picker's signal is still being delivered; it goes once control is back in the loop.
    if (m_picker)
        m_picker.release()->deleteLater();
    // Candidates can be dismissed after the panel was hidden; then the timer stays off and
    // panelShown does the work later.
    if (m_panelVisible)
        menuShown();
}

void MenuBarViewModel::pickerCancelled()
{
    showMenu();
}

void MenuBarViewModel::pickerBooked(const QStringList &selectedIds, const QStringList &waitForIds)
{
    // The id lists are references handed over by the picker's signal. They may be used after this
    // call because showMenu defers the picker's deletion.
    showMenu();
    m_engine.startBookMissed(selectedIds, waitForIds);
}

void MenuBarViewModel::openSettings()
{
    m_engine.openSettings(SettingsTab::general);
}

void MenuBarViewModel::openLogs()
{
    m_engine.openSettings(SettingsTab::logs);
}

void MenuBarViewModel::checkForUpdates()
{
    if (!updateRowEnabled())
        return;
    // Receivers connected directly have finished by the time the updater starts its check.
    Q_EMIT updateCheckRequested();
    m_updater.checkForUpdates();
}

bool MenuBarViewModel::hasLogin() const
{
    // Half a login counts as none.
    return !m_config.velocourEmail().isEmpty() && !m_config.velocourPassword().isEmpty();
}

QString MenuBarViewModel::dateText(const QDateTime &instant) const
{
    return IcuDateTime::formatStyle(instant, IcuDateTime::Style::Medium, IcuDateTime::Style::Short,
                                    m_formatting.localeId, m_formatting.zoneId);
}
