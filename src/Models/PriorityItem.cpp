/*
 * Keeps one priority row whose key and id are fixed at construction, so only the enabled flag can
 * change. The text shown for a row is worked out from its key on each call.
 */
#include "Models/PriorityItem.h"

#include "SessionClassifier/SessionFamily.h"

PriorityItem::PriorityItem(QString key, bool enabled, QObject *parent)
    : QObject(parent)
    , m_id(QUuid::createUuid())
    , m_key(std::move(key))
    , m_enabled(enabled)
{}

void PriorityItem::setEnabled(bool enabled)
{
    // Setting the value it already has emits nothing, so a listener that writes the value back
    // cannot start a loop.
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    Q_EMIT enabledChanged(enabled);
}

SessionTypeInfo PriorityItem::info() const
{
    for (const SessionTypeInfo &typeInfo : SessionTypeInfo::all()) {
        if (typeInfo.key == m_key)
            return typeInfo;
    }
    // A key missing from the type list may still have a family name; a key unknown to both is
    // shown as it is.
    if (const std::optional<QString> name = SessionFamily::displayNameOfKey(m_key)) {
        const QString detail =
            SessionFamily::isProgram(m_key)
                ? QStringLiteral("Clinic or lesson at this club. Reminders only, never booked.")
                : QStringLiteral("Session type only this club runs.");
        return {m_key, *name, detail};
    }
    return {m_key, m_key, QString()};
}

bool PriorityItem::isLocationSpecific() const
{
    return SessionFamily::isLocationSpecific(m_key);
}

bool PriorityItem::isProgram() const
{
    return SessionFamily::isProgram(m_key);
}

bool operator==(const PriorityItem &left, const PriorityItem &right)
{
    return left.id() == right.id();
}

size_t qHash(const PriorityItem &item, size_t seed) noexcept
{
    return qHash(item.id(), seed);
}
