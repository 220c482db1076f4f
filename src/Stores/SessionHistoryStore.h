#pragma once

#include "Platform/SystemClock.h"
#include "Platform/UserDefaults.h"

#include <QHash>
#include <QSet>
#include <QString>

// The user-default records of session ids with the time (seconds since 1970) they were last
// seen booked, or noticed as cancelled. The calendar sweep reads both.
class SessionHistoryStore
{
public:
    SessionHistoryStore() = delete;

    static inline const QString bookedKey = QStringLiteral("bookedSessionIdsCache");
    static inline const QString canceledKey = QStringLiteral("canceledSessionIdsCache");
    static constexpr double retentionSeconds = 5'184'000; // 60 days

    // Stamps the ids with the current time and drops entries 60 days old or older.
    static void markBooked(const QSet<QString> &sessionIds, UserDefaults &defaults,
                           const Clock &clock);

    // A record of another form than id → number reads as empty.
    static QHash<QString, double> times(const UserDefaults &defaults, const QString &key);
    static void setTimes(UserDefaults &defaults, const QString &key,
                         const QHash<QString, double> &times);
};
