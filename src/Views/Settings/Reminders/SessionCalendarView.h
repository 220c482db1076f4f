#pragma once

#include "Models/Session.h"
#include "Models/SessionCatalog.h"
#include "Models/SessionTypeInfo.h"
#include "Platform/CancellationToken.h"
#include "Platform/OwnedTasks.h"
#include "ViewModels/Reminders/CalendarSessions.h"

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class BotConfigStore;
class PriorityItem;
class QLabel;
class QToolButton;
class QVBoxLayout;
class QGridLayout;
class QPushButton;
class SessionDayButton;
class SessionDetailView;
class SessionPrioritiesViewModel;
class CalendarSessionRow;
class UserDefaults;

// The dates sheet of one priority key: a month calendar whose days carry a dot per kind of
// session, the selected day's sessions and each session's details. It looks up live open spots
// while open; closing it cancels that look-up. Days and months are the club's.
class SessionCalendarView : public QDialog
{
    Q_OBJECT
public:
    static constexpr int sheetWidth = 460;
    static constexpr int sheetHeight = 600;
    static inline const QString checkingText = QStringLiteral("Checking open spots…");
    static inline const QString dayListHint =
        QStringLiteral("Pick a day with dots to see its sessions.");

    // `catalog` is the club's loaded catalog, if any; a reload of that club by `priorities`
    // while the sheet is open replaces it.
    SessionCalendarView(const PriorityItem &item, std::optional<QString> clubName,
                        std::optional<SessionCatalog> catalog,
                        SessionPrioritiesViewModel &priorities, BotConfigStore &config,
                        UserDefaults &defaults, QWidget *parent = nullptr);
    ~SessionCalendarView() override;

    void done(int result) override;

    const QDateTime &month() const { return m_month; }
    const std::optional<QDateTime> &selectedDay() const { return m_selectedDay; }
    const std::optional<QString> &detailSessionId() const { return m_detailSessionId; }

    QLabel *titleLabel() const { return m_title; }
    QLabel *summaryLabel() const { return m_summary; }
    QWidget *checkingRow() const { return m_checking; }
    // Null unless the key has two or more chip labels.
    QWidget *chipsRow() const { return m_chips; }
    QToolButton *previousMonthButton() const { return m_previous; }
    QToolButton *nextMonthButton() const { return m_next; }
    QLabel *monthTitle() const { return m_monthTitle; }
    QPushButton *doneButton() const { return m_done; }
    QList<QLabel *> weekdayLabels() const;
    // The month grid: null for the blanks before the 1st.
    QList<SessionDayButton *> dayCells() const { return m_days; }
    // The day list: its heading (null while the hint shows), hint (null while rows show) and rows.
    QLabel *dayHeading() const { return m_dayHeading; }
    QLabel *dayHint() const { return m_dayHint; }
    QList<CalendarSessionRow *> sessionRows() const { return m_rows; }
    // The open detail pop-over, or null.
    SessionDetailView *detailView() const;

    void shiftMonth(int delta);
    void selectDay(const QDateTime &day);
    void openDetail(const Session &session);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString zoneId() const;
    QDateTime now() const;
    QList<Session> keySessions() const;
    CalendarSessions data() const;
    bool isCheckingAvailability() const;

    void appear();
    void adoptReloadedCatalog();
    void render();
    void renderHeader(const CalendarSessions &data);
    void renderChips(const CalendarSessions &data);
    void renderMonthBar(const CalendarSessions &data);
    void renderGrid(const CalendarSessions &data);
    void renderDayList(const CalendarSessions &data);
    void markSelectedDay();
    void presentDetail(const CalendarSessionRow &row);
    void closeDetail();

    static QCoro::Task<> lookUp(QPointer<SessionPrioritiesViewModel> priorities,
                                QList<Session> sessions, BotConfigStore *config, QDateTime now,
                                CancellationToken sheet);

    QString m_key;
    SessionTypeInfo m_info;
    std::optional<QString> m_clubName;
    std::optional<SessionCatalog> m_catalog;
    QPointer<SessionPrioritiesViewModel> m_priorities;
    BotConfigStore &m_config;
    UserDefaults &m_defaults;

    QDateTime m_month;
    std::optional<QDateTime> m_selectedDay;
    std::optional<QString> m_detailSessionId;
    QPointer<SessionDetailView> m_detail;
    CancellationToken m_lookUp;
    OwnedTasks m_tasks;

    QVBoxLayout *m_column;
    QLabel *m_title;
    QLabel *m_summary;
    QWidget *m_checking;
    QWidget *m_chips = nullptr;
    QToolButton *m_previous;
    QToolButton *m_next;
    QLabel *m_monthTitle;
    QPushButton *m_done;
    QWidget *m_grid;
    QGridLayout *m_gridLayout;
    QList<QLabel *> m_weekdays;
    QList<SessionDayButton *> m_days;
    QWidget *m_dayList;
    QVBoxLayout *m_dayListLayout;
    QLabel *m_dayHeading = nullptr;
    QLabel *m_dayHint = nullptr;
    QList<CalendarSessionRow *> m_rows;
};
