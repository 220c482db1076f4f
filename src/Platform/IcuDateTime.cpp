/*
 * Formats, parses and computes dates for a locale and zone through ICU, with QDateTime only at the
 * edges. Pattern, style and skeleton calls share one formatter cache per thread; the date maths
 * shares one Gregorian calendar per zone and thread, cleared at each lookup and then set.
 * startOfDay, startOfMonth and addingDays split an instant with components(), change fields and
 * join them again with instant(). ISO 8601 text takes a hand-written route first, and falls back
 * to ICU for writing and to Qt for reading. In formatting and date maths an empty id means the
 * system's locale or zone.
 */
#include "Platform/IcuDateTime.h"

#include <QLocale>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <unordered_map>

namespace {

// constData(), not utf16(): utf16() rewrites a literal's storage to end it with a null, and the
// patterns are shared constants read by several threads at once.
icu::UnicodeString toUnicode(const QString &text)
{
    // The length is passed along, so the text needs no terminating null, and the cast holds
    // because a QChar is one UTF-16 unit.
    return icu::UnicodeString(reinterpret_cast<const char16_t *>(text.constData()),
                              static_cast<int32_t>(text.size()));
}

QString fromUnicode(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

icu::Locale localeFor(const QString &localeId)
{
    const QString id = localeId.isEmpty() ? IcuDateTime::currentLocaleId() : localeId;
    // A session without a language set names the POSIX locale, which ICU does not know: its
    // texts would be English with no plural rules ("1 minutes ago").
    if (id == QLatin1String("C") || id == QLatin1String("POSIX") ||
        id.startsWith(QLatin1String("C.")))
        return icu::Locale("en_US_POSIX");
    return icu::Locale(id.toUtf8().constData());
}

icu::TimeZone *createZone(const QString &zoneId)
{
    // The caller owns the zone and must hand it to an ICU object that adopts it or to a
    // unique_ptr. An unknown id gives ICU's "Etc/Unknown" zone, which runs on GMT, and not a null
    // pointer.
    return zoneId.isEmpty() ? icu::TimeZone::createDefault()
                            : icu::TimeZone::createTimeZone(toUnicode(zoneId));
}

UDate toUDate(const QDateTime &instant)
{
    // Both sides count milliseconds from 1970 in UTC, so no scaling is needed; UDate is a double.
    return static_cast<UDate>(instant.toMSecsSinceEpoch());
}

QDateTime fromUDate(UDate date)
{
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date), Qt::UTC);
}

using FormatterCache = std::unordered_map<QString, std::unique_ptr<icu::DateFormat>>;

// ICU formatters are not safe to share between threads; each thread keeps its own.
FormatterCache &formatterCache()
{
    // Bound: one formatter per pattern, locale and zone the program formats with.
    thread_local FormatterCache cache;
    return cache;
}

// The cache of the calling thread owns the formatter, so callers must neither delete it nor pass
// it to another thread. Null when ICU refuses the pattern or locale; a failure is not cached, and
// the next call tries again.
icu::DateFormat *patternFormatter(const QString &pattern, const QString &localeId,
                                  const QString &zoneId)
{
    // The separators keep different triples from joining into the same key. The ids go in as
    // given, so an empty one stands for the locale or zone found when the formatter was made.
    const QString key = pattern + QChar(0x1f) + localeId + QChar(0x1f) + zoneId;
    auto &cache = formatterCache();
    if (const auto found = cache.find(key); found != cache.end())
        return found->second.get();

    UErrorCode status = U_ZERO_ERROR;
    auto formatter =
        std::make_unique<icu::SimpleDateFormat>(toUnicode(pattern), localeFor(localeId), status);
    if (U_FAILURE(status))
        return nullptr;
    // The formatter takes ownership of the zone. Without this it would work in the default zone
    // whatever zoneId says.
    formatter->adoptTimeZone(createZone(zoneId));
    // Strict fields refuse an impossible date: "2024-02-30" fails instead of rolling on to 1
    // March.
    formatter->setLenient(false);
    // The calendar's strictness is about field values; these attributes govern how the text is
    // matched, so that stray whitespace or half a literal is refused too.
    for (const auto attribute :
         {UDAT_PARSE_ALLOW_WHITESPACE, UDAT_PARSE_ALLOW_NUMERIC, UDAT_PARSE_PARTIAL_LITERAL_MATCH,
          UDAT_PARSE_MULTIPLE_PATTERNS_FOR_MATCH}) {
        formatter->setBooleanAttribute(attribute, false, status);
    }
    // Taken before the move, which leaves the unique_ptr empty.
    auto *raw = formatter.get();
    cache.emplace(key, std::move(formatter));
    return raw;
}

