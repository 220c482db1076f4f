/*
 * Builds the update feed as one string: the releases are listed anew for each document, each
 * becomes an item in list order, newest first, and the result is encoded as UTF-8.
 */
#include "DemoUpdateFeed.h"

#include "BuildInfo.h"

#include <QList>

#include <algorithm>

namespace {

struct Release
{
    QString version;
    qint64 build;
    QString date;
    QString notes;
};

QList<Release> releases()
{
    const QString current = QString::fromLatin1(kOndrelShortVersion);
    const qint64 build = QByteArray(kOndrelBuildNumber).toLongLong();
    // Older builds count down from the current one but stop at 1: build 40 is followed by 39 and
    // 38, build 2 by 1 and 1.
    return {
        {current, build, QStringLiteral("Mon, 02 Dec 2024 09:00:00 +0000"),
         QStringLiteral("<li>Book Now books on the dot, also while the disk is busy.</li>"
                        "<li>Start-up no longer waits for a large diagnostic log.</li>")},
        {QStringLiteral("1.1"), std::max<qint64>(build - 1, 1),
         QStringLiteral("Mon, 11 Nov 2024 09:00:00 +0000"),
         QStringLiteral("<li>Session Priorities load faster with many clubs.</li>")},
        {QStringLiteral("1.0"), std::max<qint64>(build - 2, 1),
         QStringLiteral("Mon, 07 Oct 2024 09:00:00 +0000"),
         QStringLiteral("<li>The first release: calendar events, reminders, Book Now and Book "
                        "Missed.</li>")},
    };
}

QString item(const Release &release, const QString &base)
{
    // The notes are HTML, so they sit in a CDATA section and must not contain "]]>". The other
    // values go into the XML as they are and need to be valid there already. The archive path
    // brings its own leading slash, so `base` comes without a trailing one; build 39 gives base +
    // "/updates/Ondrel-39.tar.gz".
    return QStringLiteral("<item><title>Version ") + release.version +
           QStringLiteral("</title><pubDate>") + release.date +
           QStringLiteral("</pubDate><vc:shortVersion>") + release.version +
           QStringLiteral("</vc:shortVersion><vc:build>") + QString::number(release.build) +
           QStringLiteral("</vc:build><description><![CDATA[<ul>") + release.notes +
           QStringLiteral("</ul>]]></description><enclosure url=\"") + base +
           QStringLiteral("/updates/Ondrel-") + QString::number(release.build) +
           QStringLiteral(".tar.gz\" length=\"1024\" type=\"application/octet-stream\"/></item>");
}

} // namespace

QByteArray DemoUpdateFeed::document(const QString &base)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\" "
                                  "xmlns:vc=\"https://ondrel.example/xml/vc\"><channel>"
                                  "<title>Ondrel</title>");
    for (const Release &release : releases())
        text += item(release, base);
    return (text + QStringLiteral("</channel></rss>")).toUtf8();
}
