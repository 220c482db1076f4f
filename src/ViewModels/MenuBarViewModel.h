#pragma once

#include "Platform/OwnedTasks.h"
#include "ViewModels/MenuBarEngine.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

class AppStore;
class BotConfigStore;
class BookMissedPickerViewModel;
class Clock;
class UpdaterStatus;
class UserDefaults;

// The panel's logic: what its rows say and when they take clicks, the work done each time the
// menu comes on screen, the minute refresh while it is on screen, the launch sync and the rows'
// actions. The panel widget only lays this out.
class MenuBarViewModel : public QObject
{
    Q_OBJECT
public:
    enum class Face
    {
        menu,
        picker
    };

    struct Formatting
    {
        QString localeId;
        QString zoneId;
    };

    static constexpr std::chrono::seconds refreshInterval{60};

    MenuBarViewModel(AppStore &appState, BotConfigStore &config, UpdaterStatus &updater,
                     UserDefaults &defaults, MenuBarEngine &engine, const Clock &clock,
                     Formatting formatting = {}, QObject *parent = nullptr);
    ~MenuBarViewModel() override;

    QString lastSyncLabel() const;
    QString lastBookLabel() const;
    std::optional<QString> bookMissedCaption() const;

    bool isSyncing() const;
    QString syncRowText() const;
    std::optional<double> syncProgress() const;
    bool isBooking() const;
    QString bookNowRowText() const;
    bool isBookingMissed() const;
    QString bookMissedRowText() const;
    bool updateAvailable() const;
    QString updateRowText() const;

    bool syncEnabled() const;
    bool togglesEnabled() const;
    bool bookNowEnabled() const;
    bool bookMissedEnabled() const;
    bool updateRowEnabled() const;

    bool syncCalendar() const;
    void setSyncCalendar(bool on);
    bool syncReminders() const;
    void setSyncReminders(bool on);

    Face face() const { return m_face; }
    BookMissedPickerViewModel *picker() const { return m_picker.get(); }
    bool isRefreshTimerActive() const { return m_refreshTimer.isActive(); }

    // The panel came on screen or went away; the menu face's appear work follows.
    void panelShown();
    void panelHidden();

    void clickSync();
    void clickBookNow();
    void openBookMissed();
    void openSettings();
    void openLogs();
    void checkForUpdates();

Q_SIGNALS:
    // Any text, enabling or value shown changed.
    void changed();
    void faceChanged();
    void updateCheckRequested();

private:
    void menuShown();
    void runLaunchSync();
    void showPicker(MenuBarEngine::MissedCandidates missed);
    void showMenu();
    void pickerCancelled();
    void pickerBooked(const QStringList &selectedIds, const QStringList &waitForIds);
    bool hasLogin() const;
    QString dateText(const QDateTime &instant) const;
    QCoro::Task<> loadMissedCandidates(QPointer<MenuBarViewModel> self);

    AppStore &m_appState;
    BotConfigStore &m_config;
    UpdaterStatus &m_updater;
    UserDefaults &m_defaults;
    MenuBarEngine &m_engine;
    const Clock &m_clock;
    const Formatting m_formatting;
    Face m_face = Face::menu;
    bool m_panelVisible = false;
    std::unique_ptr<BookMissedPickerViewModel> m_picker;
    QTimer m_refreshTimer;
    OwnedTasks m_tasks;
};