icu::DateFormat::EStyle icuStyle(IcuDateTime::Style style)
{
    switch (style) {
    case IcuDateTime::Style::None:
        return icu::DateFormat::kNone;
    case IcuDateTime::Style::Short:
        return icu::DateFormat::kShort;
    case IcuDateTime::Style::Medium:
        return icu::DateFormat::kMedium;
    case IcuDateTime::Style::Long:
        return icu::DateFormat::kLong;
    case IcuDateTime::Style::Full:
        return icu::DateFormat::kFull;
    }
    return icu::DateFormat::kNone;
}

icu::DateFormat *styleFormatter(IcuDateTime::Style dateStyle, IcuDateTime::Style timeStyle,
                                const QString &localeId, const QString &zoneId)
{
    // Style, skeleton and pattern formatters live in one cache; the leading control character and
    // word keep a style key from meeting a pattern that happens to have the same text.
    const QString key = QStringLiteral("\x1estyle") + QString::number(int(dateStyle)) +
                        QString::number(int(timeStyle)) + QChar(0x1f) + localeId + QChar(0x1f) +
                        zoneId;
    auto &cache = formatterCache();
    if (const auto found = cache.find(key); found != cache.end())
        return found->second.get();

    std::unique_ptr<icu::DateFormat> formatter(icu::DateFormat::createDateTimeInstance(
        icuStyle(dateStyle), icuStyle(timeStyle), localeFor(localeId)));
    // This factory takes no status and reports failure through a null pointer.
    if (!formatter)
        return nullptr;
    formatter->adoptTimeZone(createZone(zoneId));
    auto *raw = formatter.get();
    cache.emplace(key, std::move(formatter));
    return raw;
}

icu::DateFormat *skeletonFormatter(const QString &skeleton, const QString &localeId,
                                   const QString &zoneId)
{
    const QString key =
        QStringLiteral("\x1eskeleton") + skeleton + QChar(0x1f) + localeId + QChar(0x1f) + zoneId;
    auto &cache = formatterCache();
    if (const auto found = cache.find(key); found != cache.end())
        return found->second.get();

    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = localeFor(localeId);
    // A skeleton only names the wanted fields, and the generator puts them in the locale's order:
    // "yMMMd" becomes "MMM d, y" in American English and "d. MMM y" in German. It is needed only
    // on a cache miss, as the finished formatter keeps the pattern.
    const std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status))
        return nullptr;
    const icu::UnicodeString pattern = generator->getBestPattern(toUnicode(skeleton), status);
    // ICU calls do nothing once the status holds a failure, so the check below also covers
    // getBestPattern().
    auto formatter = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status))
        return nullptr;
    formatter->adoptTimeZone(createZone(zoneId));
    auto *raw = formatter.get();
    cache.emplace(key, std::move(formatter));
    return raw;
}

// Making a calendar resolves its locale and zone, which costs far more than the date maths
// itself, so each thread keeps one per zone; every caller sets the time it works on.
icu::Calendar *calendarIn(const QString &zoneId)
{
    // Bound: one calendar per zone id.
    thread_local std::unordered_map<QString, std::unique_ptr<icu::Calendar>> calendars;
    auto found = calendars.find(zoneId);
    if (found == calendars.end()) {
        UErrorCode status = U_ZERO_ERROR;
        // Naming the Gregorian class fixes the calendar. Calendar::createInstance() would follow
        // the locale and could count in another one, such as the Buddhist calendar for Thailand.
        // The constructor adopts the zone.
        auto calendar = std::make_unique<icu::GregorianCalendar>(
            createZone(zoneId), icu::Locale(IcuDateTime::posixLocale.toUtf8().constData()), status);
        if (U_FAILURE(status))
            return nullptr;
        found = calendars.emplace(zoneId, std::move(calendar)).first;
    }
    // Clears what the last user on this thread left behind. The calendar is shared, so a caller
    // must finish with it before it calls another method that fetches the one for the same zone.
    found->second->clear();
    return found->second.get();
}

} // namespace

