/*
 * Checks how a club's sessions are grouped by priority key and how those groups are put into
 * words. The constructor takes the raw sessions, the club's zone and the current time, leaves out
 * past sessions and fills sessionsByKey; chips, descriptions and ratings are then read from that
 * map. Several tests of those readers start from an empty catalog and insert into the map by hand,
 * so classification plays no part in them. The label, time, price and availability texts are
 * static and need no catalog.
 */
#include "Models/SessionCatalog.h"

#include "SessionClassifier/SessionFamily.h"
#include "SessionClassifier/SessionTitleFormatter.h"

#include <QTimeZone>

#include <functional>

#include <gtest/gtest.h>

namespace {

const QString newYork = QStringLiteral("America/New_York");

// 2025-01-06 is a Monday.
QDateTime local(int day, int hour, int minute = 0)
{
    // Only the day varies, so it must stay within 1 to 31. New York has no clock change in
    // January, so 18:00 is 23:00 UTC throughout.
    return QDateTime(QDate(2025, 1, day), QTime(hour, minute), QTimeZone(newYork.toUtf8()));
}

Session session(const QString &id, const QString &name, const QDateTime &start, int minutes = 90)
{
    Session made;
    made.id = id;
    made.clubId = QStringLiteral("2358");
    made.name = name;
    made.sessionType = QStringLiteral("unknown");
    made.location = QStringLiteral("Court 2, Larrowvale Landing");
    made.day = start.date().toString(Qt::ISODate);
    made.startTimestamp = start.toMSecsSinceEpoch();
    made.endTimestamp = start.addSecs(minutes * 60).toMSecsSinceEpoch();
    // Earlier than every current time used here, so booking counts as open unless a test moves
    // this.
    made.bookingOpensAt = QStringLiteral("2024-12-01T00:00:00Z");
    made.cta = QStringLiteral("Register");
    return made;
}

QStringList ids(const QList<Session> &sessions)
{
    QStringList result;
    for (const Session &each : sessions)
        result.append(each.id);
    return result;
}

SessionCatalog emptyCatalog()
{
    return SessionCatalog(2358, QStringLiteral("Larrowvale Landing"), newYork, {}, false, 0, 3.5,
                          local(1, 0));
}

TEST(SessionCatalog, GroupsUpcomingSessionsByPriorityKeyInStartOrder)
{
    // Monday noon: the session on the 5th is past, and those from the 7th to the 9th are still to
    // come.
    const QDateTime now = local(6, 12);
    Session later =
        session(QStringLiteral("later"), QStringLiteral("DUPR Open Play 3.0-3.5"), local(8, 18));
    later.details = QStringLiteral("Standard text");
    Session sooner =
        session(QStringLiteral("sooner"), QStringLiteral("DUPR Open Play 3.0-3.5"), local(7, 18));
    sooner.details = QStringLiteral("Standard text");
    Session past =
        session(QStringLiteral("past"), QStringLiteral("DUPR Open Play 3.0-3.5"), local(5, 18));
    past.details = QStringLiteral("Standard text");
    Session social =
        session(QStringLiteral("social"), QStringLiteral("Sunrise Social Play 3.0+"), local(9, 8));
    social.details = QStringLiteral("Coffee after.");
    Session clinic =
        session(QStringLiteral("clinic"),
                QStringLiteral("Pickleball Clinic: Dinking 101 (3.0-3.5)"), local(9, 10));
    clinic.location.clear(); // classified under the club name given to the catalog
    // Still to come, yet it must appear under no key: the expected keys and ids below leave it
    // out.
    const Session womens = session(QStringLiteral("womens"),
                                   QStringLiteral("Women's Open Play 3.0-3.5"), local(9, 12));

    const SessionCatalog catalog(2358, QStringLiteral("Larrowvale Landing"), newYork,
                                 {later, past, social, sooner, clinic, womens}, false, 0, 3.5, now);

    EXPECT_EQ(catalog.clubId, 2358);
    EXPECT_EQ(catalog.timezone, newYork);
    // The club part is the name in lower case without its space. Titles are shortened: Sunrise
    // Social Play 3.0+ becomes Sunrise Social, and the clinic loses Pickleball and (3.0-3.5).
    const QString special = QStringLiteral("special:larrowvalelanding:Sunrise Social");
    const QString program = QStringLiteral("program:larrowvalelanding:Clinic: Dinking 101");
    EXPECT_EQ(catalog.sessionsByKey.keys(),
              QStringList({QStringLiteral("optionalMedium"), program, special}));
    EXPECT_EQ(ids(catalog.sessionsByKey.value(QStringLiteral("optionalMedium"))),
              QStringList({QStringLiteral("sooner"), QStringLiteral("later")}));
    EXPECT_EQ(catalog.locationKeys(), QStringList({program, special}));
    EXPECT_EQ(catalog.standardDescription, QStringLiteral("Standard text"));
    EXPECT_EQ(catalog.specialDescription(special), QStringLiteral("Coffee after."));
    // This group has only the standard text, which does not count as special; the clinic, checked
    // next, has no text at all.
    EXPECT_FALSE(catalog.specialDescription(QStringLiteral("optionalMedium")));
    EXPECT_FALSE(catalog.specialDescription(program));
}

TEST(SessionCatalog, SessionsStartingTogetherKeepTheirGivenOrder)
{
    const QString name = QStringLiteral("DUPR Open Play 3.0-3.5");
    // Three sessions start on the 9th at 18:00, given as b, a, c. A sort by id would give a, b, c,
    // so the expected order shows that ties are left as given.
    const QList<Session> given{session(QStringLiteral("b"), name, local(9, 18)),
                               session(QStringLiteral("late"), name, local(10, 18)),
                               session(QStringLiteral("a"), name, local(9, 18)),
                               session(QStringLiteral("early"), name, local(8, 18)),
                               session(QStringLiteral("c"), name, local(9, 18))};

    const SessionCatalog catalog(2358, QStringLiteral("Larrowvale Landing"), newYork, given, false,
                                 0, 3.5, local(6, 12));

    EXPECT_EQ(ids(catalog.sessionsByKey.value(QStringLiteral("optionalMedium"))),
              QStringList({QStringLiteral("early"), QStringLiteral("b"), QStringLiteral("a"),
                           QStringLiteral("c"), QStringLiteral("late")}));
}

TEST(SessionCatalog, PastSessionsStillGiveTheStandardDescription)
{
    Session past =
        session(QStringLiteral("past"), QStringLiteral("Open Play 3.0-3.5"), local(5, 18));
    past.details = QStringLiteral("Old text");
    // The session ended on the 5th and the time is midnight on the 6th, so it supplies its text
    // but joins no group.
    const SessionCatalog catalog(2358, QString(), newYork, {past}, false, 0, 3.5, local(6, 0));
    EXPECT_TRUE(catalog.sessionsByKey.isEmpty());
    EXPECT_EQ(catalog.standardDescription, QStringLiteral("Old text"));
    EXPECT_FALSE(emptyCatalog().standardDescription);
}

TEST(SessionCatalog, SpecialDescriptionWithoutAStandardIsAnyDescription)
{
    SessionCatalog catalog = emptyCatalog();
    Session described = session(QStringLiteral("a"), QStringLiteral("x"), local(7, 18));
    described.details = QStringLiteral("Only text");
    // The first session has no text, so the lookup must go on to the second. With no standard text
    // to compare with, any text counts.
    catalog.sessionsByKey.insert(
        QStringLiteral("k"),
        {session(QStringLiteral("b"), QStringLiteral("x"), local(7, 9)), described});
    EXPECT_EQ(catalog.specialDescription(QStringLiteral("k")), QStringLiteral("Only text"));
}

TEST(SessionCatalog, ChipsAreDistinctLabelsMostFrequentFirst)
{
    const QList<QString> names = {
        QStringLiteral("Open Play 3.0-3.5"), QStringLiteral("Open Play 3.5-4.0"),
        QStringLiteral("Open Play 3.0-3.5"), QStringLiteral("Open Play 4.0-4.5"),
        QStringLiteral("Open Play 3.5-4.0"), QStringLiteral("Open Play 3.0-3.5")};
    SessionCatalog catalog = emptyCatalog();
    QList<Session> list;
    // The index is both the id and the day offset. The first name occurs at 0, 2 and 5, the second
    // at 1 and 4 and the third at 3, so the counts are 3, 2 and 1.
    for (int index = 0; index < names.size(); ++index)
        list.append(session(QString::number(index), names[index], local(7 + index, 18)));
    catalog.sessionsByKey.insert(QStringLiteral("optionalSmall"), list);

    const QString a = SessionCatalog::chipLabel(list[0]);
    const QString b = SessionCatalog::chipLabel(list[1]);
    const QString c = SessionCatalog::chipLabel(list[3]);
    // If two labels were equal, the order checked next would prove nothing.
    ASSERT_TRUE(a != b && b != c && a != c);
    EXPECT_EQ(catalog.chips(QStringLiteral("optionalSmall")), QStringList({a, b, c}));
    EXPECT_EQ(ids(catalog.sessions(QStringLiteral("optionalSmall"), b)),
              QStringList({QStringLiteral("1"), QStringLiteral("4")}));
    EXPECT_TRUE(catalog.chips(QStringLiteral("notHeld")).isEmpty());
}

TEST(SessionCatalog, ProgramChipsNameTheFirstInstructor)
{
    Session clinic =
        session(QStringLiteral("c"), QStringLiteral("Pickleball Clinic: Serves"), local(7, 9));
    // chipLabel() is static and sees only the session, so the program key has to be in its type.
    clinic.sessionType = QStringLiteral("program:larrowvalelanding:Clinic: Serves");
    const QString plain = SessionTitleFormatter::chipLabel(clinic.name, SessionType::unknown);
    EXPECT_EQ(SessionCatalog::chipLabel(clinic), plain);

    clinic.instructors = QStringList{QStringLiteral("Ada Lovelace (sub for Grace Hopper)"),
                                     QStringLiteral("Other Coach")};
    EXPECT_EQ(SessionCatalog::chipLabel(clinic), plain + QStringLiteral(" • Ada L."));

    // An empty name must not leave a bullet with nothing after it.
    clinic.instructors = QStringList{QString()};
    EXPECT_EQ(SessionCatalog::chipLabel(clinic), plain);

    clinic.sessionType = QStringLiteral("allLevels");
    clinic.instructors = QStringList{QStringLiteral("Ada Lovelace")};
    EXPECT_EQ(SessionCatalog::chipLabel(clinic),
              SessionTitleFormatter::chipLabel(clinic.name, SessionType::allLevels));
}

TEST(SessionCatalog, IsDuprRatedByKeyOrTitles)
{
    SessionCatalog catalog = emptyCatalog();
    EXPECT_TRUE(catalog.isDuprRated(QStringLiteral("mandatoryLarge")));
    EXPECT_TRUE(catalog.isDuprRated(QStringLiteral("singleMandatory")));
    EXPECT_FALSE(catalog.isDuprRated(QStringLiteral("singleOptional")));
    // The key alone says not rated, but one title with the word mandatory, here in capitals, turns
    // the answer.
    catalog.sessionsByKey.insert(
        QStringLiteral("singleOptional"),
        {session(QStringLiteral("s"), QStringLiteral("Singles MANDATORY ladder"), local(7, 9))});
    EXPECT_TRUE(catalog.isDuprRated(QStringLiteral("singleOptional")));
}

TEST(SessionCatalog, ShortName)
{
    // The result is the first word plus the initial of the last, so Mary Ann Smith gives Mary S.
    // The bracketed note must not count as a last name, or Cher (sub for Sonny) would gain an
    // initial. Repeated and outer spaces make no difference.
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("Ada Lovelace (sub for Grace Hopper)"), QStringLiteral("Ada L.")},
        {QStringLiteral("Mary Ann Smith"), QStringLiteral("Mary S.")},
        {QStringLiteral("  Ada   Lovelace "), QStringLiteral("Ada L.")},
        {QStringLiteral("Cher"), QStringLiteral("Cher")},
        {QStringLiteral("Cher (sub for Sonny)"), QStringLiteral("Cher")},
        {QString(), QString()},
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(SessionCatalog::shortName(name), expected) << name.toStdString();
}

