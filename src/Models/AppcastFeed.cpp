/*
 * Turns the XML of an update feed into entries and their notes into plain lines. read() drives the
 * XML reader and passes each event to a Parser, which collects the raw text of one item and makes
 * an entry of it when the item closes. The notes arrive as HTML and go through listItems(), the
 * date through formatPubDate(). A broken document still gives the items completed before the
 * error, with `failed` set beside them.
 */
#include "Models/AppcastFeed.h"

#include "Platform/IcuDateTime.h"
#include "Platform/UpdateFeedKeys.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <optional>

namespace {

// Gathers one item at a time from the reader's events; element names are compared as written,
// prefix included.
class Parser
{
public:
    void startElement(QStringView name)
    {
        m_element = name.toString();
        if (name == UpdateFeedKeys::item) {
            m_inItem = true;
            // The buffers are emptied at the start of an item, so a field missing from this item
            // does not inherit the text of the one before.
            m_version.clear();
            m_date.clear();
            m_channel.clear();
            m_shortHTML.clear();
            m_detailedHTML.clear();
        }
    }

    void characters(QStringView text)
    {
        // Feed-level elements can share names with item fields, so text outside an item is
        // ignored.
        if (!m_inItem)
            return;
        if (m_element == UpdateFeedKeys::shortVersion)
            m_version += text;
        else if (m_element == UpdateFeedKeys::pubDate)
            m_date += text;
        else if (m_element == UpdateFeedKeys::channel)
            m_channel += text;
    }

    // Notes are taken from CDATA sections alone; the same elements written as ordinary text go to
    // characters(), which has no branch for them.
    void cdata(QStringView text)
    {
        if (!m_inItem)
            return;
        if (m_element == UpdateFeedKeys::description)
            m_shortHTML += text;
        else if (m_element == UpdateFeedKeys::detailedNotes)
            m_detailedHTML += text;
    }

    void endElement(QStringView name)
    {
        if (name == UpdateFeedKeys::item) {
            m_inItem = false;
            // An entry is made only here, so an item cut off by an XML error leaves none.
            m_entries.append(completed());
        }
        // Without this, the blanks between two elements would be added to the field that has just
        // ended.
        m_element.clear();
    }

    // Moves the list out, so it is called once, after the last event.
    QList<AppcastEntry> takeEntries() { return std::move(m_entries); }

private:
    AppcastEntry completed() const
    {
        AppcastEntry entry;
        const QString channel = m_channel.trimmed();
        // A blank channel counts as no channel, which makes the entry a regular release.
        if (!channel.isEmpty())
            entry.channel = channel;
        entry.shortNotes = AppcastFeed::listItems(m_shortHTML);
        // This keeps the promise that short notes are never empty; detailed notes may be.
        if (entry.shortNotes.isEmpty())
            entry.shortNotes = QStringList{AppcastFeed::fallbackNote};
        entry.version = m_version.trimmed();
        entry.date = AppcastFeed::formatPubDate(m_date.trimmed());
        entry.detailedNotes = AppcastFeed::listItems(m_detailedHTML);
        entry.id = QUuid::createUuid();
        return entry;
    }

    QList<AppcastEntry> m_entries;
    bool m_inItem = false;
    QString m_element;
    QString m_version;
    QString m_date;
    QString m_channel;
    QString m_shortHTML;
    QString m_detailedHTML;
};

QString decodeEntities(QStringView piece)
{
    QString text = piece.toString();
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&#x27;"), QStringLiteral("'"));
    // The ampersand comes last so that text is decoded once: "&amp;lt;" ends as "&lt;", while
    // decoding it first would go on to give "<".
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

// The same as a plain search for the tag, but reaching each candidate through the fast search for
// its '<', since notes are long runs of text with few tags.
qsizetype indexOfTag(QStringView text, QLatin1StringView tag, qsizetype from)
{
    for (qsizetype at = text.indexOf(QLatin1Char('<'), from); at >= 0;
         at = text.indexOf(QLatin1Char('<'), at + 1)) {
        if (text.sliced(at).startsWith(tag))
            return at;
    }
    return -1;
}

} // namespace

namespace AppcastFeed {

Reading read(const QByteArray &document)
{
    Parser parser;
    QXmlStreamReader reader(document);
    // Prefixes are part of the names we compare; a feed that forgets to declare "vc" still reads.
    reader.setNamespaceProcessing(false);
    // Stays unset until the root element is seen, so nested elements cannot change the answer; a
    // document without elements counts as no feed.
    std::optional<bool> isFeed;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (!isFeed)
                isFeed = reader.qualifiedName() == QLatin1StringView("rss");
            parser.startElement(reader.qualifiedName());
            break;
        case QXmlStreamReader::EndElement:
            parser.endElement(reader.qualifiedName());
            break;
        case QXmlStreamReader::Characters:
            if (reader.isCDATA())
                parser.cdata(reader.text());
            else
                parser.characters(reader.text());
            break;
        default:
            break;
        }
    }
    return Reading{.entries = parser.takeEntries(),
                   .failed = reader.hasError(),
                   .isFeed = isFeed.value_or(false)};
}

QList<AppcastEntry> parse(const QByteArray &document)
{
    return read(document).entries;
}

QList<AppcastEntry> visible(const QList<AppcastEntry> &entries, bool betaUpdates)
{
    if (betaUpdates)
        return entries;
    QList<AppcastEntry> result;
    // Only the exact channel "beta" is held back; entries with another channel or none stay, in
    // feed order.
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(result),
                 [](const AppcastEntry &entry) { return !entry.isBeta(); });
    return result;
}

QStringList listItems(const QString &html)
{
    static constexpr QLatin1StringView open("<li>");
    static constexpr QLatin1StringView close("</li>");
    // Items are cut out as views; only the kept lines are copied.
    const QStringView text(html);
    QStringList lines;
    qsizetype position = 0;
    while (true) {
        const qsizetype start = indexOfTag(text, open, position);
        if (start < 0)
            break;
        const qsizetype contentStart = start + open.size();
        const qsizetype end = indexOfTag(text, close, contentStart);
        // An item that is never closed ends the search and is dropped, while the lines found
        // before it are kept.
        if (end < 0)
            break;
        const QStringView item = text.mid(contentStart, end - contentStart);
        // "<li>A &amp; B</li><li> </li>" gives the single line "A & B": the second item is blank
        // after trimming. Other tags inside an item stay in the line as text.
        const QString line = item.contains(QLatin1Char('&')) ? decodeEntities(item).trimmed()
                                                             : item.trimmed().toString();
        if (!line.isEmpty())
            lines.append(line);
        position = end + close.size();
    }
    return lines;
}

QString formatPubDate(const QString &text, const QString &zoneId)
{
    // The zone decides the day shown: 23:30 at +0000 falls on the next day in a zone two hours
    // ahead.
    const auto date = IcuDateTime::parse(text, QStringLiteral("EEE, dd MMM yyyy HH:mm:ss Z"),
                                         IcuDateTime::posixLocale, zoneId);
    if (!date)
        return text;
    return IcuDateTime::format(*date, QStringLiteral("MMMM d, yyyy"), IcuDateTime::posixLocale,
                               zoneId);
}

} // namespace AppcastFeed
