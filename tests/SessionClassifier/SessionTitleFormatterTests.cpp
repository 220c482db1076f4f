/*
 * Pins down the exact text of calendar and reminder titles built from a session's name, type,
 * place, times and player counts. Most tests start from one shared New York session, change a few
 * facts or the format, and compare the finished string. Showing a single section isolates its
 * piece, while other tests cover how pieces are ordered, joined and dropped when empty. Reminder
 * titles add the "Book: " prefix and may use their own sections. Some tests title the same session
 * repeatedly with changed input, so that a remembered result cannot pass for a fresh one.
 */
#include "ClubTime.h"
#include "QtPrinting.h"

#include "SessionClassifier/SessionTitleFormatter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The default session uses this one constant both to build its times and as its time zone, so the
// wall-clock times in the titles match the hours given here.
const char *const newYork = "America/New_York";

// One session at a club in New York on 1 August 2026, 8:00 to 9:30.
struct Session
{
    // The location names a court but no club, so the "@Elmstead1" in the titles comes from clubId.
    // The player counts are left unset, which is why the default titles carry no count suffix.
    TitleSession facts{
        .name = QStringLiteral("Pickleball Open Play: 3.0-3.75 DUPR Mandatory"),
        .sessionType = SessionType::mandatorySmall,
        .location = QStringLiteral("Indoor Pickleball Court 3"),
        .clubId = QStringLiteral("Elmstead 1"),
        .startDate = clubTime(newYork, 2026, 8, 1, 8, 0),
        .endDate = clubTime(newYork, 2026, 8, 1, 9, 30),
        .timeZone = QString::fromUtf8(newYork),
    };

    // The locale is fixed to en_US so that results do not depend on the machine that runs the
    // tests.
    QString calendar(const TitleFormatConfig &format = {}, bool forceShowLocation = false) const
    {
        return SessionTitleFormatter::compactTitle({.session = facts,
                                                    .format = format,
                                                    .forceShowLocation = forceShowLocation,
                                                    .localeId = QStringLiteral("en_US")});
    }

    // Takes one switch more than calendar(): a reminder shows the player count only when
    // includeWaitlist is set, even if its sections include the waitlist.
    QString reminder(const TitleFormatConfig &format = {}, bool includeWaitlist = false,
                     bool forceShowLocation = false) const
    {
        return SessionTitleFormatter::reminderCompactTitle({.session = facts,
                                                            .format = format,
                                                            .forceShowLocation = forceShowLocation,
                                                            .includeWaitlist = includeWaitlist,
                                                            .localeId = QStringLiteral("en_US")});
    }
};

// Lists just the sections to show, in title order. A section left out is missing from the list
// altogether, which differs from one present with visible set to false.
QList<TitleSectionConfig> sections(std::initializer_list<TitleSection> visible)
{
    QList<TitleSectionConfig> result;
    for (const TitleSection section : visible)
        result.append({section, true});
    return result;
}

TEST(SessionTitleFormatter, DefaultCalendarAndReminderTitles)
{
    const Session session;
    EXPECT_EQ(session.calendar(), text("DUPR 3.0-3.75 | Aug 1, 8–9:30AM | Court 3 @Elmstead1"));
    EXPECT_EQ(session.reminder(),
              text("Book: DUPR 3.0-3.75 | Aug 1, 8–9:30AM | Court 3 @Elmstead1"));

    // The suffix shows places taken, not places left: 6 in total minus 4 remaining gives "2/6".
    Session counted = session;
    counted.facts.remainingSpots = 4;
    counted.facts.totalSpots = 6;
    EXPECT_EQ(counted.calendar(),
              text("DUPR 3.0-3.75 | Aug 1, 8–9:30AM | Court 3 @Elmstead1 (👥 2/6)"));
    // Same counts, but includeWaitlist is off here, so the suffix stays out of the reminder
    // although the calendar title shows it.
    EXPECT_EQ(counted.reminder(),
              text("Book: DUPR 3.0-3.75 | Aug 1, 8–9:30AM | Court 3 @Elmstead1"));
    EXPECT_EQ(counted.reminder({}, true),
              text("Book: DUPR 3.0-3.75 | Aug 1, 8–9:30AM | Court 3 @Elmstead1 (👥 2/6)"));
}

