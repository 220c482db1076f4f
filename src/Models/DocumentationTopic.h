#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One built-in help topic of the documentation window. The topics are written into the program;
// nothing loads them.
struct DocumentationTopic
{
    struct Section
    {
        QString heading;
        QStringList paragraphs;
        QStringList bullets;

        bool operator==(const Section &) const = default;
    };

    QString id;
    QString title;
    QString icon;
    QString summary;
    QList<Section> sections;
    QStringList related;

    bool operator==(const DocumentationTopic &) const = default;

    // Built once, on first use, from any thread.
    static const QList<DocumentationTopic> &all();

    // Title, summary, then each section's heading, paragraphs and bullets; never the id, icon or
    // related ids.
    QStringList searchableText() const;

    // Exact, case-sensitive id.
    static std::optional<DocumentationTopic> topic(const QString &id,
                                                   const QList<DocumentationTopic> &topics);
    // The topics any one of whose texts holds the query, in the given order.
    static QList<DocumentationTopic> matching(const QString &query,
                                              const QList<DocumentationTopic> &topics);
};
