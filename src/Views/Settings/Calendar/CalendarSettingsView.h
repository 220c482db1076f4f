/*
 * Declares a settings page whose state falls into two parts: widgets and a token that belong to
 * the page, and a shared model that unfinished work can go on holding. Private methods build the
 * sections into a column layout they are handed. Outside services arrive as one bundle that the
 * page does not own, and its two dialogs are held through guarded pointers because they can be
 * deleted before the page is.
 */
#pragma once

#include "Platform/CancellationToken.h"
#include "Platform/EventStore/AuthorizationStatus.h"
#include "Platform/OwnedTasks.h"
#include "Views/Settings/Calendar/DeleteCalendarEventsConfirmView.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class AppStore;
class BotConfigStore;
class CalendarSettingsViewModel;
class CalendarSyncService;
class Clock;
class ConfirmationPreferenceStore;
class EventStoreAccess;
class Findable;
class LogStore;
class QAbstractButton;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class Sleeper;
class UserDefaults;
class WholeRowToggleStyle;

// The Calendar page: what the program does with the calendar folder, calendar access, the
// account that holds the program's calendars, the remove-past switch and deleting the program's
// events. Moves, deletions and account loads run to their end after the page closes; the page's
// delayed scroll and access polling stop with it.
class CalendarSettingsView : public QWidget
{
    Q_OBJECT
public:
    // The reference members rule out assignment, so a set of services is fixed once built. Copying
    // the struct copies only the references, and the objects behind them have to outlive the page.
    struct Services
    {
        CalendarSyncService &calendarSyncService;
        LogStore &logStore;
        const Clock &clock;
        Sleeper &sleeper;
        EventStoreAccess &access;
        // The calendar folder, shown by "Open Calendar Folder".
        QString rootPath;
        ConfirmationPreferenceStore &preferences;
        // The preference store's own defaults.
        UserDefaults &defaults;
        std::function<void(const QString &folder)> openFolder;
    };

    // With the interval below, 20 checks spaced 500 ms apart cover about 10 seconds.
    static constexpr int pollChecks = 20;
    static constexpr std::chrono::milliseconds pollInterval{500};
    static constexpr std::chrono::milliseconds scrollDelay{350};

    CalendarSettingsView(AppStore &appState, BotConfigStore &botConfig, Services services,
                         QWidget *parent = nullptr);
    ~CalendarSettingsView() override;

    const CalendarSettingsViewModel &model() const { return *m_model; }
    AuthorizationStatus calendarStatus() const { return m_calendarStatus; }
    QScrollArea *scrollArea() const { return m_scrollArea; }
    QWidget *permissionsAnchor() const { return m_anchor; }
    QWidget *warningLine() const { return m_warning; }
    QLabel *statusText() const { return m_statusText; }
    QPushButton *accessButton() const { return m_accessButton; }
    bool accessButtonOutlined() const;
    QComboBox *accountPicker() const { return m_picker; }
    QWidget *movingLine() const { return m_moving; }
    QLabel *moveResultLabel() const { return m_moveResult; }
    WholeRowToggleStyle *removePastSwitch() const { return m_removePast; }
    QPushButton *deleteButton() const { return m_deleteButton; }
    QLabel *clearResultLabel() const { return m_clearResult; }
    // Null once the alert has been deleted, so test it before use. Turning the QPointer into a raw
    // pointer needs the complete class, which is why the QMessageBox header is included rather
    // than the class declared ahead.
    QMessageBox *moveAlert() const { return m_moveAlert; }
    DeleteCalendarEventsConfirmView *deleteSheet() const { return m_deleteSheet; }
    // The folder "Open Calendar Folder" shows: the calendar folder or its nearest existing parent.
    static QString existingFolder(const QString &path);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildHowItWorks(QVBoxLayout &column);
    void buildPermissions(QVBoxLayout &column);
    void buildOptions(QVBoxLayout &column);
    void buildDangerZone(QVBoxLayout &column);

    void refreshStatus();
    // Sets the status; true when it just turned into full access.
    bool readStatus();
    void showStatus();
    void scrollToPermissionsIfNeeded();
    void requestAccess();
    void accessButtonPressed();
    // Static, with the page passed as a QPointer, because a coroutine can resume after the page is
    // destroyed. The guarded pointer reads null by then and has to be tested again after every
    // suspension. The sleeper is a plain pointer and must outlive the wait.
    static QCoro::Task<> pollUntilAccessGranted(QPointer<CalendarSettingsView> page,
                                                Sleeper *sleeper, CancellationToken token);
    void startLoadingAccounts();

    void fillPicker();
    void selectCurrentAccount();
    void accountPicked(int index);
    void showPendingMove();
    void moveAlertFinished(QAbstractButton *moveButton);
    void cancelPendingMove();
    void showMoveState();

    void deletePressed();
    void startClearing(bool includePast);
    void showClearState();

    void start(QCoro::Task<> task, QString what);

    AppStore &m_appState;
    // Guarded, unlike the app store reference above: it turns null when the store is destroyed, so
    // late code has to test it first.
    QPointer<BotConfigStore> m_botConfig;
    Services m_services;
    // Shared so that a task can keep its own reference and finish after the page is gone; the last
    // holder frees the model.
    std::shared_ptr<CalendarSettingsViewModel> m_model;
    // Declared after the services and the model, so it is destroyed before them: members go in
    // reverse order.
    OwnedTasks m_tasks;
    CancellationToken m_pageToken;
    AuthorizationStatus m_calendarStatus;
    bool m_shown = false;

    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_anchor = nullptr;
    QWidget *m_warning = nullptr;
    QLabel *m_statusIcon = nullptr;
    QLabel *m_statusText = nullptr;
    QPushButton *m_accessButton = nullptr;
    QComboBox *m_picker = nullptr;
    QWidget *m_moving = nullptr;
    QLabel *m_moveResult = nullptr;
    Findable *m_accountFind = nullptr;
    WholeRowToggleStyle *m_removePast = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QWidget *m_clearingSpinner = nullptr;
    QLabel *m_clearResult = nullptr;
    QPointer<QMessageBox> m_moveAlert;
    QPointer<DeleteCalendarEventsConfirmView> m_deleteSheet;
};
