/*
 * Checks which sessions the filter keeps, the priority key it writes into sessionType, and which
 * session wins when times overlap. The fixture sets a 3.5 doubles rating and a New York home; a
 * test then changes the config and passes it through BotConfigValues::of again for each filter
 * call, so a change counts from the next call on. The clock starts on 15 January 2025, a week
 * before the sessions, so they lie in the future unless a test moves it.
 */
#include "SettingsFixture.h"

#include "Services/Sync/SessionFilterService.h"
#include "SessionClassifier/SessionFamily.h"
#include "Stores/BotConfigValues.h"

#include <QLocale>

namespace {

QStringList idsOf(const QList<Session> &sessions)
{
    QStringList ids;
    for (const Session &session : sessions)
        ids.append(session.id);
    return ids;
}

// Keeps the order of the keys, which is their rank when conflicts are resolved: the earlier row
// wins.
BotConfigStore::PriorityList rows(const QStringList &keys)
{
    BotConfigStore::PriorityList list;
    for (const QString &key : keys)
        list.append(std::make_shared<PriorityItem>(key, true));
    return list;
}

const QString mixed = QStringLiteral("Open Play 3.0-4.0");          // optionalMedium at 3.5
const QString mandatory = QStringLiteral("DUPR Mandatory 3.0-4.0"); // mandatoryMedium at 3.5
const QString tooLow = QStringLiteral("Open Play 2.0-2.5");

class SessionFilterServiceTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        // 3.5 lies inside the 3.0-4.0 titles above and over the top of 2.0-2.5, which is what
        // makes tooLow ineligible.
        config.setDuprDoubles(QStringLiteral("3.5"));
        config.setHomeLocation(ny.location);
        config.setHomeTimezone(ny.timezone);
    }

    // Wednesday 22 January 2025 at the given hour and minute, at the club's own wall clock.
    static QDateTime wednesday(int hour, int minute = 0)
    {
        // session() takes only the date and the time from this value and reads them in the club's
        // zone, so the zone of the machine running the tests does not matter.
        return QDateTime(QDate(2025, 1, 22), QTime(hour, minute));
    }

    const Club &ny = clubIn(QStringLiteral("America/New_York"));
    const Club &la = clubIn(QStringLiteral("America/Los_Angeles"));
};

