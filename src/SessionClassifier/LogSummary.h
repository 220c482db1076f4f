/*
 * Holds the wording of the log in one place, partly as fixed texts and partly as methods for
 * summaries with a variable part. The fixed running, failed and stopped texts are also what the
 * methods taking a trigger return, so rewording one changes both ways of getting it. Everything is
 * static and the texts are constant, so no object is needed and nothing changes after start-up.
 */
#pragma once

#include "SessionClassifier/SyncTrigger.h"

#include <QString>

// The one-line summaries of activity-log entries.
class LogSummary
{
public:
    // The class only groups static members, so creating an object is ruled out.
    LogSummary() = delete;

    // Inline lets the header hold the definition while the program has one shared copy. The dash
    // and the ellipsis are single non-ASCII characters, so code that compares or searches this
    // text must use the same ones.
    static inline const QString syncNowRunning = QStringLiteral("Sync Now — Running…");
    static inline const QString syncNowFailed = QStringLiteral("Sync Now — Failed");
    static inline const QString syncNowStopped = QStringLiteral("Sync Now — Stopped");
    // None of the methods taking a trigger returns this text; it has to be named directly.
    static inline const QString syncNowDUPRError = QStringLiteral("Sync Now — DUPR error");
    static inline const QString launchSyncNowRunning = QStringLiteral("Launch Sync Now — Running…");
    static inline const QString launchSyncNowFailed = QStringLiteral("Launch Sync Now — Failed");
    static inline const QString launchSyncNowStopped = QStringLiteral("Launch Sync Now — Stopped");
    // The three running texts differ only in the family name before the dash, which must stay the
    // same as the name the completion methods pass on, or one sync would appear under two names.
    static inline const QString backgroundSyncRunning =
        QStringLiteral("Background Sync — Running…");
    static inline const QString backgroundSyncFailed = QStringLiteral("Background Sync — Failed");
    static inline const QString backgroundSyncStopped = QStringLiteral("Background Sync — Stopped");
    static inline const QString homeClubNotSet =
        QStringLiteral("Home Club not set — could not auto-detect from Velocour");
    static inline const QString bookNowBooked = QStringLiteral("Book Now — Booked");
    static inline const QString bookNowBookedPrevious =
        QStringLiteral("Book Now — Booked Previous");
    static inline const QString bookNowBookedNext = QStringLiteral("Book Now — Booked Next");
    static inline const QString bookNowIssues = QStringLiteral("Book Now — Issues");
    static inline const QString bookNowNothingToBook = QStringLiteral("Book Now — Nothing to book");
    static inline const QString bookNowCancelled = QStringLiteral("Book Now — Cancelled");
    static inline const QString bookNowFailed = QStringLiteral("Book Now — Failed");
    // Only the outcomes without a number are fixed here; the booked outcome carries a count and
    // comes from `bookMissedBooked`.
    static inline const QString bookMissedIssues = QStringLiteral("Book Missed — Issues");
    static inline const QString bookMissedFailed = QStringLiteral("Book Missed — Failed");
    // A separate text for an empty run, as `deleteCalendarEventsCleared` would word a count of
    // zero as "0 Cleared".
    static inline const QString deleteCalendarEventsNothingToDelete =
        QStringLiteral("Delete Calendar Events — Nothing to delete");
    static inline const QString deleteCalendarEventsFailed =
        QStringLiteral("Delete Calendar Events — Failed");
    static inline const QString calendarAccountMoveFailed =
        QStringLiteral("Calendar Account — Move failed");
    // The same split applies here: `clearRemindersCleared` words the runs that have a count.
    static inline const QString clearRemindersNothingToDelete =
        QStringLiteral("Clear Reminders — Nothing to delete");
    static inline const QString clearRemindersFailed = QStringLiteral("Clear Reminders — Failed");
    static inline const QString updateCheckFailed = QStringLiteral("Update Check — Failed");
    static inline const QString appUpdated = QStringLiteral("App Updated");
    static inline const QString titleFormatChanged =
        QStringLiteral("Settings Changed: Title Format");
    static inline const QString unresolvedClubIds =
        QStringLiteral("Unrecognized club id(s) in saved settings");
    static inline const QString settingsImported = QStringLiteral("Settings Imported");
    static inline const QString settingsExported = QStringLiteral("Settings Exported");
    static inline const QString settingsRestored = QStringLiteral("Settings Restored to Defaults");

    static QString syncNow(bool hasWarnings);
    static QString launchSyncNow(bool hasWarnings);
    static QString backgroundSync(bool hasWarnings);
    static QString syncRunning(SyncTrigger trigger);
    // The only one of the four trigger methods with a flag, because warnings are mentioned only on
    // completion.
    static QString syncComplete(SyncTrigger trigger, bool hasWarnings);
    static QString syncFailed(SyncTrigger trigger);
    static QString syncStopped(SyncTrigger trigger);
    static QString bookMissedBooked(int count);
    static QString deleteCalendarEventsCleared(int count);
    // `to` is placed at the end of the text unchanged, as in `calendarAccountChanged`.
    static QString calendarAccountMoved(int count, const QString &to);
    static QString calendarAccountChanged(const QString &to);
    static QString clearRemindersCleared(int count);
    static QString otherClubRemoved(const QString &club);
    static QString otherClubRemovalFailed(const QString &club);

private:
    // Takes the family name without a dash, since the separator is added inside.
    static QString complete(const QString &family, bool hasWarnings);
};
