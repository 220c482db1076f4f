#pragma once

#include "SessionClassifier/TitleDateFormat.h"
#include "SessionClassifier/TitleFormatConfig.h"
#include "SessionClassifier/TitleSection.h"
#include "SessionClassifier/TitleTimeFormat.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The short texts a member sees of a session outside the program: calendar and reminder titles,
// the date-and-time text and the chip label. `sessionType` is a SessionType raw value,
// `timeZone` the club's IANA zone id, `clubId` the club to show when the location names none.
// `localeId` only matters for TitleDateFormat::osLocale; empty means the user's current locale.
class SessionTitleFormatter
{
public:
    SessionTitleFormatter() = delete;

    static QString compactTitle(const QString &name, const QString &sessionType,
                                const QString &location, const QString &clubId,
                                const QDateTime &startDate, const QDateTime &endDate,
                                const QString &timeZone, std::optional<int> waitlistPosition,
                                std::optional<int> totalWaitlisted,
                                std::optional<int> remainingSpots, std::optional<int> totalSpots,
                                bool forceShowLocation, const TitleFormatConfig &titleFormat,
                                const QString &localeId = {});
    // Always begins "Book: ".
    static QString
    reminderCompactTitle(const QString &name, const QString &sessionType, const QString &location,
                         const QString &clubId, const QDateTime &startDate,
                         const QDateTime &endDate, const QString &timeZone,
                         std::optional<int> waitlistPosition, std::optional<int> totalWaitlisted,
                         std::optional<int> remainingSpots, std::optional<int> totalSpots,
                         bool includeWaitlist, bool forceShowLocation,
                         const TitleFormatConfig &titleFormat, const QString &localeId = {});
    static QString formatDateTimeRange(const QDateTime &start, const QDateTime &end,
                                       const QString &timeZone, TitleDateFormat dateFormat,
                                       TitleTimeFormat timeFormat, const QString &localeId = {});
    static QString chipLabel(const QString &name, const QString &sessionType);
    // Possibly empty.
    static QString clubName(const QString &fromLocation);

    // Older fixed-layout builders.
    static QString calendarTitle(const QString &name, const QString &sessionType,
                                 const QString &location, const QString &clubId,
                                 std::optional<int> waitlistPosition,
                                 std::optional<int> totalWaitlisted,
                                 std::optional<int> remainingSpots, std::optional<int> totalSpots);
    static QString reminderTitle(const QString &name, const QString &sessionType);

private:
    struct Piece
    {
        TitleSection section;
        QString text;
    };

    // The wall-clock time of an instant in a club's zone. The en_US_POSIX time texts ("h",
    // "h:mm", "a", "HH:mm") all follow from it, so each instant is read from ICU once.
    struct ClockTime
    {
        int hour = 0;
        int minute = 0;

        QString hour12() const;
        QString twoDigitHour() const;
        QString twoDigitMinute() const;
        QString period() const;
    };

    static ClockTime clockTime(const QDateTime &date, const QString &timeZone);
    static QString ratingLabel(const QString &from);
    static std::optional<QString> unusualNameSubtitle(const QString &from);
    static std::optional<QString> genderModifier(const QString &from);
    static bool byopKeywordPresent(const QString &in);
    static std::optional<QString> extractSubtitle(const QString &from);
    static QString nameRatingSection(const QString &from, const QString &sessionType);
    static QString compactTimeStr(const ClockTime &time, bool showPeriod);
    static QString time12(const ClockTime &time, bool alwaysMinutes);
    static QString formatTimeRange(const QDateTime &start, const QDateTime &end,
                                   const QString &timeZone, TitleTimeFormat timeFormat);
    static QString extractCourtSection(const QString &from);
    static QString formatClubName(const QString &name);
    static QString appendWaitlistSuffix(const QString &to, std::optional<int> waitlistPosition,
                                        std::optional<int> totalWaitlisted,
                                        std::optional<int> remainingSpots,
                                        std::optional<int> totalSpots);
    static QString legacyCategoryLabel(const QString &sessionType);
    static QString extractCourt(const QString &from);

    static QString joinedPieces(const QList<Piece> &pieces, TitleSeparator separator);
};