QString IcuDateTime::format(const QDateTime &instant, const QString &pattern,
                            const QString &localeId, const QString &zoneId)
{
    auto *formatter = patternFormatter(pattern, localeId, zoneId);
    // An unusable pattern and an invalid instant both give an empty string, so the caller can't
    // tell them apart.
    if (!formatter || !instant.isValid())
        return {};
    icu::UnicodeString result;
    formatter->format(toUDate(instant), result);
    return fromUnicode(result);
}

std::optional<QDateTime> IcuDateTime::parse(const QString &text, const QString &pattern,
                                            const QString &localeId, const QString &zoneId)
{
    auto *formatter = patternFormatter(pattern, localeId, zoneId);
    if (!formatter)
        return std::nullopt;
    const icu::UnicodeString input = toUnicode(text);
    icu::ParsePosition position(0);
    const UDate date = formatter->parse(input, position);
    // A failed parse returns 0, which is also the first instant of 1970, so only the position
    // tells success. It must reach the end as well: with "yyyy-MM-dd", the text "2024-01-05x"
    // stops at 10 of 11 units and is refused.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length())
        return std::nullopt;
    return fromUDate(date);
}

QString IcuDateTime::formatStyle(const QDateTime &instant, Style dateStyle, Style timeStyle,
                                 const QString &localeId, const QString &zoneId)
{
    auto *formatter = styleFormatter(dateStyle, timeStyle, localeId, zoneId);
    if (!formatter || !instant.isValid())
        return {};
    icu::UnicodeString result;
    formatter->format(toUDate(instant), result);
    return fromUnicode(result);
}

QString IcuDateTime::formatSkeleton(const QDateTime &instant, const QString &skeleton,
                                    const QString &localeId, const QString &zoneId)
{
    auto *formatter = skeletonFormatter(skeleton, localeId, zoneId);
    if (!formatter || !instant.isValid())
        return {};
    icu::UnicodeString result;
    formatter->format(toUDate(instant), result);
    return fromUnicode(result);
}