TEST(SessionCatalog, TimeRange)
{
    struct Case
    {
        QDateTime start;
        QDateTime end;
        QString expected;
    };
    // AM or PM is written once when both ends share it and twice when they do not, as in 10 AM–1
    // PM. Full hours lose their minutes, and hour 0 is shown as 12.
    const QList<Case> cases = {
        {local(6, 18), local(6, 19, 30), QStringLiteral("6–7:30 PM")},
        {local(6, 10), local(6, 13), QStringLiteral("10 AM–1 PM")},
        {local(6, 9, 5), local(6, 10), QStringLiteral("9:05–10 AM")},
        {local(6, 0), local(6, 0, 30), QStringLiteral("12–12:30 AM")},
        {local(6, 11, 30), local(6, 12), QStringLiteral("11:30 AM–12 PM")},
    };
    for (const Case &entry : cases) {
        EXPECT_EQ(SessionCatalog::timeRange(entry.start, entry.end, newYork), entry.expected)
            << entry.expected.toStdString();
    }
    // The zone argument decides, not the zone of the times passed in: 18:00 in New York is 16:00
    // in Denver.
    EXPECT_EQ(
        SessionCatalog::timeRange(local(6, 18), local(6, 19, 30), QStringLiteral("America/Denver")),
        QStringLiteral("4–5:30 PM"));
}