// A name met before is titled afresh for another type: the section depends on both.
TEST(SessionTitleFormatter, TheSameNameUnderAnotherTypeGetsItsOwnSection)
{
    Session session;
    session.facts.name = QStringLiteral("Open Play 3.5+");
    // The name alone says neither Singles nor Drills; that word comes from the type. The closing
    // bar in each string proves that the section ends there, without pinning the date and place
    // behind it.
    const QStringList expected{QStringLiteral("Singles 3.5+ |"), QStringLiteral("Drills 3.5+ |"),
                               QStringLiteral("Singles 3.5+ |")};
    // The third entry goes back to the first type after another one has used the same name, so a
    // result remembered by name alone would show up in the second or third round.
    const QList<SessionType> types{SessionType::singleOptional, SessionType::byopDrill,
                                   SessionType::singleOptional};
    for (qsizetype index = 0; index < types.size(); ++index) {
        session.facts.sessionType = types.at(index);
        EXPECT_TRUE(session.calendar().startsWith(expected.at(index)))
            << session.calendar().toStdString();
    }
}

// Building both titles at once gives what the two builders give alone.
TEST(SessionTitleFormatter, BothTitlesAtOnceMatchEachAlone)
{
    Session session;
    session.facts.remainingSpots = 1;
    session.facts.totalSpots = 6;
    // Differs from the default in sections and separator, so the loop covers both a reminder that
    // follows the calendar and one that goes its own way.
    TitleFormatConfig ownReminder;
    ownReminder.reminderMatchesCalendar = false;
    ownReminder.reminderSections = sections({TitleSection::waitlist, TitleSection::time});
    ownReminder.separator = TitleSeparator::bullet;
    for (const TitleFormatConfig &format : {TitleFormatConfig{}, ownReminder}) {
        for (const bool includeWaitlist : {false, true}) {
            const TitleParts parts{.session = session.facts,
                                   .format = format,
                                   .includeWaitlist = includeWaitlist,
                                   .localeId = QStringLiteral("en_US")};
            const auto titles = SessionTitleFormatter::compactTitles(parts);
            EXPECT_EQ(titles.calendar, SessionTitleFormatter::compactTitle(parts));
            EXPECT_EQ(titles.reminder, SessionTitleFormatter::reminderCompactTitle(parts));
        }
    }
    // The waitlist piece is joined to its neighbour by a space, so the chosen bullet does not
    // appear. One place left of 6 gives "5/6".
    const auto own = SessionTitleFormatter::compactTitles(
        {.session = session.facts, .format = ownReminder, .includeWaitlist = true});
    EXPECT_EQ(own.reminder, text("Book: (👥 5/6) 8–9:30AM"));
}