QString IcuDateTime::formatRelative(const QDateTime &instant, const QDateTime &reference,
                                    const QString &localeId)
{
    if (!instant.isValid() || !reference.isValid())
        return {};
    struct Unit
    {
        qint64 seconds;
        URelativeDateTimeUnit unit;
    };
    // Must run from the largest unit to the smallest, as the first one that fits is taken. Months
    // count as 30 days and years as 365, so 364 days read as 12 months and 365 as 1 year.
    static constexpr Unit units[] = {
        {365LL * 86'400, UDAT_REL_UNIT_YEAR}, {30LL * 86'400, UDAT_REL_UNIT_MONTH},
        {7LL * 86'400, UDAT_REL_UNIT_WEEK},   {86'400, UDAT_REL_UNIT_DAY},
        {3'600, UDAT_REL_UNIT_HOUR},          {60, UDAT_REL_UNIT_MINUTE},
    };
    // Positive when the instant lies after the reference, negative when before.
    const qint64 offset = reference.secsTo(instant);
    // Stays in place for offsets under a minute, 0 included.
    Unit chosen{1, UDAT_REL_UNIT_SECOND};
    for (const Unit &unit : units) {
        if (std::abs(offset) >= unit.seconds) {
            chosen = unit;
            break;
        }
    }
    // Making the formatter costs far more than formatting; a list of rows formats many times.
    // Bound: one formatter per locale.
    thread_local std::map<QString, std::unique_ptr<icu::RelativeDateTimeFormatter>> formatters;
    // Makes an empty slot for a new locale. If ICU then fails the slot stays null, and the next
    // call tries again.
    auto &formatter = formatters[localeId];
    UErrorCode status = U_ZERO_ERROR;
    if (!formatter) {
        auto made = std::make_unique<icu::RelativeDateTimeFormatter>(localeFor(localeId), status);
        if (U_FAILURE(status))
            return {};
        formatter = std::move(made);
    }
    icu::UnicodeString result;
    // ICU reads the direction from the sign bit, so the same instant is "0 seconds ago".
    const double amount = static_cast<double>(offset / chosen.seconds);
    // The division above drops the remainder, so 7,199 seconds are still 1 hour. An offset of
    // -5,400 gives -1, which -abs leaves as it is, while an offset of 0 becomes -0.0 and counts as
    // past.
    formatter->formatNumeric(offset > 0 ? amount : -std::abs(amount), chosen.unit, result, status);
    return U_SUCCESS(status) ? fromUnicode(result) : QString();
}

QString IcuDateTime::formatElapsed(const QDateTime &instant, const QDateTime &reference,
                                   const QString &localeId)
{
    if (!instant.isValid() || !reference.isValid())
        return {};
    // An instant after the reference is pulled back to it, so a time stamp 5 seconds ahead of the
    // clock reads as "0 seconds ago" and not as "in 5 seconds".
    return formatRelative(std::min(instant, reference), reference, localeId);
}

bool IcuDateTime::isValidZone(const QString &zoneId)
{
    // Elsewhere an empty id selects the system zone; here it does not count as a zone name.
    if (zoneId.isEmpty())
        return false;
    // Lookup of an unknown name still returns a zone object, so validity is read from its id
    // below.
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(toUnicode(zoneId)));
    icu::UnicodeString id;
    zone->getID(id);
    return id != icu::UnicodeString(u"Etc/Unknown");
}

int IcuDateTime::utcOffsetSeconds(const QDateTime &instant, const QString &zoneId)
{
    // Bound: one zone per zone id.
    thread_local std::unordered_map<QString, std::unique_ptr<icu::TimeZone>> zones;
    auto found = zones.find(zoneId);
    if (found == zones.end())
        found = zones.emplace(zoneId, std::unique_ptr<icu::TimeZone>(createZone(zoneId))).first;
    UErrorCode status = U_ZERO_ERROR;
    int32_t rawOffset = 0;
    int32_t dstOffset = 0;
    // The false says that the time is UTC and not local wall time, which leaves no doubt in the
    // hour a clock change repeats.
    found->second->getOffset(toUDate(instant), false, rawOffset, dstOffset, status);
    // ICU gives both parts in milliseconds, and only their sum is the offset in force: New York in
    // summer has -18,000,000 + 3,600,000, so -14,400 seconds. A failed lookup gives 0, the same as
    // UTC.
    return U_SUCCESS(status) ? (rawOffset + dstOffset) / 1000 : 0;
}

QString IcuDateTime::systemZoneId()
{
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    zone->getID(id);
    return fromUnicode(id);
}

QString IcuDateTime::currentLocaleId()
{
    return QLocale::system().name();
}

IcuDateTime::Components IcuDateTime::components(const QDateTime &instant, const QString &zoneId)
{
    const auto calendar = calendarIn(zoneId);
    if (!calendar)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(toUDate(instant), status);
    // All reads share one status, and a failure sticks in it, so the single check at the end
    // covers every field.
    const auto field = [&](UCalendarDateFields name) { return calendar->get(name, status); };
    Components result;
    // The extended year runs through zero without an era: 1 BC is 0 and 2 BC is -1. instant() sets
    // the same field, so the two methods must change together.
    result.year = field(UCAL_EXTENDED_YEAR);
    // ICU counts months from 0, Components from 1; instant() takes the 1 off again.
    result.month = field(UCAL_MONTH) + 1;
    result.day = field(UCAL_DATE);
    result.hour = field(UCAL_HOUR_OF_DAY);
    result.minute = field(UCAL_MINUTE);
    result.second = field(UCAL_SECOND);
    result.millisecond = field(UCAL_MILLISECOND);
    // 1 is Sunday and 7 is Saturday.
    result.weekday = field(UCAL_DAY_OF_WEEK);
    return U_SUCCESS(status) ? result : Components{};
}

