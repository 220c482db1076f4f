/*
 * Gives a reminder error its text, or an empty one as fallback.
 */
#include "Services/EventStore/ReminderError.h"

QString ReminderError::description() const
{
    switch (m_kind) {
    case Kind::noPermission:
        return QStringLiteral("Reminders access not granted. Enable it in Settings → Reminders.");
    }
    return {};
}
