#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class Clock;
class LogStore;
class OwnedTasks;
class ReminderSyncService;

// The Reminders page's clearing of every program reminder: one activity entry that can undo it,
// the pending undo count and a one-line result. Main thread only.
class RemindersSettingsViewModel final : public QObject
{
    Q_OBJECT
public:
    // `tasks` owns the started clearings; it outlives every page that starts one.
    RemindersSettingsViewModel(ReminderSyncService &reminderSyncService, LogStore &logStore,
                               const Clock &clock, OwnedTasks &tasks, QObject *parent = nullptr);

    bool isClearing() const { return m_isClearing; }
    const std::optional<QString> &clearResult() const { return m_clearResult; }

    // Never throws; the outcome is in the published values and the activity log.
    QCoro::Task<> clearAllReminders(bool includeCompleted);

    // Runs the clearing as an owned task that keeps the view model alive until it ends, so a page
    // that closes meanwhile still gets its entry written.
    static void startClearing(std::shared_ptr<RemindersSettingsViewModel> model,
                              bool includeCompleted);

Q_SIGNALS:
    void isClearingChanged();
    void clearResultChanged();

private:
    void setClearing(bool clearing);
    void setClearResult(const std::optional<QString> &result);
    void recordSuccess(int count, bool includeCompleted);
    void recordFailure(const QString &description);

    ReminderSyncService &m_reminderSyncService;
    LogStore &m_logStore;
    const Clock &m_clock;
    OwnedTasks &m_tasks;
    bool m_isClearing = false;
    std::optional<QString> m_clearResult;
};