// Reminder titles are kept once worked out: each change below alters the title, which must be
// worked out afresh.
TEST(SessionTitleFormatter, AReminderTitledBeforeIsTitledAfreshWhenAnyPartChanges)
{
    using S = TitleSection;
    TitleParts parts{.session = Session().facts,
                     .format = TitleFormatConfig{},
                     .localeId = QStringLiteral("en_US")};
    // The other change of locale below could go unseen with a fixed English date; this format
    // makes the date depend on localeId.
    parts.format.dateFormat = TitleDateFormat::osLocale;
    // The changes add up: each one acts on the parts left by those before it, so their order
    // matters. The location must be hidden before forceShowLocation can make a difference, and it
    // must be cleared before clubId counts, because a club named in the location wins. The counts
    // have to be on show while they are altered: with 4 places left, raising the total from 6 to 8
    // turns "2/6" into "4/8".
    const std::vector<std::function<void(TitleParts &)>> changes{
        [](TitleParts &p) { p.session.name = QStringLiteral("Open Play 4.0+"); },
        [](TitleParts &p) { p.session.sessionType = SessionType::byopDrill; },
        [](TitleParts &p) { p.session.location = QStringLiteral("Court 5, Rundelvale"); },
        [](TitleParts &p) {
            // Hides the location section and leaves the rest visible, which sets the stage for the
            // next change.
            for (TitleSectionConfig &config : p.format.calendarSections)
                config.visible = config.section != S::location;
        },
        [](TitleParts &p) { p.forceShowLocation = true; },
        [](TitleParts &p) { p.session.location.clear(); },
        [](TitleParts &p) { p.session.clubId = QStringLiteral("Harbor 2"); },
        [](TitleParts &p) { p.session.startDate = p.session.startDate.addDays(1); },
        [](TitleParts &p) { p.session.endDate = p.session.endDate.addSecs(1800); },
        [](TitleParts &p) { p.session.timeZone = QStringLiteral("America/Chicago"); },
        [](TitleParts &p) {
            p.includeWaitlist = true;
            p.session.remainingSpots = 4;
            p.session.totalSpots = 6;
        },
        [](TitleParts &p) { p.session.totalSpots = 8; },
        [](TitleParts &p) { p.session.remainingSpots = 0; },
        [](TitleParts &p) { p.session.totalWaitlisted = 3; },
        [](TitleParts &p) { p.session.waitlistPosition = 2; },
        [](TitleParts &p) { p.includeWaitlist = false; },
        [](TitleParts &p) { p.localeId = QStringLiteral("de_DE"); },
        [](TitleParts &p) { p.format.separator = TitleSeparator::bullet; },
        [](TitleParts &p) { p.format.timeFormat = TitleTimeFormat::hour24Range; },
    };
    QString previous = SessionTitleFormatter::reminderCompactTitle(parts);
    for (const auto &change : changes) {
        change(parts);
        const QString title = SessionTitleFormatter::reminderCompactTitle(parts);
        // Both ways of building a reminder must agree after each change, whichever of them worked
        // the title out first.
        EXPECT_EQ(title, SessionTitleFormatter::compactTitles(parts).reminder);
        // Agreement alone would not be enough, since both calls could return the same outdated
        // title. This check demands that the change is really visible in the text.
        EXPECT_NE(title, previous);
        previous = title;
    }
}

// Holds full section entries rather than bare section names, so that a case can also include a
// hidden section.
struct LayoutCase
{
    QList<TitleSectionConfig> sections;
    TitleSeparator separator;
    const char *expected;
};

// The separator is not used between all neighbours. Date and time side by side are joined by a
// comma in either order, court and location by a space, and the waitlist piece takes a space on
// both sides. Once the name stands between date and time, each gap gets the separator: "Aug 1 |
// DUPR 3.0-3.75 | 8–9:30AM". A hidden section counts as absent, so with the date hidden, name and
// time become neighbours and get the bar. The counts give 6 - 0 = 6 taken plus 3 waiting, hence
// "6/6 +3".
TEST(SessionTitleFormatter, SectionOrderSeparatorsAndJoins)
{
    Session session;
    session.facts.remainingSpots = 0;
    session.facts.totalSpots = 6;
    session.facts.totalWaitlisted = 3;
    using S = TitleSection;
    const LayoutCase cases[] = {
        {sections({S::time, S::date, S::nameRating}), TitleSeparator::bullet,
         "8–9:30AM, Aug 1 • DUPR 3.0-3.75"},
        {sections({S::nameRating, S::location, S::court, S::waitlist}), TitleSeparator::comma,
         "DUPR 3.0-3.75, @Elmstead1 Court 3 (👥 6/6 +3)"},
        {sections({S::location, S::court, S::waitlist, S::nameRating}), TitleSeparator::comma,
         "@Elmstead1 Court 3 (👥 6/6 +3) DUPR 3.0-3.75"},
        {sections({S::waitlist, S::date}), TitleSeparator::bar, "(👥 6/6 +3) Aug 1"},
        {sections({S::nameRating, S::location, S::date}), TitleSeparator::none,
         "DUPR 3.0-3.75 @Elmstead1 Aug 1"},
        {sections({S::date, S::nameRating, S::time}), TitleSeparator::bar,
         "Aug 1 | DUPR 3.0-3.75 | 8–9:30AM"},
        {sections({S::court, S::nameRating, S::location}), TitleSeparator::bar,
         "Court 3 | DUPR 3.0-3.75 | @Elmstead1"},
        {{{S::nameRating, true}, {S::date, false}, {S::time, true}},
         TitleSeparator::bar,
         "DUPR 3.0-3.75 | 8–9:30AM"},
        {sections({S::nameRating}), TitleSeparator::bar, "DUPR 3.0-3.75"},
        {{}, TitleSeparator::bar, ""},
    };
    for (const LayoutCase &c : cases) {
        TitleFormatConfig format;
        format.calendarSections = c.sections;
        format.separator = c.separator;
        EXPECT_EQ(session.calendar(format), text(c.expected)) << c.expected;
    }
}