TEST_F(SessionFilterServiceTest, KeepsFutureEligibleSessionsWithTheirPriorityKeyInInputOrder)
{
    // The two kept sessions overlap, 19:00 to 20:30 and 18:00 to 19:30, and the later one is given
    // first. Both must come back unsorted; only "low" goes, for its level.
    const QList<Session> kept = SessionFilterService::filterSessions(
        {session(QStringLiteral("b"), mandatory, ny, wednesday(19)),
         session(QStringLiteral("low"), tooLow, ny, wednesday(18)),
         session(QStringLiteral("a"), mixed, ny, wednesday(18))},
        *BotConfigValues::of(config), clock.now());

    // Stops the test on a wrong list, since the lines below index into it.
    ASSERT_EQ(idsOf(kept), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(kept[0].sessionType, QStringLiteral("mandatoryMedium"));
    EXPECT_EQ(kept[1].sessionType, QStringLiteral("optionalMedium"));
}

TEST_F(SessionFilterServiceTest, ASessionStartingExactlyNowIsDroppedUnlessItIsForBookMissed)
{
    const Session now = session(QStringLiteral("now"), mixed, ny, wednesday(18));
    // Now equals the start to the millisecond, so this pins the edge: a session counts as started
    // at its start, not just after it.
    clock.set(now.startDate());

    EXPECT_TRUE(
        SessionFilterService::filterSessions({now}, *BotConfigValues::of(config), clock.now())
            .isEmpty());
    // Ignoring the schedule lifts the day and hour limits only; a session that has started is
    // still dropped.
    EXPECT_TRUE(SessionFilterService::filterSessionsIgnoringSchedule(
                    {now}, *BotConfigValues::of(config), clock.now())
                    .isEmpty());
    clock.advance(3'600'000);
    // missedPool is given no current time, so a start that has passed cannot rule the session out.
    EXPECT_EQ(idsOf(SessionFilterService::missedPool({now}, *BotConfigValues::of(config))),
              QStringList{QStringLiteral("now")});
}

TEST_F(SessionFilterServiceTest, RatingsAreReadInTheCLocaleUnderACommaDecimalLocale)
{
    // Holds the default locale from before the change. The default is shared by the whole process,
    // so it has to be put back or later tests would run under the German one.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    config.setDuprDoubles(QStringLiteral("4.25"));
    config.setDuprSingles(QString());

    EXPECT_EQ(SessionFilterService::rating(config.duprDoubles()), 4.25);
    EXPECT_EQ(SessionFilterService::rating(config.duprSingles()), 0);
    // The German locale would read this as 4.25. Getting 0 shows that the default locale plays no
    // part and that unreadable text counts as no rating.
    EXPECT_EQ(SessionFilterService::rating(QStringLiteral("4,25")), 0);
    EXPECT_EQ(SessionFilterService::rating(QStringLiteral("abc")), 0);
    const QList<Session> kept = SessionFilterService::filterSessions(
        {session(QStringLiteral("x"), QStringLiteral("Open Play 4.0-4.5"), ny, wednesday(18))},
        *BotConfigValues::of(config), clock.now());
    QLocale::setDefault(saved);
    EXPECT_EQ(idsOf(kept), QStringList{QStringLiteral("x")});
}

TEST_F(SessionFilterServiceTest, ATitleKeyedBeforeIsKeyedAgainForOtherRatings)
{
    const Session ranged =
        session(QStringLiteral("x"), QStringLiteral("Open Play 4.0-4.5"), ny, wednesday(18));
    // Only the rating changes between calls; the title stays the same. A key remembered by title
    // alone would pass the first call and fail the second: 4.25 is inside 4.0-4.5, 3.0 is below
    // it.
    const auto keptWith = [&](const QString &doubles) {
        config.setDuprDoubles(doubles);
        return SessionFilterService::filterSessions({ranged}, *BotConfigValues::of(config),
                                                    clock.now())
            .size();
    };
    EXPECT_EQ(keptWith(QStringLiteral("4.25")), 1);
    EXPECT_EQ(keptWith(QStringLiteral("3.0")), 0);
    EXPECT_EQ(keptWith(QStringLiteral("4.25")), 1);
}

// The time is wall-clock time at the Los Angeles club. The name becomes part of the test's name,
// so it must be unique and made of letters, digits or underscores.
struct ScheduleCase
{
    const char *name;
    int hour;
    int minute;
    bool inside;
};

class ScheduleEdges : public SessionFilterServiceTest,
                      public ::testing::WithParamInterface<ScheduleCase>
{};

TEST_P(ScheduleEdges, WindowEndsAreInclusiveInTheClubsOwnZone)
{
    const ScheduleCase &c = GetParam();
    // The Los Angeles club is judged on its own clock although home is in New York.
    const Session at = session(QStringLiteral("s"), mixed, la, wednesday(c.hour, c.minute));
    // The window is the default one, 17:00 to 23:30 on a Wednesday. New York is three hours ahead,
    // so judging there would turn cases around: 16:59 would become 19:59 and pass, and 23:30 would
    // become 02:30 on Thursday and fail.
    EXPECT_EQ(SessionFilterService::filterSessions({at}, *BotConfigValues::of(config), clock.now())
                  .size(),
              c.inside ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(SessionFilterService, ScheduleEdges,
                         ::testing::Values(ScheduleCase{"AtStart", 17, 0, true},
                                           ScheduleCase{"AtEnd", 23, 30, true},
                                           ScheduleCase{"MinuteBefore", 16, 59, false},
                                           ScheduleCase{"MinuteAfter", 23, 31, false},
                                           ScheduleCase{"EveningInLosAngeles", 18, 30, true},
                                           ScheduleCase{"Morning", 9, 0, false}),
                         [](const auto &param) { return std::string(param.param.name); });

TEST_F(SessionFilterServiceTest, ScheduleDaysAndUnreadableWindows)
{
    const Session evening = session(QStringLiteral("s"), mixed, ny, wednesday(18));
    const QString zone = ny.timezone;
    auto schedule = DayScheduleEntry::defaultWeekdaySchedule();
    EXPECT_TRUE(SessionFilterService::isWithinSchedule(evening, schedule, zone));

    schedule[QStringLiteral("wednesday")].enabled = false;
    EXPECT_FALSE(SessionFilterService::isWithinSchedule(evening, schedule, zone));
    // A day without an entry is closed, just like a disabled one.
    schedule.remove(QStringLiteral("wednesday"));
    EXPECT_FALSE(SessionFilterService::isWithinSchedule(evening, schedule, zone));

    // A missing start opens the whole day.
    schedule[QStringLiteral("wednesday")] = {true, QString(), QStringLiteral("23:30"), 2};
    EXPECT_TRUE(SessionFilterService::isWithinSchedule(evening, schedule, zone));
    // A minute needs two digits. Were "7:5" read as 7:05, the window would end at 8:00 and 18:00
    // would fall outside; it passes because the start is unreadable.
    schedule[QStringLiteral("wednesday")] = {true, QStringLiteral("7:5"), QStringLiteral("8:00"),
                                             2};
    EXPECT_TRUE(SessionFilterService::isWithinSchedule(evening, schedule, zone));
    // The session starts exactly at the end of the window, which still counts. Only its start is
    // compared: it runs on until 19:30.
    schedule[QStringLiteral("wednesday")] = {true, QStringLiteral("9:00"), QStringLiteral("18:00"),
                                             2};
    EXPECT_TRUE(SessionFilterService::isWithinSchedule(evening, schedule, zone));
    // The ends are not swapped when the start is the later one: 02:00 to 22:00 would have let
    // 18:00 in.
    schedule[QStringLiteral("wednesday")] = {true, QStringLiteral("22:00"), QStringLiteral("02:00"),
                                             2};
    EXPECT_FALSE(SessionFilterService::isWithinSchedule(evening, schedule, zone));
    // One minute short of the start. This also shows that a one-digit hour is readable, since an
    // unreadable start would have opened the day.
    schedule[QStringLiteral("wednesday")] = {true, QStringLiteral("9:00"), QStringLiteral("17:59"),
                                             2};
    EXPECT_FALSE(SessionFilterService::isWithinSchedule(evening, schedule, zone));

    // A start that is not a time of day leaves the whole day open, however the end reads.
    for (const char16_t *text : {u"24:00", u"7:60", u"123:00", u"1:234", u"-1:00", u"+9:00",
                                 u" 9:00", u"9:00 ", u"9.00", u"\u0669:\u0660\u0660"}) {
        // With the end at 8:00, a start wrongly accepted as a time would shut 18:00 out, so each
        // text passes only if it is refused. The last one is 9:00 in Arabic-Indic digits.
        schedule[QStringLiteral("wednesday")] = {true, QString::fromUtf16(text),
                                                 QStringLiteral("8:00"), 2};
        EXPECT_TRUE(SessionFilterService::isWithinSchedule(evening, schedule, zone))
            << QString::fromUtf16(text).toStdString();
    }
}

TEST_F(SessionFilterServiceTest, UnknownClubsAreJudgedInTheHomeZoneThenInNewYork)
{
    Session elsewhere = session(QStringLiteral("s"), mixed, la, wednesday(18));
    // The clubId still names the Los Angeles club. The location alone decides the zone here, or
    // the session would pass at 18:00 under both settings below.
    elsewhere.location = QStringLiteral("Court 3, Nowhere Gym");
    // 18:00 in Los Angeles is 21:00 in New York and 02:00 the next morning in UTC.
    config.setHomeTimezone(QStringLiteral("UTC"));
    EXPECT_TRUE(
        SessionFilterService::filterSessions({elsewhere}, *BotConfigValues::of(config), clock.now())
            .isEmpty());
    // A zone id that does not exist falls back to New York, where 21:00 is inside the window.
    config.setHomeTimezone(QStringLiteral("Not/AZone"));
    EXPECT_EQ(
        SessionFilterService::filterSessions({elsewhere}, *BotConfigValues::of(config), clock.now())
            .size(),
        1);
}

TEST_F(SessionFilterServiceTest, AnOtherClubUsesItsOwnEnabledKeysOnlyWithItsOwnList)
{
    config.setPriorityItems(rows({QStringLiteral("optionalMedium")}));
    const QList<Session> sessions = {session(QStringLiteral("mixed"), mixed, la, wednesday(18)),
                                     session(QStringLiteral("mand"), mandatory, la, wednesday(19))};
    // Reads the config anew at each call, so the same two sessions show the effect of each setting
    // below.
    const auto keptIds = [&] {
        return idsOf(SessionFilterService::filterSessions(sessions, *BotConfigValues::of(config),
                                                          clock.now()));
    };
    EXPECT_EQ(keptIds(), QStringList{QStringLiteral("mixed")});

    config.setOtherClubPriorityItems({{la.id, rows({QStringLiteral("mandatoryMedium")})}});
    // Three settings must agree before the club's own list counts: the list itself, this flag and
    // membership in the other club ids. Until then the main list applies.
    config.setOtherClubUseSeparatePriorities({la.id});
    EXPECT_EQ(keptIds(), QStringList{QStringLiteral("mixed")}) << "not an other club yet";
    config.setOtherClubIds({la.id});
    EXPECT_EQ(keptIds(), QStringList{QStringLiteral("mand")});
    // The club's own list is still stored, but without the flag it is ignored and the main list
    // decides again.
    config.setOtherClubUseSeparatePriorities({});
    EXPECT_EQ(keptIds(), QStringList{QStringLiteral("mixed")});
}

TEST_F(SessionFilterServiceTest, ARepeatedTitleIsKeyedForEachPlaceAndCategory)
{
    // The same key the filter builds for a clinic of this title at this club. It has to be a row
    // of the list, or the clinic would be dropped.
    const QString clinicKey = SessionFamily::programKey(ny.name, SessionFamily::programName(mixed));
    config.setPriorityItems(rows({QStringLiteral("optionalMedium"), clinicKey}));
    config.setOtherClubIds({la.id});
    config.setOtherClubPriorityItems({{la.id, rows({QStringLiteral("mandatoryMedium")})}});
    config.setOtherClubUseSeparatePriorities({la.id});
    Session clinic = session(QStringLiteral("clinic"), mixed, ny, wednesday(20));
    clinic.category = QStringLiteral("Clinic");
    Session blank = session(QStringLiteral("blank"), mixed, ny, wednesday(21));
    blank.category = QString();
    // All five share one title, so a key remembered by title alone would leak from one to the
    // next. "la" is dropped because its own list holds only mandatoryMedium, and "ny again" checks
    // that the first answer still holds after the others.
    const QList<Session> kept = SessionFilterService::filterSessions(
        {session(QStringLiteral("ny"), mixed, ny, wednesday(18)),
         session(QStringLiteral("la"), mixed, la, wednesday(18)), clinic, blank,
         session(QStringLiteral("ny again"), mixed, ny, wednesday(19))},
        *BotConfigValues::of(config), clock.now());

    ASSERT_EQ(idsOf(kept), (QStringList{QStringLiteral("ny"), QStringLiteral("clinic"),
                                        QStringLiteral("blank"), QStringLiteral("ny again")}));
    EXPECT_EQ(kept[0].sessionType, QStringLiteral("optionalMedium"));
    EXPECT_EQ(kept[1].sessionType, clinicKey);
    EXPECT_EQ(kept[2].sessionType, QStringLiteral("optionalMedium"));
    EXPECT_EQ(kept[3].sessionType, QStringLiteral("optionalMedium"));
}

TEST_F(SessionFilterServiceTest, ConflictsAreResolvedByTheHomeListAndBookedSessionsStay)
{
    config.setAutoResolveConflicts(true);
    config.setPriorityItems(rows({QStringLiteral("mandatoryMedium"), QStringLiteral("allLevels"),
                                  QStringLiteral("optionalMedium")}));
    // Runs 17:30 to 19:00 and so overlaps both "third" and "first".
    Session booked = session(QStringLiteral("booked"), mixed, ny, wednesday(17, 30));
    booked.booked = true;
    const QList<Session> kept = SessionFilterService::filterSessions(
        {session(QStringLiteral("third"), mixed, ny, wednesday(18)),
         session(QStringLiteral("first"), mandatory, ny, wednesday(18, 30)),
         session(QStringLiteral("later"), mixed, ny, wednesday(21)), booked},
        *BotConfigValues::of(config), clock.now());
    // "first" (18:30) beats "third" (18:00) by its rank in the list, though it starts later. The
    // booked session stays beside "first" despite their shared half hour, and although given last
    // it comes out first, in order of start.
    EXPECT_EQ(idsOf(kept), (QStringList{QStringLiteral("booked"), QStringLiteral("first"),
                                        QStringLiteral("later")}));

    // Without the setting, overlapping sessions are both kept: 19:00 to 20:30 and 18:30 to 20:00.
    config.setAutoResolveConflicts(false);
    EXPECT_EQ(SessionFilterService::filterSessions(
                  {session(QStringLiteral("b"), mixed, ny, wednesday(19)),
                   session(QStringLiteral("a"), mandatory, ny, wednesday(18, 30))},
                  *BotConfigValues::of(config), clock.now())
                  .size(),
              2);
}

TEST_F(SessionFilterServiceTest, ResolveConflictsTiesGoToTheEarlierStartAndUnlistedKeysLose)
{
    // Sets the key by hand, so resolveConflicts is tested apart from how titles are keyed.
    const auto keyed = [&](const char *id, const char *key, int hour, int minute) {
        Session result = session(QString::fromLatin1(id), mixed, ny, wednesday(hour, minute));
        result.sessionType = QString::fromLatin1(key);
        return result;
    };
    const auto list = rows({QStringLiteral("optionalMedium")});
    EXPECT_EQ(
        idsOf(SessionFilterService::resolveConflicts(
            {keyed("late", "optionalMedium", 18, 30), keyed("early", "optionalMedium", 18, 0)},
            list)),
        QStringList{QStringLiteral("early")});
    // The list outranks the clock: the unlisted session starts half an hour earlier and still
    // loses.
    EXPECT_EQ(
        idsOf(SessionFilterService::resolveConflicts(
            {keyed("unlisted", "byopDrill", 18, 0), keyed("listed", "optionalMedium", 18, 30)},
            list)),
        QStringList{QStringLiteral("listed")});
}

TEST_F(SessionFilterServiceTest, BookableAndMissedPoolLeaveProgramsOut)
{
    Session program = session(QStringLiteral("p"), mixed, ny, wednesday(18));
    program.sessionType = SessionFamily::programKey(ny.name, QStringLiteral("Clinic"));
    // Copies differ only in id and key, so the key alone decides what is bookable. Specials stay
    // in; programs go.
    Session special = program;
    special.id = QStringLiteral("s");
    special.sessionType = SessionFamily::specialKey(ny.name, QStringLiteral("Glow"));
    Session plain = program;
    plain.id = QStringLiteral("t");
    plain.sessionType = QStringLiteral("allLevels");
    EXPECT_EQ(idsOf(SessionFilterService::bookable({program, special, plain})),
              (QStringList{QStringLiteral("s"), QStringLiteral("t")}));

    // 9:00 is before the window opens at 17:00, so this setting alone decides whether the session
    // is in the pool.
    config.setBookMissedRespectSchedule(false);
    EXPECT_EQ(
        SessionFilterService::missedPool({session(QStringLiteral("m"), mixed, ny, wednesday(9))},
                                         *BotConfigValues::of(config))
            .size(),
        1);
    config.setBookMissedRespectSchedule(true);
    EXPECT_TRUE(
        SessionFilterService::missedPool({session(QStringLiteral("m"), mixed, ny, wednesday(9))},
                                         *BotConfigValues::of(config))
            .isEmpty());
}

TEST_F(SessionFilterServiceTest, HomeClubNameMatchesTheTableIgnoringCase)
{
    config.setHomeLocation(ny.location.toUpper());
    EXPECT_EQ(SessionFilterService::homeClubName(*BotConfigValues::of(config)), ny.name);
    // A location outside the club table is returned as it stands.
    config.setHomeLocation(QStringLiteral("Somewhere Else"));
    EXPECT_EQ(SessionFilterService::homeClubName(*BotConfigValues::of(config)),
              QStringLiteral("Somewhere Else"));
}

} // namespace
