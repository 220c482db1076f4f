#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The one matching rule of every find: the query trimmed of spaces and tabs, found anywhere in a
// text with letter case ignored and canonically equivalent sequences equal.
class TextFind
{
public:
    TextFind() = delete;

    // One searchable block of a settings page and its top edge in window coordinates.
    struct Target
    {
        QStringList texts;
        double y = 0;

        bool operator==(const Target &) const = default;
    };

    // A blank query matches everything.
    static bool matches(const QString &query, const QStringList &texts);
    // Screen order: by y, then by id. A blank query matches nothing here.
    static QStringList orderedMatches(const QString &query, const QMap<QString, Target> &targets);

private:
    static QString trimmed(const QString &query);
    static bool contains(const QString &text, const QString &trimmedQuery);
};
