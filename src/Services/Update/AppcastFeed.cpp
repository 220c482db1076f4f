/*
 * Turns an update feed into a list of entries with version, date, channel and notes. The XML
 * reader's events drive a parser that collects raw text per item and builds an entry when the item
 * closes; the notes are then cut into lines by listItems and the date is rewritten by
 * formatPubDate. Dates in the usual form take a short path through a hand-written cursor, and
 * other forms fall back to the slower pattern parser. Both paths must give the same day for the
 * same text and zone.
 */
#include "Services/Update/AppcastFeed.h"

#include "Platform/IcuDateTime.h"
#include "Services/Update/FeedXmlReader.h"
#include "Services/Update/UpdateFeedKeys.h"

#include <QDate>
#include <QDateTime>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <optional>

namespace {

// Compares bytes exactly, upper and lower case included, and wraps the key without copying it.
bool is(QByteArrayView name, QLatin1StringView key)
{
    return name == QByteArrayView(key.data(), key.size());
}

// Gathers one item at a time from the feed's events; element names are compared as written,
// prefix included. Text arrives as UTF-8 and is decoded once per item.
class Parser final : public FeedXmlReader
{
public:
    // Moves the list out of the parser, so it is meant to be called once, after reading has
    // finished.
    QList<AppcastEntry> takeEntries() { return std::move(m_entries); }
    // A document in which no element was started counts as no feed.
    bool isFeed() const { return m_isFeed.value_or(false); }

private:
    void startElement(QByteArrayView name, const Attributes &) override
    {
        // The optional is still empty only at the first element, so the root alone decides; an rss
        // element deeper in the document changes nothing.
        if (!m_isFeed)
            m_isFeed = is(name, QLatin1StringView("rss"));
        m_element = name.toByteArray();
        if (is(name, UpdateFeedKeys::item)) {
            m_inItem = true;
            // The buffers are shared by all items. Without this reset, an item lacking a channel
            // or notes would inherit those of the item before it.
            m_version.clear();
            m_date.clear();
            m_channel.clear();
            m_shortHTML.clear();
            m_detailedHTML.clear();
        }
    }

    void characters(QByteArrayView text) override
    {
        if (!m_inItem)
            return;
        // Appends instead of assigning because the text of one element may arrive in several
        // pieces. Keeping bytes until the item ends also means that a character split between two
        // pieces is decoded whole.
        if (is(m_element, UpdateFeedKeys::shortVersion))
            m_version += text;
        else if (is(m_element, UpdateFeedKeys::pubDate))
            m_date += text;
        else if (is(m_element, UpdateFeedKeys::channel))
            m_channel += text;
    }

    void cdata(QByteArrayView data) override
    {
        if (!m_inItem)
            return;
        // Notes are taken from CDATA sections alone; plain text inside these two elements is
        // ignored by characters().
        QString *notes = is(m_element, UpdateFeedKeys::description)     ? &m_shortHTML
                         : is(m_element, UpdateFeedKeys::detailedNotes) ? &m_detailedHTML
                                                                        : nullptr;
        if (!notes)
            return;
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless |
                                   QStringConverter::Flag::ConvertInitialBom);
        // The conversion runs when the result becomes a QString, so hasError has to be asked after
        // this line. A section with invalid UTF-8 is dropped whole, while other sections of the
        // same notes stay.
        const QString text = decoder(data);
        if (!decoder.hasError())
            *notes += text;
    }

    void endElement(QByteArrayView name) override
    {
        if (is(name, UpdateFeedKeys::item)) {
            m_inItem = false;
            m_entries.append(completed());
        }
        // Forgetting the name keeps the blanks between two elements from being added to the field
        // that has just closed.
        m_element.clear();
    }

    AppcastEntry completed() const
    {
        AppcastEntry entry;
        const QString channel = QString::fromUtf8(m_channel).trimmed();
        // A missing or blank channel leaves the optional unset, so an empty name does not appear
        // as a channel of its own.
        if (!channel.isEmpty())
            entry.channel = channel;
        entry.shortNotes = AppcastFeed::listItems(m_shortHTML);
        // Short notes thus have at least one line, whereas detailed notes may stay empty.
        if (entry.shortNotes.isEmpty())
            entry.shortNotes = QStringList{AppcastFeed::fallbackNote};
        entry.version = QString::fromUtf8(m_version).trimmed();
        entry.date = AppcastFeed::formatPubDate(QString::fromUtf8(m_date).trimmed());
        entry.detailedNotes = AppcastFeed::listItems(m_detailedHTML);
        // The id is new on each parse, so it cannot be used to match entries between two readings
        // of the same feed.
        entry.id = QUuid::createUuid();
        return entry;
    }

