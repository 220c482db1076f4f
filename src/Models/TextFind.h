#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringMatcher>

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

    // A piece of a text and whether it is an occurrence of the query.
    struct Segment
    {
        QString text;
        bool isMatch = false;

        bool operator==(const Segment &) const = default;
    };

    // One find text made ready once, for searching many texts with it.
    class Query
    {
    public:
        explicit Query(const QString &query);

        bool isBlank() const { return m_needle.isEmpty(); }
        // A blank query matches everything.
        bool matches(const QString &text) const;
        bool matchesAny(const QStringList &texts) const;
        QList<Segment> segments(const QString &text) const;

    private:
        QString m_needle;
        QStringMatcher m_matcher;
    };

    // Nothing but spaces and tabs.
    static bool isBlank(const QString &query);
    // A blank query matches everything.
    static bool matches(const QString &query, const QStringList &texts);
    // Screen order: by y, then by id. A blank query matches nothing here.
    static QStringList orderedMatches(const QString &query, const QMap<QString, Target> &targets);

    // Left to right, never overlapping; joined, the pieces give back the text as given, also where
    // normalisation changes lengths.
    static QList<Segment> segments(const QString &text, const QString &query);

private:
    static QString trimmed(const QString &query);
    static QString normalised(const QString &text);
    static bool anyContains(const QStringList &texts, const QStringMatcher &needle);
};
