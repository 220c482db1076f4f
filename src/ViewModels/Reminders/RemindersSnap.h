#pragma once

#include "Models/DayScheduleEntry.h"
#include "SessionClassifier/BookedReminderAction.h"
#include "SessionClassifier/ConflictReminderAction.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

class BotConfigStore;

// The eleven settings the Reminders page can put back with Cancel. Priority lists are kept as
// plain (key, enabled) pairs: the live rows are shared objects whose flag is flipped in place.
struct RemindersSnap
{
    struct PriorityPair
    {
        QString key;
        bool enabled = true;

        bool operator==(const PriorityPair &) const = default;
    };
    using PriorityPairs = QList<PriorityPair>;

    int lookAheadDays = 14;
    int offsetMinutes = 1;
    BookedReminderAction bookedReminderAction = BookedReminderAction::markComplete;
    ConflictReminderAction conflictReminderAction = ConflictReminderAction::deleteReminder;
    bool isWoman = false;
    int maxBookingsPerWeek = 20;
    QMap<QString, DayScheduleEntry> weekdaySchedule = DayScheduleEntry::defaultWeekdaySchedule();
    PriorityPairs priorityOrder;
    bool autoResolveConflicts = false;
    QSet<int> otherClubUseSeparate;
    QMap<int, PriorityPairs> otherClubPriorityOrder;

    static RemindersSnap capture(const BotConfigStore &config);
    // Whether any of the eleven settings differs, compared exactly.
    bool differsFrom(const BotConfigStore &config) const;
    // Takes in what registering a schedule's club-specific keys did to the live lists: rows of
    // keys no longer tracked leave the snapshot's lists and newly registered rows join them as
    // the store added them, so the registration alone neither dirties the page nor is undone
    // by Cancel.
    void adoptLocationKeys(const BotConfigStore &config);
    // Writes every value back, the lists as new rows; does not save.
    void restore(BotConfigStore &config) const;
};