TEST(SessionTitleFormatter, EmptyPiecesDropOutBeforeJoining)
{
    Session session;
    // This location has neither a court number nor a club after a comma. With clubId cleared as
    // well, the court and location pieces both come out empty, and the unset counts empty the
    // waitlist piece.
    session.facts.location = QStringLiteral("Outdoor Courts");
    session.facts.clubId = QString();
    TitleFormatConfig format;
    format.calendarSections = sections({TitleSection::date, TitleSection::court, TitleSection::time,
                                        TitleSection::location, TitleSection::waitlist});
    // The join is chosen after empty pieces are gone. Date and time therefore meet and take their
    // comma, although the court section stands between them in the list.
    EXPECT_EQ(session.calendar(format), text("Aug 1, 8–9:30AM"));
}

// With everything hidden the calendar title is empty, but the reminder keeps its prefix, trailing
// space included. Forcing the location brings back that one piece even though its section is
// switched off.
TEST(SessionTitleFormatter, HiddenSectionsAndForcedLocation)
{
    const Session session;
    TitleFormatConfig hidden;
    for (TitleSectionConfig &section : hidden.calendarSections)
        section.visible = false;
    EXPECT_EQ(session.calendar(hidden), QString());
    EXPECT_EQ(session.reminder(hidden), QStringLiteral("Book: "));
    EXPECT_EQ(session.calendar(hidden, true), QStringLiteral("@Elmstead1"));
    EXPECT_EQ(session.reminder(hidden, false, true), QStringLiteral("Book: @Elmstead1"));
}

TEST(SessionTitleFormatter, ReminderUsesItsOwnSectionsUnlessMatchingCalendar)
{
    const Session session;
    TitleFormatConfig format;
    // These sections have no effect yet, because reminderMatchesCalendar is true by default and
    // the reminder follows the calendar's list. They take over once the flag is cleared below.
    format.reminderSections = sections({TitleSection::time, TitleSection::nameRating});
    EXPECT_EQ(session.reminder(format),
              text("Book: DUPR 3.0-3.75 | Aug 1, 8–9:30AM | Court 3 @Elmstead1"));
    format.reminderMatchesCalendar = false;
    EXPECT_EQ(session.reminder(format), text("Book: 8–9:30AM | DUPR 3.0-3.75"));
}

// Start and end are wall-clock times in the given zone, both on the same day.
struct TimeCase
{
    const char *zone;
    int startHour;
    int startMinute;
    int endHour;
    int endMinute;
    TitleTimeFormat format;
    const char *expected;
};