    QList<AppcastEntry> m_entries;
    std::optional<bool> m_isFeed;
    bool m_inItem = false;
    QByteArray m_element;
    QByteArray m_version;
    QByteArray m_date;
    QByteArray m_channel;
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
    // The ampersand has to come last. Decoded first, "&amp;lt;" would become "&lt;" and then "<",
    // although the text means a literal "&lt;".
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

// The same as a plain search for the tag, but reaching each candidate through the fast search for
// its '<', since notes are long runs of text with few tags.
qsizetype indexOfTag(QStringView text, QLatin1StringView tag, qsizetype from)
{
    // A '<' that does not begin the wanted tag is stepped over by one character, so the tag is
    // still found directly behind it, as in "<<li>".
    for (qsizetype at = text.indexOf(QLatin1Char('<'), from); at >= 0;
         at = text.indexOf(QLatin1Char('<'), at + 1)) {
        if (text.sliced(at).startsWith(tag))
            return at;
    }
    return -1;
}

// Fixed English names, independent of the system language. In the month tables the position
// matters: index 0 is January, which callers turn into month number 1 and back.
constexpr std::array<QLatin1StringView, 7> weekdayAbbreviations{
    QLatin1StringView("Mon"), QLatin1StringView("Tue"), QLatin1StringView("Wed"),
    QLatin1StringView("Thu"), QLatin1StringView("Fri"), QLatin1StringView("Sat"),
    QLatin1StringView("Sun")};

constexpr std::array<QLatin1StringView, 12> monthAbbreviations{
    QLatin1StringView("Jan"), QLatin1StringView("Feb"), QLatin1StringView("Mar"),
    QLatin1StringView("Apr"), QLatin1StringView("May"), QLatin1StringView("Jun"),
    QLatin1StringView("Jul"), QLatin1StringView("Aug"), QLatin1StringView("Sep"),
    QLatin1StringView("Oct"), QLatin1StringView("Nov"), QLatin1StringView("Dec")};

constexpr std::array<QLatin1StringView, 12> monthNames{
    QLatin1StringView("January"), QLatin1StringView("February"), QLatin1StringView("March"),
    QLatin1StringView("April"),   QLatin1StringView("May"),      QLatin1StringView("June"),
    QLatin1StringView("July"),    QLatin1StringView("August"),   QLatin1StringView("September"),
    QLatin1StringView("October"), QLatin1StringView("November"), QLatin1StringView("December")};

// Reads a text left to right; every step either consumes what it expects or fails.
class Cursor
{
public:
    explicit Cursor(QStringView text)
        : m_text(text)
    {}

    bool literal(QLatin1StringView expected)
    {
        // The position never passes the end of the text, so the slice is valid even at the very
        // end, where it is empty. A failed match leaves the position alone, which lets oneOf try
        // its names in turn from the same place.
        if (!m_text.sliced(m_at).startsWith(expected))
            return false;
        m_at += expected.size();
        return true;
    }

    template<std::size_t N>
    std::optional<int> oneOf(const std::array<QLatin1StringView, N> &names)
    {
        for (std::size_t index = 0; index < N; ++index) {
            if (literal(names[index]))
                return static_cast<int>(index);
        }
        return std::nullopt;
    }

    // Exactly `count` ASCII digits.
    std::optional<int> number(qsizetype count)
    {
        // The length is checked first because slicing past the end is not allowed. The position
        // moves only after all digits have passed, so a failure consumes nothing.
        if (m_text.size() - m_at < count)
            return std::nullopt;
        int value = 0;
        for (const QChar digit : m_text.sliced(m_at, count)) {
            if (digit < QLatin1Char('0') || digit > QLatin1Char('9'))
                return std::nullopt;
            value = value * 10 + (digit.unicode() - '0');
        }
        m_at += count;
        return value;
    }

