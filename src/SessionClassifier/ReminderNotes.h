#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The notes of a booking reminder: the session and opening times, the marker line with the session
// id by which the reminder is found again, and after a blank line the member's own lines.
class ReminderNotes
{
public:
    ReminderNotes() = delete;

    static inline const QString prefix = QStringLiteral("vc-session-id:");

    static QString makeNotes(const QString &sessionTime, const QString &opensTime,
                             const QString &sessionId);
    static QString makeNotes(const QString &sessionTime, const QString &opensTime,
                             const QString &sessionId,
                             const std::optional<QString> &keepingUserTextFrom);
    static std::optional<QString> extractId(const QString &from);
    // The same id as a view into `from`, for readers that only look it up.
    static std::optional<QStringView> idIn(QStringView from);

private:
    static bool isMachineLine(const QString &line);
};