// The compact format drops ":00" and writes AM or PM once when both ends share it: 8:00 to 9:30
// gives "8–9:30AM", but 11:30 to 13:00 needs both marks. Midnight reads as 12, as in "12–1:30AM".
// The full format keeps minutes and marks on both ends; the mixed one keeps both marks but drops
// ":00". The 24-hour range pads hours to two digits.
TEST(SessionTitleFormatter, TimeRangesInTheClubZone)
{
    const TimeCase cases[] = {
        {"America/New_York", 8, 0, 9, 30, TitleTimeFormat::compact12Hour, "8–9:30AM"},
        {"America/New_York", 11, 30, 13, 0, TitleTimeFormat::compact12Hour, "11:30AM–1PM"},
        {"America/Los_Angeles", 19, 0, 20, 0, TitleTimeFormat::compact12Hour, "7–8PM"},
        {"Asia/Kolkata", 11, 45, 12, 15, TitleTimeFormat::compact12Hour, "11:45AM–12:15PM"},
        {"Asia/Kolkata", 0, 0, 1, 30, TitleTimeFormat::compact12Hour, "12–1:30AM"},
        {"America/New_York", 8, 0, 9, 30, TitleTimeFormat::hour24Range, "08:00–09:30"},
        {"Asia/Kolkata", 19, 5, 20, 0, TitleTimeFormat::hour24Range, "19:05–20:00"},
        {"America/New_York", 8, 0, 9, 30, TitleTimeFormat::full12Hour, "8:00AM–9:30AM"},
        {"Europe/Berlin", 18, 0, 19, 0, TitleTimeFormat::full12Hour, "6:00PM–7:00PM"},
        {"America/New_York", 8, 0, 9, 30, TitleTimeFormat::mixed12Hour, "8AM–9:30AM"},
        {"America/Chicago", 8, 15, 10, 0, TitleTimeFormat::mixed12Hour, "8:15AM–10AM"},
    };
    for (const TimeCase &c : cases) {
        Session session;
        // The zone must change together with the times. Leaving New York in place would show the
        // same instants at different hours.
        session.facts.timeZone = QString::fromUtf8(c.zone);
        session.facts.startDate = clubTime(c.zone, 2026, 8, 1, c.startHour, c.startMinute);
        session.facts.endDate = clubTime(c.zone, 2026, 8, 1, c.endHour, c.endMinute);
        TitleFormatConfig format;
        format.calendarSections = sections({TitleSection::time});
        format.timeFormat = c.format;
        EXPECT_EQ(session.calendar(format), text(c.expected)) << c.zone << " " << c.expected;
    }
}

// Clocks in New York jump from 2:00 to 3:00 on this day, so 1:30 to 3:30 lasts one hour. The title
// must still show both wall-clock times.
TEST(SessionTitleFormatter, TimeRangeAcrossDaylightSavingChange)
{
    Session session;
    session.facts.startDate = clubTime(newYork, 2026, 3, 8, 1, 30);
    session.facts.endDate = clubTime(newYork, 2026, 3, 8, 3, 30);
    TitleFormatConfig format;
    format.calendarSections = sections({TitleSection::date, TitleSection::time});
    format.timeFormat = TitleTimeFormat::hour24Range;
    // Checks the input first: 3600 seconds instead of 7200 proves that the two times really span
    // the jump.
    EXPECT_EQ(session.facts.endDate.toSecsSinceEpoch() - session.facts.startDate.toSecsSinceEpoch(),
              3600);
    EXPECT_EQ(session.calendar(format), text("Mar 8, 01:30–03:30"));
}