TEST(SessionCatalog, ScheduleSummary)
{
    const QDateTime now = local(5, 12);
    const auto at = [](int day, int hour, int minute = 0) {
        return session(QString::number(day * 100 + hour), QStringLiteral("x"),
                       local(day, hour, minute));
    };
    EXPECT_FALSE(SessionCatalog::scheduleSummary({}, newYork, now));
    EXPECT_FALSE(SessionCatalog::scheduleSummary({at(4, 18)}, newYork, now));

    // Two single sessions make no pattern, so the earliest start is named, although it is given
    // second.
    EXPECT_EQ(SessionCatalog::scheduleSummary({at(8, 18), at(6, 18)}, newYork, now),
              QStringLiteral("Next: Mon Jan 6, 6–7:30 PM"));
    EXPECT_EQ(SessionCatalog::scheduleSummary({at(6, 18), at(13, 18), at(20, 18)}, newYork, now),
              QStringLiteral("Usually Mon 6–7:30 PM"));
    // Two weekdays at the same time share one entry. At different times, as in the next check,
    // each gets its own, and the earlier time of day goes first even though Monday comes before
    // Tuesday.
    EXPECT_EQ(
        SessionCatalog::scheduleSummary(
            {at(6, 18), at(13, 18), at(20, 18), at(8, 18), at(15, 18), at(22, 18)}, newYork, now),
        QStringLiteral("Usually Mon & Wed 6–7:30 PM"));
    EXPECT_EQ(
        SessionCatalog::scheduleSummary(
            {at(6, 18), at(13, 18), at(20, 18), at(7, 10), at(14, 10), at(21, 10)}, newYork, now),
        QStringLiteral("Usually Tue 10–11:30 AM · Mon 6–7:30 PM"));

    // Three frequent slots, 12 sessions, 21 days from first to last start: 12 / ceil(22 / 7).
    QList<Session> many;
    // Mondays and Tuesdays at 18:00 end up with four sessions each and Wednesdays with three once
    // the 29th is removed; the morning of the 6th brings the total back to 12. With three
    // recurring slots the text no longer lists them but gives a rate: 12 sessions over 4 weeks.
    for (const int day : {6, 13, 20, 27})
        many << at(day, 18) << at(day + 1, 18) << at(day + 2, 18);
    many.removeLast();
    many << at(6, 8);
    EXPECT_EQ(SessionCatalog::scheduleSummary(many, newYork, now),
              QStringLiteral("About 3 a week"));
}

