/*
 * Clears the reminders through the sync service and turns the outcome into one log entry and a
 * one-line result. startClearing hands the coroutine to the task owner together with a shared
 * pointer to the model. clearAllReminders raises the clearing flag, drops the previous result,
 * awaits the service and then goes through either recordSuccess or recordFailure. Both setters
 * signal only on a real change.
 */
#include "ViewModels/Reminders/RemindersSettingsViewModel.h"

#include "Platform/CancellationToken.h"
#include "Platform/Clock.h"
#include "Platform/KeepingAlive.h"
#include "Platform/LocalizedError.h"
#include "Platform/OwnedTasks.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "SessionClassifier/LogSummary.h"
#include "Stores/LogEntry.h"
#include "Stores/LogStore.h"

namespace {

QString countText(int count)
{
    return QString::number(count) + QStringLiteral(" reminder(s)");
}

} // namespace

RemindersSettingsViewModel::RemindersSettingsViewModel(ReminderSyncService &reminderSyncService,
                                                       LogStore &logStore, const Clock &clock,
                                                       OwnedTasks &tasks, QObject *parent)
    : QObject(parent)
    , m_reminderSyncService(reminderSyncService)
    , m_logStore(logStore)
    , m_clock(clock)
    , m_tasks(tasks)
{}

QCoro::Task<> RemindersSettingsViewModel::clearAllReminders(bool includeCompleted)
{
    // The flag goes up and the old result goes away before the first suspension, so the page never
    // shows an earlier outcome beside a running clearing.
    setClearing(true);
    setClearResult(std::nullopt);
    std::optional<int> count;
    QString failure;
    try {
        count = co_await m_reminderSyncService.clearAllPickleballReminders(includeCompleted);
    } catch (const CancellationError &) {
        // A cancellation is neither success nor failure: the flag is lowered, the exception goes
        // on to the task, and no log entry or result is written.
        setClearing(false);
        throw;
    } catch (const LocalizedError &error) {
        failure = error.description();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // Tests whether a count arrived, not its value, so 0 deleted reminders still counts as a
    // success.
    if (count)
        recordSuccess(*count, includeCompleted);
    else
        recordFailure(failure);
    // Lowered last, so a listener to isClearingChanged already finds the entry and the result in
    // place.
    setClearing(false);
}

void RemindersSettingsViewModel::startClearing(std::shared_ptr<RemindersSettingsViewModel> model,
                                               bool includeCompleted)
{
    model->m_tasks.start(keepingAlive(model, model->clearAllReminders(includeCompleted)),
                         QStringLiteral("Clearing reminders"));
}

void RemindersSettingsViewModel::recordSuccess(int count, bool includeCompleted)
{
    const QList<ReminderSnapshot> &snapshots = m_reminderSyncService.recentlyDeletedReminders();
    std::optional<LogUndoPayload> payload;
    // With no snapshots the entry gets no payload, since there would be nothing to put back.
    if (!snapshots.isEmpty()) {
        payload.emplace();
        payload->reminderSnapshots = snapshots;
    }
    m_logStore.setPendingReminderUndoCount(count);
    const QString scope =
        includeCompleted ? QStringLiteral("active + completed") : QStringLiteral("active");
    // The summary depends on the count: 3 gives the cleared text with the number, 0 the
    // nothing-to-delete text. The detail text names the count and scope in both cases.
    const QString summary = count > 0 ? LogSummary::clearRemindersCleared(count)
                                      : LogSummary::clearRemindersNothingToDelete;
    m_logStore.add(LogEntry::make(m_clock.now(), LogCategory::sync, summary,
                                  QStringLiteral("Removed ") + countText(count) +
                                      QStringLiteral(" (") + scope + QStringLiteral(")."),
                                  true, payload));
    setClearResult(QStringLiteral("Cleared ") + countText(count));
}

void RemindersSettingsViewModel::recordFailure(const QString &description)
{
    m_logStore.add(LogEntry::make(m_clock.now(), LogCategory::sync,
                                  LogSummary::clearRemindersFailed, description, false));
    setClearResult(QStringLiteral("Failed: ") + description);
}

void RemindersSettingsViewModel::setClearing(bool clearing)
{
    if (m_isClearing == clearing)
        return;
    m_isClearing = clearing;
    Q_EMIT isClearingChanged();
}

void RemindersSettingsViewModel::setClearResult(const std::optional<QString> &result)
{
    if (m_clearResult == result)
        return;
    m_clearResult = result;
    Q_EMIT clearResultChanged();
}