TEST(SessionTitleFormatter, DateTimeRange)
{
    // In UTC this evening already falls on 1 January 2027, so the expected date is right only if
    // it is worked out in the club's zone.
    const QDateTime start = clubTime("America/Denver", 2026, 12, 31, 20, 0);
    const QDateTime end = clubTime("America/Denver", 2026, 12, 31, 21, 30);
    const QString zone = QStringLiteral("America/Denver");
    EXPECT_EQ(SessionTitleFormatter::formatDateTimeRange(start, end, zone,
                                                         TitleDateFormat::longMonthDayYear,
                                                         TitleTimeFormat::compact12Hour),
              text("December 31, 2026, 8–9:30PM"));
    // Only this call passes a locale, and the en_GB order of day and month shows in the system
    // date. The 24-hour time has its own fixed form.
    EXPECT_EQ(SessionTitleFormatter::formatDateTimeRange(
                  start, end, zone, TitleDateFormat::osLocale, TitleTimeFormat::hour24Range,
                  QStringLiteral("en_GB")),
              text("31/12/2026, 20:00–21:30"));
}

// Serves both the full title piece and the chip label, which expect different text for similar
// input.
struct NameCase
{
    const char *title;
    SessionType sessionType;
    const char *expected;
};

class NameRating : public ::testing::TestWithParam<NameCase>
{};

// Runs each case under every separator and expects the same text. The bar between rating and name
// belongs to the piece itself, so it stays in "3.0-3.5 | Sunrise Social" even when the title uses
// commas.
TEST_P(NameRating, BuildsNameAndRatingPiece)
{
    const NameCase &c = GetParam();
    Session session;
    session.facts.name = text(c.title);
    session.facts.sessionType = c.sessionType;
    TitleFormatConfig format;
    format.calendarSections = sections({TitleSection::nameRating});
    for (const TitleSeparator separator : allCases<TitleSeparator>()) {
        format.separator = separator;
        EXPECT_EQ(session.calendar(format), text(c.expected)) << c.title;
    }
}

// "DUPR" follows the session type, not the title: a singleMandatory session gains it without the
// word, while an allLevels session loses it from "DUPR Sunrise Social DUPR". "Ladies" and
// "Women's" both become "Women". Brackets that repeat the format, such as "(BYOP)" and "(1v1
// format)", are dropped and "(Indoor)" stays. Unrated spellings settle on one form, so "Not Rated
// – 3" reads "NR-3.0". Without a rating, a level word such as "Advanced" stands in, and failing
// that "All Levels".
INSTANTIATE_TEST_SUITE_P(
    Titles, NameRating,
    ::testing::Values(
        NameCase{"Pickleball Open Play - Sunrise Social 3.0-3.5", SessionType::unknown,
                 "3.0-3.5 | Sunrise Social"},
        NameCase{"Pickleball Open Play: Ladder League (Week 2) 3.0-3.5", SessionType::unknown,
                 "3.0-3.5 | Ladder League (Week 2"},
        NameCase{"Ladies DUPR Open Play 3.5-4.0 Mandatory", SessionType::mandatoryMedium,
                 "DUPR Women 3.5-4.0"},
        NameCase{"Women's DUPR Open Play 3.5-4.0 Mandatory", SessionType::mandatoryMedium,
                 "DUPR Women 3.5-4.0"},
        NameCase{"Womens DUPR Open Play 3.5-4.0 Mandatory", SessionType::mandatoryMedium,
                 "3.5-4.0 | Womens DUPR Open Play  Mandatory"},
        NameCase{"Mixed Doubles Open Play (Intermediate) 3.0+", SessionType::optionalSmall,
                 "Mixed 3.0+ (Intermediate)"},
        NameCase{"BYOP Drill 3.0-3.5", SessionType::byopDrill, "Drills 3.0-3.5"},
        NameCase{"Open Play (BYOP) (1v1 format) (Indoor) 3.0-3.5", SessionType::optionalSmall,
                 "BYOP 3.0-3.5 (Indoor)"},
        NameCase{"Bring your own partner Open Play 3.5+", SessionType::optionalMedium, "BYOP 3.5+"},
        NameCase{"Singles Mandatory 3.0-3.5", SessionType::singleMandatory, "DUPR Singles 3.0-3.5"},
        NameCase{"Men's Open Play 4.0-4.5", SessionType::optionalSmall, "Men 4.0-4.5"},
        NameCase{"Open Play NR-3.5", SessionType::allLevels, "NR-3.5"},
        NameCase{"Open Play Not Rated – 3", SessionType::allLevels, "NR-3.0"},
        NameCase{"Open Play 4.25-4.75", SessionType::optionalSmall, "4.25-4.75"},
        NameCase{"Open Play Adv. Beginner", SessionType::optionalSmall, "Adv. Beginner"},
        NameCase{"Advanced Open Play", SessionType::optionalSmall, "Advanced"},
        NameCase{"Open Play", SessionType::allLevels, "All Levels"},
        NameCase{"DUPR Sunrise Social DUPR", SessionType::allLevels, "All Levels | Sunrise Social"},
        NameCase{"Pickleball Open Play", SessionType::allLevels, "All Levels"}));

