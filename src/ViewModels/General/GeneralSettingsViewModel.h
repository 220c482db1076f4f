#pragma once

#include <QCoroTask>
#include <QStringList>

#include <memory>

class Clock;
class LogStore;
class OwnedTasks;
class ReminderSyncService;

// Deletes the program's reminders of clubs taken out of the other clubs and records each deletion
// as an undoable Settings entry, or a failed one. A removal started from the page keeps this model
// alive until it ends, so its entries are written even when the page has closed.
class GeneralSettingsViewModel : public std::enable_shared_from_this<GeneralSettingsViewModel>
{
public:
    // `tasks` owns the started removals; it outlives every page that starts one.
    GeneralSettingsViewModel(ReminderSyncService &reminderSyncService, LogStore &logStore,
                             const Clock &clock, OwnedTasks &tasks);

    // One club after another; each failure becomes an entry, so this never throws but on
    // cancellation.
    QCoro::Task<> handleOtherClubsRemoved(QStringList names);
    void startRemoval(QStringList names);

private:
    QCoro::Task<> removeClub(QString name);

    ReminderSyncService &m_reminderSyncService;
    LogStore &m_logStore;
    const Clock &m_clock;
    OwnedTasks &m_tasks;
};
