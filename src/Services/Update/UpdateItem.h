#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// One release offered by the update feed.
struct UpdateItem
{
    QString title;
    QString shortVersion;
    qint64 build = 0;
    // Absent for the default channel.
    std::optional<QString> channel;
    QUrl archiveUrl;
    std::optional<qint64> archiveLength;
    // Ed25519 over the release manifest (version, build, archive digest).
    QByteArray signature;
    QString pubDate;
    QString description;
    QString detailedNotes;

    // "1.3 (11)"
    QString displayVersion() const
    {
        return shortVersion + QStringLiteral(" (") + QString::number(build) + QLatin1Char(')');
    }

    bool operator==(const UpdateItem &) const = default;
};
