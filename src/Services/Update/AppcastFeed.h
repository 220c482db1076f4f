#pragma once

#include "Models/AppcastEntry.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Reads the release notes out of the update feed, for display only. Nothing survives a call.
namespace AppcastFeed {

inline const QString fallbackNote = QStringLiteral("Bug fixes and improvements");

// The releases read, whether the document broke off before its end, and whether its root is an
// RSS element at all.
struct Reading
{
    QList<AppcastEntry> entries;
    bool failed = false;
    bool isFeed = false;
};

Reading read(const QByteArray &document);
// The releases completed before any fault, in document order.
QList<AppcastEntry> parse(const QByteArray &document);
QList<AppcastEntry> visible(const QList<AppcastEntry> &entries, bool betaUpdates);
// The plain lines of an HTML fragment's "<li>…</li>" items; markup inside an item is kept.
QStringList listItems(const QString &html);
// "Tue, 04 Jun 2024 18:00:00 +0000" → "June 4, 2024", the day in the given zone (the system's
// when empty); text in any other form comes back unchanged.
QString formatPubDate(const QString &text, const QString &zoneId = {});

} // namespace AppcastFeed
