/*
 * Deletes the reminders of removed clubs in a background task and logs the result for each club.
 * startRemoval() hands the work to the task owner, handleOtherClubsRemoved() goes through the
 * names, and removeClub() does one deletion and writes its entry.
 */
#include "ViewModels/General/GeneralSettingsViewModel.h"

#include "Platform/Clock.h"
#include "Platform/KeepingAlive.h"
#include "Platform/LocalizedError.h"
#include "Platform/OwnedTasks.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "Services/Network/Cancellation.h"
#include "SessionClassifier/LogSummary.h"
#include "Stores/LogEntry.h"
#include "Stores/LogStore.h"

#include <exception>

namespace {

QString describe(const std::exception &error)
{
    // A LocalizedError brings its own description; other exceptions fall back to what(), read as
    // UTF-8.
    if (const auto *localized = dynamic_cast<const LocalizedError *>(&error))
        return localized->description();
    return QString::fromUtf8(error.what());
}

} // namespace

GeneralSettingsViewModel::GeneralSettingsViewModel(ReminderSyncService &reminderSyncService,
                                                   LogStore &logStore, const Clock &clock,
                                                   OwnedTasks &tasks)
    : m_reminderSyncService(reminderSyncService)
    , m_logStore(logStore)
    , m_clock(clock)
    , m_tasks(tasks)
{}

// The list is taken by value because the coroutine outlives the call that started it; a reference
// could dangle after the first wait.
QCoro::Task<> GeneralSettingsViewModel::handleOtherClubsRemoved(QStringList names)
{
    for (const QString &name : names)
        co_await removeClub(name);
}

QCoro::Task<> GeneralSettingsViewModel::removeClub(QString name)
{
    ReminderSyncService::DeletedReminders deleted;
    try {
        deleted = co_await m_reminderSyncService.deleteAllReminders(name);
    } catch (const std::exception &error) {
        // Cancellation is passed on, which also ends the loop over the remaining clubs and leaves
        // no failure entry.
        if (Cancellation::isCancellation(std::current_exception()))
            throw;
        m_logStore.add(LogEntry::make(m_clock.now(), LogCategory::settings,
                                      LogSummary::otherClubRemovalFailed(name), describe(error),
                                      false));
        // Returning normally lets the loop go on with the next club.
        co_return;
    }
    // A club without reminders gets no entry, as there would be nothing to undo.
    if (deleted.count == 0)
        co_return;
    // The snapshots this deletion handed back; the service's "recently deleted" list may
    // already belong to a later operation.
    LogUndoPayload payload;
    payload.reminderSnapshots = deleted.snapshots;
    m_logStore.add(LogEntry::make(m_clock.now(), LogCategory::settings,
                                  LogSummary::otherClubRemoved(name),
                                  QStringLiteral("Removed ") + QString::number(deleted.count) +
                                      QStringLiteral(" reminder(s) for ") + name +
                                      QStringLiteral(" (no longer tracked as an Other Club)."),
                                  true, payload));
}

void GeneralSettingsViewModel::startRemoval(QStringList names)
{
    // shared_from_this() throws if no shared_ptr owns this model.
    m_tasks.start(keepingAlive(shared_from_this(), handleOtherClubsRemoved(std::move(names))),
                  QStringLiteral("Other club removal"));
}
