#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// One release as the update feed lists it. The id is made afresh at every reading, so two
// readings of one feed give equal entries with different ids.
struct AppcastEntry
{
    QUuid id;
    QString version;
    // Ready for display, or the feed's own text when it did not parse as a date.
    QString date;
    // Never empty.
    QStringList shortNotes;
    QStringList detailedNotes;
    std::optional<QString> channel;

    static inline const QString betaChannel = QStringLiteral("beta");

    bool isBeta() const { return channel == betaChannel; }
    // "release:" and the id in upper case with hyphens.
    QString findId() const;

    bool operator==(const AppcastEntry &other) const
    {
        return version == other.version && date == other.date && shortNotes == other.shortNotes &&
               detailedNotes == other.detailedNotes && channel == other.channel;
    }
};
