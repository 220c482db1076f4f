/*
 * Declares a page widget that owns its page model and, if given one, a priorities model, while it
 * only borrows the stores and services it works with. Private build methods are split by section
 * and refresh methods by the kind of state they show, so one part can be brought up to date
 * without rebuilding the form. The widgets are kept as plain pointers and handed out through
 * getters, so callers can reach a control but cannot swap it for another.
 */
#pragma once

#include "ViewModels/Reminders/SessionPrioritiesViewModel.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class AppStore;
class BotConfigStore;
class BusyIndicator;
class Clock;
class ConfirmationPreferenceStore;
class DayScheduleRowView;
class DirtyCancelOverlay;
class EventStoreAccess;
class Findable;
class FormSection;
class LogStore;
class NumberStepperView;
class OwnedTasks;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class RadioRowsView;
class ReminderSyncService;
class SessionPrioritiesSection;
class RemindersPageModel;
class Sleeper;
class UserDefaults;
class WarningBannerView;
class WholeRowToggleStyle;

// The Reminders page: reminder options, booking limits, the weekly schedule, what Sync does with
// reminders, clearing them all and reminders access, in one scrolling form. Every control writes
// the live settings; the settings window saves when the page is left or the window closes.
class RemindersSettingsView : public QWidget
{
    Q_OBJECT
public:
    // Delay of the scroll to the access row when the window was opened for missing access.
    static constexpr int permissionsScrollDelayMs = 350;

    // Apart from the folder text, this holds only references, so it owns nothing: whatever they
    // refer to must outlive the page, which keeps its own Services in m_services. Reference
    // members also mean that the struct must be filled completely when it is created and cannot be
    // assigned to later.
    struct Services
    {
        ConfirmationPreferenceStore &confirmations;
        EventStoreAccess &access;
        Sleeper &sleeper;
        ReminderSyncService &reminderSync;
        LogStore &logStore;
        const Clock &clock;
        UserDefaults &defaults;
        OwnedTasks &tasks;
        QString calendarFolder;
    };

    // Without a priorities model the page has no Session Priorities and Player sections.
    RemindersSettingsView(AppStore &appState, BotConfigStore &botConfig, Services services,
                          std::unique_ptr<SessionPrioritiesViewModel> priorities = nullptr,
                          QWidget *parent = nullptr);
    // Must be defined where RemindersPageModel is a complete type: it is only forward-declared
    // here, and unique_ptr needs the full type to delete it.
    ~RemindersSettingsView() override;

    // Dereferences without a check, so it may be called only once the constructor has created the
    // model.
    RemindersPageModel &model() const { return *m_model; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // The list is a copy, but its pointers are the page's live widgets; changing the list does not
    // change the page.
    QList<FormSection *> sections() const { return m_sections; }
    // Where the Session Priorities and Player sections go, between the weekly schedule and
    // Behavior; empty until they are built.
    QWidget *prioritiesSlot() const { return m_prioritiesSlot; }
    // Null on a page without a priorities model, so check it before use.
    SessionPrioritiesSection *priorities() const { return m_priorities; }
    // Ownership stays with the page; the pointer is null when the constructor got no model and
    // must not be kept longer than the page.
    SessionPrioritiesViewModel *prioritiesViewModel() const { return m_prioritiesModel.get(); }

    RadioRowsView *lookAheadRadios() const { return m_lookAheadRadios; }
    QWidget *lookAheadWarning() const { return m_lookAheadWarning; }
    QComboBox *offsetMenu() const { return m_offsetMenu; }
    QLabel *timingCaption() const { return m_timingCaption; }
    NumberStepperView *maxBookings() const { return m_maxBookings; }
    QList<DayScheduleRowView *> dayRows() const { return m_dayRows; }
    RadioRowsView *bookedRadios() const { return m_bookedRadios; }
    RadioRowsView *conflictRadios() const { return m_conflictRadios; }
    WholeRowToggleStyle *includeCompleted() const { return m_includeCompleted; }
    BusyIndicator *clearSpinner() const { return m_clearSpinner; }
    QPushButton *clearButton() const { return m_clearButton; }
    QLabel *clearResult() const { return m_clearResult; }
    QLabel *clearCaption() const { return m_clearCaption; }
    QWidget *permissionsAnchor() const { return m_permissionsAnchor; }
    WarningBannerView *accessWarning() const { return m_accessWarning; }
    QLabel *accessDetail() const { return m_accessDetail; }
    QLabel *accessSymbol() const { return m_accessSymbol; }
    QPushButton *accessButton() const { return m_accessButton; }
    QFrame *accessRing() const { return m_accessRing; }
    DirtyCancelOverlay *cancelOverlay() const { return m_cancel; }

protected:
    // Qt sends this at each showing, not just the first, so work meant to happen once needs a flag
    // that outlasts the event.
    void showEvent(QShowEvent *event) override;

private:
    FormSection *addSection(const QString &title);
    QLabel *caption(const QString &text, QWidget *parent);
    void findable(QWidget &block, const QString &id, const QStringList &texts);
    QString placeId(int line) const;

    void buildLookAhead();
    void buildTiming();
    void buildBookingLimits();
    void buildWeeklySchedule();
    void buildPrioritiesSlot();
    void buildBehavior();
    void buildManageReminders();
    void buildPermissions();
    void buildCancel();
    void connectModel();

    void refreshOptions();
    void refreshDays();
    void refreshClearing();
    void refreshAccess();
    void refreshDirty();
    void confirmClearReminders();
    void runAccessButton();
    void scrollToPermissionsIfNeeded();
    void placeSpinner();

    AppStore &m_appState;
    BotConfigStore &m_botConfig;
    Services m_services;
    // Both models are destroyed before the QWidget base deletes the child widgets, so a child's
    // destructor must not reach for either of them.
    std::unique_ptr<RemindersPageModel> m_model;
    std::unique_ptr<SessionPrioritiesViewModel> m_prioritiesModel;
    bool m_hasAppeared = false;

    // Null defaults let a getter called before its widget is built return null instead of a stray
    // pointer.
    QScrollArea *m_scroll = nullptr;
    // Has no default, unlike the other widget pointers, so it must be assigned before anything
    // reads it.
    QVBoxLayout *m_form;
    QList<FormSection *> m_sections;
    QWidget *m_prioritiesSlot = nullptr;
    SessionPrioritiesSection *m_priorities = nullptr;
    RadioRowsView *m_lookAheadRadios = nullptr;
    QWidget *m_lookAheadWarning = nullptr;
    QComboBox *m_offsetMenu = nullptr;
    QLabel *m_timingCaption = nullptr;
    Findable *m_timingFind = nullptr;
    NumberStepperView *m_maxBookings = nullptr;
    QList<DayScheduleRowView *> m_dayRows;
    RadioRowsView *m_bookedRadios = nullptr;
    RadioRowsView *m_conflictRadios = nullptr;
    WholeRowToggleStyle *m_includeCompleted = nullptr;
    QPushButton *m_clearButton = nullptr;
    BusyIndicator *m_clearSpinner = nullptr;
    QLabel *m_clearResult = nullptr;
    QLabel *m_clearCaption = nullptr;
    QWidget *m_permissionsAnchor = nullptr;
    WarningBannerView *m_accessWarning = nullptr;
    QLabel *m_accessSymbol = nullptr;
    QLabel *m_accessDetail = nullptr;
    QPushButton *m_accessButton = nullptr;
    QFrame *m_accessRing = nullptr;
    DirtyCancelOverlay *m_cancel = nullptr;
};
