#pragma once

#include "SessionClassifier/SessionType.h"
#include "SessionClassifier/TitleDateFormat.h"
#include "SessionClassifier/TitleParts.h"
#include "SessionClassifier/TitleSection.h"
#include "SessionClassifier/TitleTimeFormat.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The short texts a member sees of a session outside the program: calendar and reminder titles,
// the date-and-time text and the chip label.
class SessionTitleFormatter
{
public:
    SessionTitleFormatter() = delete;

    struct CompactTitles
    {
        QString calendar;
        QString reminder;
    };

    static QString compactTitle(const TitleParts &parts);
    // Always begins "Book: ".
    static QString reminderCompactTitle(const TitleParts &parts);
    // Both, each piece worked out once for the two.
    static CompactTitles compactTitles(const TitleParts &parts);
    static QString formatDateTimeRange(const QDateTime &start, const QDateTime &end,
                                       const QString &timeZone, TitleDateFormat dateFormat,
                                       TitleTimeFormat timeFormat, const QString &localeId = {});
    static QString chipLabel(const QString &name, SessionType sessionType);
    // Possibly empty.
    static QString clubName(const QString &fromLocation);

    // Older fixed-layout builders.
    // The dates and the zone play no part.
    static QString calendarTitle(const TitleSession &session);
    static QString reminderTitle(const QString &name, SessionType sessionType);

private:
    struct Piece
    {
        TitleSection section;
        QString text;
    };

    class SectionTexts;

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
    // Both read the lower-cased title.
    static std::optional<QString> genderModifier(const QString &lower);
    static bool byopKeywordPresent(const QString &lower);
    static std::optional<QString> extractSubtitle(const QString &from);
    static QString nameRatingSection(const QString &from, SessionType sessionType);
    static QString knownNameRatingSection(const QString &from, SessionType sessionType);
    static QString reminderCompactTitleOnce(const TitleParts &parts);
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
    static QString legacyCategoryLabel(SessionType sessionType);
    static QString extractCourt(const QString &from);

    static QString laidOut(const QList<TitleSectionConfig> &sections, const TitleParts &parts,
                           bool showCount, SectionTexts &texts);
    static const QList<TitleSectionConfig> &reminderSections(const TitleFormatConfig &format);
    static QString joinedPieces(const QList<Piece> &pieces, TitleSeparator separator);
};
