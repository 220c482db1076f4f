#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The one place that talks to ICU for dates: fixed-pattern formatting and strict parsing (UTS #35
// patterns used exactly as written), locale styles, zone validity, Gregorian components and
// ISO 8601. Every function is safe to call from any thread; formatters are cached per thread.
class IcuDateTime
{
public:
    // A locale or zone id left empty means the user's current locale or the system's zone.
    static inline const QString posixLocale = QStringLiteral("en_US_POSIX");

    enum class Style
    {
        None,
        Short,
        Medium,
        Long,
        Full
    };

    struct Components
    {
        int year = 0;
        int month = 0; // 1…12
        int day = 0;   // 1…31
        int hour = 0;  // 0…23
        int minute = 0;
        int second = 0;
        int millisecond = 0;
        int weekday = 0; // 1 = Sunday … 7 = Saturday

        bool operator==(const Components &) const = default;
    };

    static QString format(const QDateTime &instant, const QString &pattern,
                          const QString &localeId = posixLocale, const QString &zoneId = {});
    // Strict: the whole text must match the pattern.
    static std::optional<QDateTime> parse(const QString &text, const QString &pattern,
                                          const QString &localeId = posixLocale,
                                          const QString &zoneId = {});
    static QString formatStyle(const QDateTime &instant, Style dateStyle, Style timeStyle,
                               const QString &localeId = {}, const QString &zoneId = {});
    // A skeleton ("yMMMd", "EEEE") names the fields; the locale decides their order and
    // punctuation.
    static QString formatSkeleton(const QDateTime &instant, const QString &skeleton,
                                  const QString &localeId = {}, const QString &zoneId = {});
    // "5 minutes ago", "in 2 days": the largest whole unit between the two instants.
    static QString formatRelative(const QDateTime &instant, const QDateTime &reference,
                                  const QString &localeId = {});
    // "5 minutes ago" for a moment that has passed; one stamped after `reference` (its clock ran
    // ahead) reads as `reference`, never as the future.
    static QString formatElapsed(const QDateTime &instant, const QDateTime &reference,
                                 const QString &localeId = {});

    static bool isValidZone(const QString &zoneId);
    static QString systemZoneId();
    static QString currentLocaleId();

    static Components components(const QDateTime &instant, const QString &zoneId = {});
    // The zone's offset from UTC at that instant, daylight saving included; zones are cached per
    // thread, for callers that need the wall clock of many instants.
    static int utcOffsetSeconds(const QDateTime &instant, const QString &zoneId = {});
    // Fields out of range roll over as in Gregorian calendar arithmetic; the weekday is ignored.
    static std::optional<QDateTime> instant(const Components &components,
                                            const QString &zoneId = {});
    static QDateTime startOfDay(const QDateTime &instant, const QString &zoneId = {});
    // Whole calendar days from one instant to the other in the zone (negative when `to` is
    // earlier); none when either instant is invalid.
    static std::optional<int> wholeDaysBetween(const QDateTime &from, const QDateTime &to,
                                               const QString &zoneId = {});
    static QDateTime addingDays(const QDateTime &instant, int days, const QString &zoneId = {});
    // The first instant of the instant's month in the zone.
    static QDateTime startOfMonth(const QDateTime &instant, const QString &zoneId = {});
    // Calendar months later (earlier when negative); a day past the new month's end becomes its
    // last day. None when the calendar cannot form the result.
    static std::optional<QDateTime> addingMonths(const QDateTime &instant, int months,
                                                 const QString &zoneId = {});
    // Days of the instant's month in the zone; none when the calendar cannot tell.
    static std::optional<int> daysInMonth(const QDateTime &instant, const QString &zoneId = {});
    // The locale's narrowest stand-alone weekday names, Sunday first ("S", "M", …).
    static QStringList veryShortWeekdaySymbols(const QString &localeId = {});

    // "2024-05-01T11:45:12Z"; parsing also takes fractional seconds and numeric offsets.
    static QString iso8601(const QDateTime &instant);
    static std::optional<QDateTime> parseIso8601(const QString &text);
    // "2024-05-01T11:45:12.345Z", always in UTC with a literal "Z".
    static QString iso8601WithMilliseconds(const QDateTime &instant);
};