// For a drill the chip puts the rating first and adds "BYOP" only if the title mentions BYOP or
// Drill, so "Dink Lab 3.5+" shows the bare rating. The calendar piece would start with "Drills"
// for this type. Other types keep their labels in front of the rating.
TEST(SessionTitleFormatter, ChipLabels)
{
    const NameCase cases[] = {
        {"BYOP Drill 3.0-3.5", SessionType::byopDrill, "3.0-3.5 BYOP"},
        {"Skills Drill 3.5+", SessionType::byopDrill, "3.5+ BYOP"},
        {"Dink Lab 3.5+", SessionType::byopDrill, "3.5+"},
        {"Mixed BYOP Open Play (Evening) 3.0-3.5", SessionType::optionalSmall,
         "Mixed BYOP 3.0-3.5 (Evening)"},
        {"Ladies Open Play", SessionType::allLevels, "Women All Levels"},
        {"Open Play 3.0-3.5", SessionType::optionalSmall, "3.0-3.5"},
    };
    for (const NameCase &c : cases) {
        EXPECT_EQ(SessionTitleFormatter::chipLabel(text(c.title), c.sessionType), text(c.expected))
            << c.title;
    }
}

// The club is the trimmed text after the last comma. Without a comma the whole location counts as
// the club, unless it describes a court, as "Indoor Pickleball Court 3" does.
TEST(SessionTitleFormatter, ClubNamesAndLabels)
{
    const std::pair<const char *, const char *> clubs[] = {
        {"Court 2, Elmstead 1 ", "Elmstead 1"},
        {"Elmstead 1", "Elmstead 1"},
        {"Indoor Pickleball Court 3", ""},
        {"A, B ,\tHarbor View\t", "Harbor View"},
        {"", ""},
    };
    for (const auto &[location, expected] : clubs)
        EXPECT_EQ(SessionTitleFormatter::clubName(text(location)), text(expected)) << location;

    // Each word gets a capital first letter and lower case for the rest before the spaces go, so
    // different spellings of one club share a label. Double spaces leave no trace.
    const std::pair<const char *, const char *> labels[] = {
        {"ELMSTEAD  1", "@Elmstead1"},
        {"elmstead 1", "@Elmstead1"},
        {"north HILLS east", "@NorthHillsEast"},
        {"", ""},
    };
    for (const auto &[clubId, expected] : labels) {
        Session session;
        // Naming only a court forces the label to come from clubId, the value under test here.
        session.facts.location = QStringLiteral("Court 3");
        session.facts.clubId = text(clubId);
        TitleFormatConfig format;
        format.calendarSections = sections({TitleSection::location});
        EXPECT_EQ(session.calendar(format), text(expected)) << clubId;
    }

    // clubId still holds "Elmstead 1" from the default session, yet the label reads "@HarborView":
    // a club named in the location takes precedence.
    Session named;
    named.facts.location = QStringLiteral("Court 2, harbor view");
    TitleFormatConfig format;
    format.calendarSections = sections({TitleSection::court, TitleSection::location});
    EXPECT_EQ(named.calendar(format), text("Court 2 @HarborView"));
}