std::optional<QDateTime> IcuDateTime::instant(const Components &components, const QString &zoneId)
{
    const auto calendar = calendarIn(zoneId);
    if (!calendar)
        return std::nullopt;
    calendar->clear();
    // Lenient fields may lie outside their range and roll over, which addingDays() depends on. A
    // wall time that a clock change skips moves forward, so 02:30 becomes 03:30 where 02:00 jumps
    // to 03:00; a repeated one means its second occurrence.
    calendar->setLenient(true);
    calendar->set(UCAL_EXTENDED_YEAR, components.year);
    calendar->set(UCAL_MONTH, components.month - 1);
    calendar->set(UCAL_DATE, components.day);
    calendar->set(UCAL_HOUR_OF_DAY, components.hour);
    calendar->set(UCAL_MINUTE, components.minute);
    calendar->set(UCAL_SECOND, components.second);
    // The weekday is left out on purpose of the set fields: the date alone decides it, and after a
    // shift of days the one in Components no longer fits.
    calendar->set(UCAL_MILLISECOND, components.millisecond);
    UErrorCode status = U_ZERO_ERROR;
    const UDate date = calendar->getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return fromUDate(date);
}

QDateTime IcuDateTime::startOfDay(const QDateTime &instant, const QString &zoneId)
{
    // Works on wall-clock fields because a day with a clock change lasts 23 or 25 hours, where
    // subtracting the elapsed time could miss midnight.
    Components day = components(instant, zoneId);
    day.hour = 0;
    day.minute = 0;
    day.second = 0;
    day.millisecond = 0;
    // The class name is needed because the parameter hides the method. When the fields can't be
    // joined, the instant comes back unchanged.
    return IcuDateTime::instant(day, zoneId).value_or(instant);
}

std::optional<int> IcuDateTime::wholeDaysBetween(const QDateTime &from, const QDateTime &to,
                                                 const QString &zoneId)
{
    const auto calendar = calendarIn(zoneId);
    if (!calendar || !from.isValid() || !to.isValid())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(toUDate(from), status);
    // Counts full day steps from the first time of day, not midnights: Monday 18:00 to Wednesday
    // 09:00 is 1. Noon to noon is 1 even across a clock change, and the result is negative when
    // `to` lies earlier. The call also moves the shared calendar.
    const int32_t days = calendar->fieldDifference(toUDate(to), UCAL_DATE, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return days;
}

QDateTime IcuDateTime::addingDays(const QDateTime &instant, int days, const QString &zoneId)
{
    Components moved = components(instant, zoneId);
    // May leave the month, and instant() rolls it over: 30 January plus 3 is day 33, so 2
    // February. The wall time stays the same across a clock change, which adding 86,400 seconds
    // per day would not ensure.
    moved.day += days;
    return IcuDateTime::instant(moved, zoneId).value_or(instant);
}

QDateTime IcuDateTime::startOfMonth(const QDateTime &instant, const QString &zoneId)
{
    Components month = components(instant, zoneId);
    month.day = 1;
    month.hour = 0;
    month.minute = 0;
    month.second = 0;
    month.millisecond = 0;
    return IcuDateTime::instant(month, zoneId).value_or(instant);
}

std::optional<QDateTime> IcuDateTime::addingMonths(const QDateTime &instant, int months,
                                                   const QString &zoneId)
{
    const auto calendar = calendarIn(zoneId);
    if (!calendar || !instant.isValid())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(toUDate(instant), status);
    // add() pins the day to the target month's length: 31 January 2024 plus 1 is 29 February,
    // where rolling over would give 2 March. The pinned day is not remembered, so going back 1
    // month from there gives 29 January.
    calendar->add(UCAL_MONTH, months, status);
    const UDate moved = calendar->getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(moved), Qt::UTC);
}

