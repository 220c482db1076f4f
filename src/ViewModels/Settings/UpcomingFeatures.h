#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The Upcoming page's fixed list: two released booking features and three coming ones.
namespace UpcomingFeatures {

struct Feature
{
    QString icon;
    QString color;
    QString title;
    QString detail;
    bool isAvailable;

    QString section() const;
    QString findId() const { return QStringLiteral("upcoming:") + title; }
    // Title, detail and the section's name.
    QStringList findTexts() const { return {title, detail, section()}; }
};

inline const QString releasedTitle = QStringLiteral("Released");
inline const QString comingTitle = QStringLiteral("Coming Soon");

QList<Feature> all();

} // namespace UpcomingFeatures