// Unknown and zero are different inputs here, hence the optionals: zero places left means full,
// while an unknown number says nothing.
struct CountCase
{
    std::optional<int> position;
    std::optional<int> waitlisted;
    std::optional<int> remaining;
    std::optional<int> total;
    const char *expected;
};

// A waitlist position outranks the counts, giving "2/5", or "2/?" when the number waiting is
// unknown or zero. Otherwise places taken are kept within 0 and the total: 8 left of 6 gives 0,
// and -2 left gives 6, not 8. Without a usable total, places left show as "-3" and hide the number
// waiting, which appears as "+4" only once no places are left. If nothing useful is known, the
// piece is empty.
TEST(SessionTitleFormatter, PlayerCountSuffixes)
{
    const std::optional<int> unknown;
    const CountCase cases[] = {
        {2, 5, 3, 6, "(⏳ 2/5)"},
        {2, unknown, unknown, unknown, "(⏳ 2/?)"},
        {2, 0, unknown, unknown, "(⏳ 2/?)"},
        {unknown, unknown, 4, 6, "(👥 2/6)"},
        {unknown, 3, 0, 6, "(👥 6/6 +3)"},
        {unknown, 0, 8, 6, "(👥 0/6)"},
        {unknown, unknown, -2, 6, "(👥 6/6)"},
        {unknown, 2, unknown, 6, "(👥 +2)"},
        {unknown, unknown, unknown, 6, ""},
        {unknown, unknown, 3, unknown, "(👥 -3)"},
        {unknown, 4, 3, 0, "(👥 -3)"},
        {unknown, 4, 0, unknown, "(👥 +4)"},
        {unknown, unknown, 0, unknown, ""},
        {unknown, unknown, unknown, unknown, ""},
    };
    TitleFormatConfig format;
    format.calendarSections = sections({TitleSection::waitlist});
    for (const CountCase &c : cases) {
        Session session;
        session.facts.waitlistPosition = c.position;
        session.facts.totalWaitlisted = c.waitlisted;
        session.facts.remainingSpots = c.remaining;
        session.facts.totalSpots = c.total;
        EXPECT_EQ(session.calendar(format), text(c.expected)) << c.expected;
    }
}

// These builders take no format and have their own layout: a middle dot sets off the place, and a
// bar comes before the bracketed part. With 2 of 8 places left the suffix reads "6/8".
TEST(SessionTitleFormatter, OlderBuilders)
{
    EXPECT_EQ(SessionTitleFormatter::calendarTitle(
                  {.name = QStringLiteral("DUPR Open Play (Evening) 3.0-3.5 Mandatory"),
                   .sessionType = SessionType::mandatoryMedium,
                   .location = QStringLiteral("Court 4, Elmstead 1"),
                   .clubId = QStringLiteral("elmstead 1"),
                   .remainingSpots = 2,
                   .totalSpots = 8}),
              text("DUPR 3.0-3.5 | (Evening) · Court 4 @Elmstead1 (👥 6/8)"));
    // With no court number and no clubId, the location is shown as written, trimmed and without
    // "@".
    EXPECT_EQ(
        SessionTitleFormatter::calendarTitle({.name = QStringLiteral("Social 3.0+"),
                                              .sessionType = SessionType::allLevels,
                                              .location = QStringLiteral("  Outdoor Courts ")}),
        text("3.0+ · Outdoor Courts"));
    // This reminder is built from name and type alone, so it carries no date or place. A label
    // such as "DUPR Singles" is set off from the rating by a colon here.
    EXPECT_EQ(SessionTitleFormatter::reminderTitle(QStringLiteral("Singles 3.0-3.5"),
                                                   SessionType::singleMandatory),
              text("Book: DUPR Singles: 3.0-3.5"));
    EXPECT_EQ(SessionTitleFormatter::reminderTitle(QStringLiteral("Open Play (Evening) 3.5+"),
                                                   SessionType::optionalSmall),
              text("Book: 3.5+ | (Evening)"));
}

} // namespace
