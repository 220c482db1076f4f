#pragma once

#include "Platform/EventStore/CalendarEventService.h"
#include "Platform/EventStore/EventStoreAccess.h"
#include "Platform/EventStore/ReminderEventService.h"

#include <QString>

#include <memory>

// Calendars and reminders as iCalendar files in the vdir layout that khal, todoman and vdirsyncer
// use: <root>/<account>/<calendar>/<uid>.ics. Every operation first re-checks the files by size and
// modification time, so edits by other programs show up; the files of a folder in which the kernel
// saw nothing happen since its last check are taken as they were. Changes are staged in this object
// until commit(), which writes them in two phases behind a journal; a commit that a kill
// interrupted is finished when the store is next used.
class EventStore final : public CalendarEventService, public ReminderEventService
{
public:
    static inline const QString localSourceIdentifier = QStringLiteral("local");
    static inline const QString localSourceTitle = QStringLiteral("On This Computer");

    EventStore(QString rootPath, EventStoreAccess &access);
    ~EventStore() override;
    EventStore(const EventStore &) = delete;
    EventStore &operator=(const EventStore &) = delete;

    // $XDG_DATA_HOME/Ondrel/Calendars
    static QString defaultRootPath();
    const QString &rootPath() const;

    bool hasCalendarAccess() const override;
    bool hasReminderAccess() const override;

    QList<StoreCalendar> calendars(EntityType type) override;
    std::optional<StoreCalendar> calendar(const QString &identifier) override;
    void saveCalendar(StoreCalendar &calendar, bool commit) override;
    // Only a calendar that holds no item file any more can go.
    void removeCalendar(const StoreCalendar &calendar, bool commit) override;
    // There is no desktop-wide default calendar: always none.
    std::optional<StoreCalendar> defaultCalendarForNewEvents() override;
    QList<CalendarAccount> eventAccounts() override;
    std::optional<QString> accountId(const StoreCalendar &calendar) override;
    StoreCalendar makeCalendar(const std::optional<QString> &accountId) override;
    // "On This Computer" first, even before its folder exists, then the other folders by name.
    QList<StoreSource> sources() override;

    EventPredicate
    predicateForEvents(const QDateTime &start, const QDateTime &end,
                       const std::optional<QList<StoreCalendar>> &calendars) const override;
    QList<StoreEvent> events(const EventPredicate &predicate) override;
    std::optional<StoreCalendarItem> calendarItem(const QString &identifier) override;
    StoreEvent makeEvent() const override;
    void save(StoreEvent &event, Span span) override;
    void remove(const StoreEvent &event, Span span) override;
    void save(StoreEvent &event, Span span, bool commit) override;
    void remove(const StoreEvent &event, Span span, bool commit) override;

    ReminderPredicate
    predicateForReminders(const std::optional<QList<StoreCalendar>> &calendars) const override;
    ReminderPredicate predicateForIncompleteReminders(
        const std::optional<QDateTime> &start, const std::optional<QDateTime> &end,
        const std::optional<QList<StoreCalendar>> &calendars) const override;
    ReminderPredicate predicateForCompletedReminders(
        const std::optional<QDateTime> &start, const std::optional<QDateTime> &end,
        const std::optional<QList<StoreCalendar>> &calendars) const override;
    QCoro::Task<QList<StoreReminder>> fetchReminders(ReminderPredicate predicate) override;
    QList<StoreReminder> reminders(const ReminderPredicate &predicate);
    // Re-checks only the reminder's own file; a change to it, or an identifier the index does
    // not hold, takes a whole re-check.
    QCoro::Task<std::optional<StoreReminder>> fetchReminder(QString identifier) override;
    std::optional<StoreReminder> reminder(const QString &identifier);
    StoreReminder makeReminder() const override;
    StoreCalendar makeReminderList() override;
    void save(StoreReminder &reminder, bool commit) override;
    void remove(const StoreReminder &reminder, bool commit) override;

    // A file changed by another program since it was read fails the whole commit, with nothing
    // written; a failed commit drops the stage.
    void commit() override;
    // The files are written on a worker thread; until they are, the store answers as before the
    // commit, and a commit() in the meantime waits for this one first.
    QCoro::Task<> commitInBackground() override;
    void reset() override;
    quint64 changeCount() override;
    // A lock file beside the journal keeps other copies of the program out.
    void beginUpdate() override;
    void endUpdate() override;
    // The first look at the folder reads and parses every item file: this does it on a worker
    // thread, then takes what it read into the index where the files have not changed since, in
    // a turn of the event loop of its own.
    QCoro::Task<> readAhead() override;

private:
    class Index;

    std::unique_ptr<Index> m_index;
    EventStoreAccess &m_access;
};
