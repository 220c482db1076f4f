/*
 * Searches the snapshot's entries one by one in their stored order, so the first match wins.
 */
#include "Stores/SettingsSnapshot.h"

#include <algorithm>

SettingsSnapshot::SettingsSnapshot(QList<Entry> entries)
    : m_entries(std::move(entries))
{}

bool SettingsSnapshot::contains(const QString &key) const
{
    return std::ranges::any_of(m_entries, [&key](const Entry &entry) { return entry.key == key; });
}

// The type must match exactly and no conversion is tried: a value stored as int is not found as
// qint64.
const SettingsSnapshot::Entry *SettingsSnapshot::find(const QString &key, QMetaType type) const
{
    const auto found = std::ranges::find_if(m_entries, [&](const Entry &entry) {
        return entry.key == key && entry.value.metaType() == type;
    });
    return found == m_entries.end() ? nullptr : &*found;
}

// Iterating the non-const list detaches it from other snapshots sharing its data, so a replace
// changes this snapshot alone.
SettingsSnapshot::Entry *SettingsSnapshot::find(const QString &key, QMetaType type)
{
    const auto found = std::ranges::find_if(m_entries, [&](const Entry &entry) {
        return entry.key == key && entry.value.metaType() == type;
    });
    return found == m_entries.end() ? nullptr : &*found;
}
