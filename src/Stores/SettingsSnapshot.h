#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// Settings as they were at one moment, by key in table order; the values are copies that later
// edits of the live settings leave alone. Two settings may share a key; their types tell them
// apart.
class SettingsSnapshot
{
public:
    struct Entry
    {
        QString key;
        QVariant value;
        // False for a setting that only follows other edits: it is put back but never compared.
        bool compared = true;
    };

    SettingsSnapshot() = default;
    explicit SettingsSnapshot(QList<Entry> entries);

    const QList<Entry> &entries() const { return m_entries; }
    bool contains(const QString &key) const;

    template<typename T>
    std::optional<T> value(const QString &key) const
    {
        if (const Entry *entry = find(key, QMetaType::fromType<T>()))
            return entry->value.template value<T>();
        return std::nullopt;
    }

    template<typename T>
    void replace(const QString &key, const T &value)
    {
        if (Entry *entry = find(key, QMetaType::fromType<T>()))
            entry->value = QVariant::fromValue(value);
    }

private:
    const Entry *find(const QString &key, QMetaType type) const;
    Entry *find(const QString &key, QMetaType type);

    QList<Entry> m_entries;
};