std::optional<int> IcuDateTime::daysInMonth(const QDateTime &instant, const QString &zoneId)
{
    const auto calendar = calendarIn(zoneId);
    if (!calendar || !instant.isValid())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(toUDate(instant), status);
    // The actual maximum depends on the month and year just set: February gives 29 in 2024 and 28
    // in 2023.
    const int days = calendar->getActualMaximum(UCAL_DAY_OF_MONTH, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return days;
}

QStringList IcuDateTime::veryShortWeekdaySymbols(const QString &localeId)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(localeFor(localeId), status);
    if (U_FAILURE(status))
        return {};
    int32_t count = 0;
    // The array belongs to `symbols`, so the names are copied out before it goes. The order starts
    // at Sunday whatever day the locale's week begins with.
    const icu::UnicodeString *names = symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE,
                                                          icu::DateFormatSymbols::NARROW);
    QStringList result;
    // ICU's list has an empty slot 0; 1 is Sunday.
    for (int32_t i = 1; i < count; ++i)
        result.append(fromUnicode(names[i]));
    return result;
}

namespace {

// "yyyy-MM-ddTHH:mm:ss[.SSS]Z" of an instant from 1970 to 9999 written directly: the same text
// as the formatter's, at a fraction of its cost. None outside those years.
std::optional<QString> fixedUtcText(const QDateTime &instant, bool withMilliseconds)
{
    constexpr qint64 millisecondsPerDay = 86'400'000;
    // An invalid instant is mapped to -1, so one test turns it away together with times before
    // 1970, whose negative remainders would break the digits below.
    const qint64 milliseconds = instant.isValid() ? instant.toMSecsSinceEpoch() : -1;
    if (milliseconds < 0)
        return std::nullopt;
    const QDate date = QDate(1970, 1, 1).addDays(milliseconds / millisecondsPerDay);
    if (date.year() > 9999)
        return std::nullopt;
    const qint64 millisecondOfDay = milliseconds % millisecondsPerDay;
    const qint64 secondOfDay = millisecondOfDay / 1000;

    // Exactly the longer form, such as "2024-01-05T12:34:56.789Z"; the short one takes 20. The
    // length goes to QString, so no room for a null is needed.
    char16_t text[24];
    qsizetype length = 0;
    const auto put = [&text, &length](qint64 value, int width) {
        // Fills from the right and pads with zeros: 7 in width 2 writes '7', then '0' before it.
        // Digits beyond the width would be lost, which is why years above 9999 are refused first.
        for (int place = width - 1; place >= 0; --place, value /= 10)
            text[length + place] = char16_t(u'0' + value % 10);
        length += width;
    };
    const auto mark = [&text, &length](char16_t character) { text[length++] = character; };
    put(date.year(), 4);
    mark(u'-');
    put(date.month(), 2);
    mark(u'-');
    put(date.day(), 2);
    mark(u'T');
    put(secondOfDay / 3600, 2);
    mark(u':');
    // For second 45,296 of the day the hour is 12, the minute 754 % 60 = 34 and the second 56.
    put(secondOfDay / 60 % 60, 2);
    mark(u':');
    put(secondOfDay % 60, 2);
    if (withMilliseconds) {
        mark(u'.');
        put(millisecondOfDay % 1000, 3);
    }
    mark(u'Z');
    return QString(reinterpret_cast<const QChar *>(text), length);
}

} // namespace

QString IcuDateTime::iso8601(const QDateTime &instant)
{
    // Milliseconds are cut off, not rounded. Invalid instants also reach the ICU route, where
    // format() returns an empty string.
    if (std::optional<QString> text = fixedUtcText(instant, false))
        return *std::move(text);
    return format(instant, QStringLiteral("yyyy-MM-dd'T'HH:mm:ssXXXXX"), posixLocale,
                  QStringLiteral("UTC"));
}