TEST(SessionCatalog, MoneyAndPriceText)
{
    EXPECT_EQ(SessionCatalog::money(15), QStringLiteral("$15"));
    EXPECT_EQ(SessionCatalog::money(12.5), QStringLiteral("$12.50"));
    EXPECT_EQ(SessionCatalog::money(0), QStringLiteral("$0"));

    const auto priced = [](std::optional<double> price, std::optional<bool> paid = {}) {
        Session made = session(QStringLiteral("p"), QStringLiteral("x"), local(7, 9));
        made.price = price;
        made.isPaid = paid;
        return made;
    };
    EXPECT_EQ(SessionCatalog::priceText({priced(10), priced(10), priced(15)}),
              QStringLiteral("$10–$15"));
    EXPECT_EQ(SessionCatalog::priceText({priced(12.5), priced({})}), QStringLiteral("$12.50"));
    // A paid flag without any price gives the bare sign; a flag that is false or unset gives no
    // text.
    EXPECT_EQ(SessionCatalog::priceText({priced({}), priced({}, true)}), QStringLiteral("$"));
    EXPECT_FALSE(SessionCatalog::priceText({priced({}, false), priced({})}));
    EXPECT_FALSE(SessionCatalog::priceText({}));
}

TEST(SessionCatalog, AvailabilityText)
{
    const QDateTime now = local(6, 12);
    struct Case
    {
        const char *name;
        std::function<void(Session &)> change;
        QString expected;
    };
    // Cancel Waitlist also contains Cancel and must not be taken for a booking. The button text is
    // compared without regard to case. 23:00 UTC on the 7th is 6 PM in New York. With no places
    // left and no waitlist count, a Register button still reads as Open.
    const QList<Case> cases = {
        {"cancelWaitlist", [](Session &s) { s.cta = QStringLiteral("Cancel Waitlist"); },
         QStringLiteral("On waitlist")},
        {"cancel", [](Session &s) { s.cta = QStringLiteral("CANCEL"); },
         QStringLiteral("✅ Booked")},
        {"opensLater",
         [](Session &s) { s.bookingOpensAt = QStringLiteral("2025-01-07T23:00:00Z"); },
         QStringLiteral("Opens Jan 7 at 6:00 PM")},
        {"oneOpenSpot", [](Session &s) { s.registrationRemainingSpots = 1; },
         QStringLiteral("1 open spot")},
        {"oneOfEight",
         [](Session &s) {
             s.registrationRemainingSpots = 1;
             s.registrationTotalSpots = 8;
         },
         QStringLiteral("1/8 open spots")},
        {"firstPresentCountWins",
         [](Session &s) {
             // The reservation count goes before spotsRemaining, so the text says 3 and not 9.
             s.reservationRemainingSpots = 3;
             s.spotsRemaining = 9;
         },
         QStringLiteral("3 open spots")},
        {"noneLeftWaitlisted",
         [](Session &s) {
             // A count of 0 is still a count: the 0 in reservationTotalWaitlisted is used, and the
             // 4 in waitlistCount is not reached.
             s.spotsRemaining = 0;
             s.reservationTotalWaitlisted = 0;
             s.waitlistCount = 4;
         },
         QStringLiteral("0 waitlisted")},
        {"noneLeftRegister", [](Session &s) { s.registrationRemainingSpots = 0; },
         QStringLiteral("Open")},
        {"waitlistCta", [](Session &s) { s.cta = QStringLiteral("Waitlist"); },
         QStringLiteral("Waitlist")},
        {"fullCta", [](Session &s) { s.cta = QStringLiteral("Full"); }, QStringLiteral("Full")},
    };
    for (const Case &entry : cases) {
        Session subject = session(QStringLiteral("s"), QStringLiteral("x"), local(8, 18));
        entry.change(subject);
        EXPECT_EQ(SessionCatalog::availabilityText(subject, newYork, now), entry.expected)
            << entry.name;
    }
}

} // namespace