    bool atEnd() const { return m_at == m_text.size(); }

private:
    QStringView m_text;
    qsizetype m_at = 0;
};

// The feed's usual date form, "Tue, 04 Jun 2024 18:00:00 +0000", read by hand as seconds since the
// epoch: the same instant the date pattern gives, without its cost. Anything outside that form, or
// before the years where both calendars agree, is none and left to the pattern.
std::optional<qint64> usualPubDateSeconds(QStringView text)
{
    // The steps follow the text from left to right and depend on that order. The weekday must be a
    // known name but is not compared with the date.
    Cursor cursor(text);
    if (!cursor.oneOf(weekdayAbbreviations) || !cursor.literal(QLatin1StringView(", ")))
        return std::nullopt;
    const auto day = cursor.number(2);
    if (!day || !cursor.literal(QLatin1StringView(" ")))
        return std::nullopt;
    const auto month = cursor.oneOf(monthAbbreviations);
    if (!month || !cursor.literal(QLatin1StringView(" ")))
        return std::nullopt;
    const auto year = cursor.number(4);
    if (!year || !cursor.literal(QLatin1StringView(" ")))
        return std::nullopt;
    const auto hour = cursor.number(2);
    if (!hour || !cursor.literal(QLatin1StringView(":")))
        return std::nullopt;
    const auto minute = cursor.number(2);
    if (!minute || !cursor.literal(QLatin1StringView(":")))
        return std::nullopt;
    const auto second = cursor.number(2);
    if (!second || !cursor.literal(QLatin1StringView(" ")))
        return std::nullopt;
    // The plus sign is tried first; since a failed literal consumes nothing, the minus sign can be
    // tried at the same place.
    const bool east = cursor.literal(QLatin1StringView("+"));
    if (!east && !cursor.literal(QLatin1StringView("-")))
        return std::nullopt;
    const auto offsetHours = cursor.number(2);
    const auto offsetMinutes = cursor.number(2);
    // Trailing text, even a single blank, sends the date to the pattern parser.
    if (!offsetHours || !offsetMinutes || !cursor.atEnd())
        return std::nullopt;

    const QDate date(*year, *month + 1, *day);
    if (!date.isValid() || *year < 1900 || *hour > 23 || *minute > 59 || *second > 59 ||
        *offsetHours > 23 || *offsetMinutes > 59)
        return std::nullopt;
    // The offset says how far local time is ahead of UTC, so it is subtracted below: 18:00 at
    // +0200 is 16:00 UTC, and 18:00 at -0200 is 20:00 UTC.
    const qint64 offset = (*offsetHours * 3600 + *offsetMinutes * 60) * (east ? 1 : -1);
    // For 4 June 2024 this gives 19878 days. Times 86400, plus 64800 for 18:00 and minus an offset
    // of 0, the result is 1717524000 seconds.
    const qint64 days = date.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
    return days * 86'400 + *hour * 3600 + *minute * 60 + *second - offset;
}

} // namespace

namespace AppcastFeed {

Reading read(const QByteArray &document)
{
    Parser parser;
    // Reading has to finish before the entries are taken. Items gathered by then are returned even
    // if the document is not well formed, so callers that care must look at failed.
    const bool wellFormed = parser.read(document);
    return Reading{
        .entries = parser.takeEntries(), .failed = !wellFormed, .isFeed = parser.isFeed()};
}

QList<AppcastEntry> parse(const QByteArray &document)
{
    // Drops both flags: an empty list can mean a broken document, something other than a feed, or
    // a feed without items.
    return read(document).entries;
}

QList<AppcastEntry> visible(const QList<AppcastEntry> &entries, bool betaUpdates)
{
    if (betaUpdates)
        return entries;
    QList<AppcastEntry> result;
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
    // For "<li>A</li><li> B &amp; C </li>" the first item starts at 4 and ends at 5, the search
    // goes on at 10, and the result is "A" and "B & C". An item without a closing tag ends the
    // loop and is left out, while the lines before it are kept.
    while (true) {
        const qsizetype start = indexOfTag(text, open, position);
        if (start < 0)
            break;
        const qsizetype contentStart = start + open.size();
        const qsizetype end = indexOfTag(text, close, contentStart);
        if (end < 0)
            break;
        const QStringView item = text.mid(contentStart, end - contentStart);
        // Entities are decoded after the item has been cut out, so an escaped "&lt;/li&gt;" in a
        // note is not mistaken for the end of the item.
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
    if (const auto seconds = usualPubDateSeconds(text)) {
        const QDateTime instant = QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC);
        // The instant is in UTC, so adding the zone's offset makes its date the local calendar
        // day. At 23:30 UTC on 4 June, a zone two hours ahead gives 5 June. The offset is asked
        // for this very instant because it can change with daylight saving time.
        const QDate day = instant.addSecs(IcuDateTime::utcOffsetSeconds(instant, zoneId)).date();
        return QString(monthNames.at(static_cast<std::size_t>(day.month() - 1))) +
               QLatin1Char(' ') + QString::number(day.day()) + QLatin1StringView(", ") +
               QString::number(day.year());
    }
    const auto date = IcuDateTime::parse(text, QStringLiteral("EEE, dd MMM yyyy HH:mm:ss Z"),
                                         IcuDateTime::posixLocale, zoneId);
    // A date that neither path understands is shown as the feed wrote it.
    if (!date)
        return text;
    return IcuDateTime::format(*date, QStringLiteral("MMMM d, yyyy"), IcuDateTime::posixLocale,
                               zoneId);
}

} // namespace AppcastFeed