QString IcuDateTime::iso8601WithMilliseconds(const QDateTime &instant)
{
    if (std::optional<QString> text = fixedUtcText(instant, true))
        return *std::move(text);
    // The Z is a quoted literal here and not a computed offset, so it is true only as long as the
    // zone passed along is UTC.
    return format(instant, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.SSS'Z'"), posixLocale,
                  QStringLiteral("UTC"));
}

namespace {

// The caller must know that the range lies within the text. Only ASCII digits count, as numberAt()
// subtracts '0' and would misread the digits of other scripts.
bool digitsAt(QStringView text, qsizetype from, qsizetype count)
{
    return std::all_of(text.begin() + from, text.begin() + from + count,
                       [](QChar unit) { return unit >= u'0' && unit <= u'9'; });
}

// YYYY-MM-DDTHH:MM:SS, an optional fraction, then Z or ±HH[:]MM. Checked by hand: every cached
// session's booking opening is read through here, several times a sync.
bool hasMomentShape(QStringView text)
{
    // The length comes first: 20 units is the shortest full form, and it keeps every fixed index
    // here, and text[19] below, within the text.
    if (text.size() < 20 || !digitsAt(text, 0, 4) || text[4] != u'-' || !digitsAt(text, 5, 2) ||
        text[7] != u'-' || !digitsAt(text, 8, 2) || text[10] != u'T' || !digitsAt(text, 11, 2) ||
        text[13] != u':' || !digitsAt(text, 14, 2) || text[16] != u':' || !digitsAt(text, 17, 2))
        return false;
    qsizetype at = 19;
    if (text[at] == u'.') {
        const qsizetype fraction = ++at;
        while (at < text.size() && digitsAt(text, at, 1))
            ++at;
        // Refuses a dot without digits, and a fraction that ends the text, where text[at] below
        // would read past the end.
        if (at == fraction || at == text.size())
            return false;
    }
    if (text[at] == u'Z')
        return at + 1 == text.size();
    if (text[at] != u'+' && text[at] != u'-')
        return false;
    const QStringView offset = text.sliced(at + 1);
    // Takes "+0200" and "+02:00" but not "+02". Only the shape is tested; the values are left to
    // Qt.
    return (offset.size() == 4 && digitsAt(offset, 0, 4)) ||
           (offset.size() == 5 && digitsAt(offset, 0, 2) && offset[2] == u':' &&
            digitsAt(offset, 3, 2));
}

} // namespace

namespace {

// Does not check its input, so digitsAt() must have passed the same range before.
int numberAt(QStringView text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (const QChar unit : text.sliced(from, count))
        value = value * 10 + (unit.unicode() - u'0');
    return value;
}

// The form this program writes, in UTC with whole seconds or milliseconds, read without Qt's
// general reader. Anything else, an hour of 24 or an impossible day among them, is left to Qt.
std::optional<QDateTime> plainUtcMoment(QStringView text)
{
    // Since the shape is known, 24 units ending in Z can only mean three fraction digits, at 20 to
    // 22. Other fraction lengths and numeric offsets go to Qt.
    if ((text.size() != 20 && text.size() != 24) || text.back() != u'Z')
        return std::nullopt;
    const int hour = numberAt(text, 11, 2);
    const int minute = numberAt(text, 14, 2);
    const int second = numberAt(text, 17, 2);
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const QDate date(numberAt(text, 0, 4), numberAt(text, 5, 2), numberAt(text, 8, 2));
    if (!date.isValid())
        return std::nullopt;
    const int millisecond = text.size() == 24 ? numberAt(text, 20, 3) : 0;
    return QDateTime(date, QTime(hour, minute, second, millisecond), Qt::UTC);
}

} // namespace

std::optional<QDateTime> IcuDateTime::parseIso8601(const QString &text)
{
    // Must come first: plainUtcMoment() reads fixed positions unchecked, and Qt's reader would
    // also accept a bare date or a time without a zone, which it takes as local time.
    if (!hasMomentShape(text))
        return std::nullopt;
    if (std::optional<QDateTime> plain = plainUtcMoment(text))
        return plain;
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    // An offset is folded in, so "2024-01-05T12:00:00+02:00" comes back as 10:00 UTC.
    return parsed.toUTC();
}
