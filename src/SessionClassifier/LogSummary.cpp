/*
 * Builds the summary texts that depend on a trigger, a count, a name or a warning flag. The
 * methods taking a trigger pick the wording of the matching kind of sync: running, failed and
 * stopped come from the fixed texts in the class, while completion goes through the method of that
 * kind and ends in one shared helper. No method keeps or changes any state.
 */
#include "SessionClassifier/LogSummary.h"

QString LogSummary::syncNow(bool hasWarnings)
{
    return complete(QStringLiteral("Sync Now"), hasWarnings);
}

QString LogSummary::launchSyncNow(bool hasWarnings)
{
    return complete(QStringLiteral("Launch Sync Now"), hasWarnings);
}

QString LogSummary::backgroundSync(bool hasWarnings)
{
    return complete(QStringLiteral("Background Sync"), hasWarnings);
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new trigger here and in the sibling methods.
QString LogSummary::syncRunning(SyncTrigger trigger)
{
    switch (trigger) {
    case SyncTrigger::syncNow:
        return syncNowRunning;
    case SyncTrigger::launch:
        return launchSyncNowRunning;
    case SyncTrigger::background:
        return backgroundSyncRunning;
    }
    // Only a value outside the listed triggers gets here, and it yields a null string.
    return {};
}

// Completion has no fixed text because the warning flag changes its ending.
QString LogSummary::syncComplete(SyncTrigger trigger, bool hasWarnings)
{
    switch (trigger) {
    case SyncTrigger::syncNow:
        return syncNow(hasWarnings);
    case SyncTrigger::launch:
        return launchSyncNow(hasWarnings);
    case SyncTrigger::background:
        return backgroundSync(hasWarnings);
    }
    return {};
}

QString LogSummary::syncFailed(SyncTrigger trigger)
{
    switch (trigger) {
    case SyncTrigger::syncNow:
        return syncNowFailed;
    case SyncTrigger::launch:
        return launchSyncNowFailed;
    case SyncTrigger::background:
        return backgroundSyncFailed;
    }
    return {};
}

QString LogSummary::syncStopped(SyncTrigger trigger)
{
    switch (trigger) {
    case SyncTrigger::syncNow:
        return syncNowStopped;
    case SyncTrigger::launch:
        return launchSyncNowStopped;
    case SyncTrigger::background:
        return backgroundSyncStopped;
    }
    return {};
}

// The count is inserted as it is, with no special wording for zero or one: 3 gives "Book Missed —
// 3 Booked".
QString LogSummary::bookMissedBooked(int count)
{
    return QStringLiteral("Book Missed — ") + QString::number(count) + QStringLiteral(" Booked");
}

QString LogSummary::deleteCalendarEventsCleared(int count)
{
    return QStringLiteral("Delete Calendar Events — ") + QString::number(count) +
           QStringLiteral(" Cleared");
}

QString LogSummary::calendarAccountMoved(int count, const QString &to)
{
    return QStringLiteral("Calendar Account — ") + QString::number(count) +
           QStringLiteral(" Moved to ") + to;
}

QString LogSummary::calendarAccountChanged(const QString &to)
{
    return QStringLiteral("Calendar Account — Changed to ") + to;
}

QString LogSummary::clearRemindersCleared(int count)
{
    return QStringLiteral("Clear Reminders — ") + QString::number(count) +
           QStringLiteral(" Cleared");
}

QString LogSummary::otherClubRemoved(const QString &club)
{
    return QStringLiteral("Other Club Removed: ") + club;
}

// Repeats the wording of the successful removal and marks the failure only at the end, so a test
// on the beginning of the text cannot tell the two apart.
QString LogSummary::otherClubRemovalFailed(const QString &club)
{
    return QStringLiteral("Other Club Removed: ") + club + QStringLiteral(" — Failed");
}

// With "Sync Now" and warnings the result is "Sync Now — Complete (warnings)"; without them it
// stops after "Complete".
QString LogSummary::complete(const QString &family, bool hasWarnings)
{
    return family + QStringLiteral(" — Complete") +
           (hasWarnings ? QStringLiteral(" (warnings)") : QString());
}
