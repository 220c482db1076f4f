/*
 * Feeds small JSON pages to VelocourParsingService and compares the sessions, counts and
 * exceptions that come back with what is expected. Builder functions wrap activities or
 * reservations in the page layers the parser walks through, so a case can vary one detail and keep
 * the rest readable. Some expectations are literal values; others are computed by IcuDateTime or
 * JsonFields, which pins agreement between two ways of reading rather than a fixed answer. The
 * tests share only constants and pure helpers, so their order does not matter.
 */
#include "Services/Network/JSONReadError.h"
#include "Services/Network/JsonFields.h"
#include "Services/Network/VelocourParsingService.h"

#include "Platform/IcuDateTime.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// The zone handed to the parser as the caller's own. Tests that expect Los Angeles times still
// pass this one, which shows that a known location overrides it.
const QString newYork = QStringLiteral("America/New_York");

// Text that is not valid JSON, or whose top level is not an object, gives an empty object here
// rather than an error, so a typo in a literal shows up only as missing fields.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// One schedule page: the activities all start on 2024-05-10 at 7:00 PM.
QByteArray schedulePage(const QJsonArray &activities,
                        const QString &time = QStringLiteral("7:00 PM"))
{
    // The page is built from the inside out: activities sit under a start time, start times under
    // a day part, day parts under a day, and days under "results". The date belongs to the day and
    // the clock time to the start time, so the parser has to join the two.
    const QJsonObject startTime{{QStringLiteral("time"), time},
                                {QStringLiteral("activities"), activities}};
    const QJsonObject part{{QStringLiteral("startTimes"), QJsonArray{startTime}}};
    const QJsonObject day{{QStringLiteral("day"), QStringLiteral("2024-05-10")},
                          {QStringLiteral("dayParts"), QJsonArray{part}}};
    return QJsonDocument(QJsonObject{{QStringLiteral("results"), QJsonArray{day}}}).toJson();
}

// Builds an activity with the text id and name a session needs, then lays the extra keys over it.
// A key in extra replaces the base value, so {"id": 12} gives an activity whose id is a number,
// not one with two ids.
QJsonObject activity(QJsonObject extra = {})
{
    QJsonObject result{{QStringLiteral("id"), QStringLiteral("ev-1")},
                       {QStringLiteral("name"), QStringLiteral("Open Play 3.0-3.5")}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

// Turns a UTC literal into epoch milliseconds. The parse result is dereferenced without a check,
// so the literal must be a valid ISO 8601 time.
qint64 millis(const char *isoUtc)
{
    return IcuDateTime::parseIso8601(QString::fromLatin1(isoUtc))->toMSecsSinceEpoch();
}

TEST(VelocourParsing, ScheduleActivityBecomesASession)
{
    // The start is taken from the page's date and time, while the end comes as epoch milliseconds
    // in text. The waiting count is given under "waitlistedCount", the second of the two keys
    // accepted for it, and one of the two instructors has an empty name.
    const QByteArray page = schedulePage({activity(object(R"({
        "location": "Court 3, Rundelvale", "clubId": "951", "endTimestamp": "1715396400000",
        "spotsRemaining": 4, "waitlistedCount": 2, "cta": "Waitlist", "category": "Open Play",
        "isPaidClass": false, "description": "<p>Bring&nbsp;water &amp; shoes</p>",
        "instructors": [{"name": "Kim", "subFor": "Lee"}, {"name": ""}]})"))});
    const QList<Session> sessions = VelocourParsingService::parseSchedule(page, newYork);
    ASSERT_EQ(sessions.size(), 1);
    Session expected;
    expected.id = QStringLiteral("ev-1");
    expected.clubId = QStringLiteral("951");
    expected.name = QStringLiteral("Open Play 3.0-3.5");
    expected.sessionType = QStringLiteral("unknown");
    expected.location = QStringLiteral("Court 3, Rundelvale");
    expected.day = QStringLiteral("2024-05-10");
    expected.startTimestamp = millis("2024-05-11T02:00:00Z"); // 7:00 PM in Los Angeles
    expected.endTimestamp = 1'715'396'400'000;
    // 190 hours are 7 days and 22 hours: from 2024-05-11T02:00Z back 7 days is 05-04T02:00Z, and
    // 22 hours less is 05-03T04:00Z.
    expected.bookingOpensAt = QStringLiteral("2024-05-03T04:00:00Z");
    expected.cta = QStringLiteral("Waitlist");
    expected.spotsRemaining = 4;
    expected.waitlistCount = 2;
    expected.category = QStringLiteral("Open Play");
    expected.isPaid = false;
    // The paragraph tags are gone, &nbsp; has become an ordinary space and &amp; a plain
    // ampersand.
    expected.details = QStringLiteral("Bring water & shoes");
    // The nameless second instructor leaves no entry, not even an empty one.
    expected.instructors = QStringList{QStringLiteral("Kim (sub for Lee)")};
    EXPECT_EQ(sessions.first(), expected);
}

TEST(VelocourParsing, BookingOpensExactly190HoursBeforeTheStart)
{
    // The activity has no location, so the caller's zone applies. With UTC the 7:00 PM start is
    // 19:00Z, and 190 hours earlier is 21:00Z on 2 May.
    const QList<Session> sessions =
        VelocourParsingService::parseSchedule(schedulePage({activity()}), QStringLiteral("UTC"));
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions.first().startTimestamp, millis("2024-05-10T19:00:00Z"));
    EXPECT_EQ(sessions.first().bookingOpensAt, QStringLiteral("2024-05-02T21:00:00Z"));
}

// Plain start times are read without the strict parser: both must agree, near changes of the
// zone's offset and on texts the parser refuses too.
TEST(VelocourParsing, StartTimesReadAsTheStrictParserReadsThem)
{
    // New York skips from 2:00 to 3:00 AM on 2024-03-10, so 2:30 AM does not exist that day, and
    // 1:30 AM comes twice on 2024-11-03. The other rows cover midnight and noon, leading zeros,
    // lower-case markers, hours and minutes of unusual form, an impossible date and a date before
    // the epoch. No row states its outcome; the strict parser decides it.
    const std::pair<const char *, const char *> starts[] = {
        {"2024-03-10", "1:59 AM"},  {"2024-03-10", "2:30 AM"},  {"2024-03-10", "3:00 AM"},
        {"2024-11-03", "1:30 AM"},  {"2024-11-02", "11:45 PM"}, {"2024-05-10", "12:00 AM"},
        {"2024-05-10", "12:15 PM"}, {"2024-05-10", "06:00 AM"}, {"2024-05-10", "0:30 AM"},
        {"2024-05-10", "7:00 pm"},  {"2024-05-10", "13:00 PM"}, {"2024-05-10", "7:5 PM"},
        {"2024-02-30", "7:00 PM"},  {"1969-12-31", "7:00 PM"},
    };
    const QString utc = QStringLiteral("UTC");
    for (const auto &[day, time] : starts) {
        QByteArray page = schedulePage({activity()}, QString::fromLatin1(time));
        // The builder writes a fixed date, so the wanted one is swapped into the finished text.
        // This works because the date occurs only once in the page, as the day's value.
        page.replace("2024-05-10", day);
        const auto sessions = VelocourParsingService::parseSchedule(page, newYork);
        // The reference joins date and time with one space to match its pattern, and uses New York
        // because the activity names no location.
        const auto strict = IcuDateTime::parse(
            QString::fromLatin1(day) + QLatin1Char(' ') + QString::fromLatin1(time),
            QStringLiteral("yyyy-MM-dd h:mm a"), IcuDateTime::posixLocale, newYork);
        // A text the strict parser refuses must give no session at all. The assertion also ends
        // the test on a mismatch, so first() below is not called on an empty list.
        ASSERT_EQ(sessions.size(), strict ? 1 : 0) << day << " " << time;
        if (!strict)
            continue;
        EXPECT_EQ(sessions.first().startTimestamp, strict->toMSecsSinceEpoch())
            << day << " " << time;
        // 684,000 seconds are the 190 hours. They are subtracted as elapsed time and formatted in
        // UTC, so an offset change between opening and start does not shift the result.
        EXPECT_EQ(sessions.first().bookingOpensAt,
                  IcuDateTime::format(strict->addSecs(-684'000),
                                      QStringLiteral("yyyy-MM-dd'T'HH:mm:ssXXXXX"),
                                      IcuDateTime::posixLocale, utc))
            << day << " " << time;
    }
}

TEST(VelocourParsing, UnknownLocationUsesTheCallersZoneAndDefaultsFillTheRest)
{
    // A location that is present but not recognised is treated like a missing one for the zone:
    // 7:00 PM in New York in May is 23:00Z, where Los Angeles would give 02:00Z the next day.
    const QList<Session> sessions = VelocourParsingService::parseSchedule(
        schedulePage({activity(object(R"({"location": "Court 1, Nowhere Club"})"))}), newYork);
    ASSERT_EQ(sessions.size(), 1);
    const Session &session = sessions.first();
    EXPECT_EQ(session.startTimestamp, millis("2024-05-10T23:00:00Z"));
    EXPECT_EQ(session.endTimestamp, session.startTimestamp + 3'600'000);
    EXPECT_EQ(session.cta, QStringLiteral("Register"));
    EXPECT_FALSE(session.booked);
    // These are optionals, so the condition asks whether a value is present, not what it is. A
    // count of 0 or an isPaid of false would fail here, because a missing key must stay
    // distinguishable from such values.
    EXPECT_FALSE(session.spotsRemaining || session.waitlistCount || session.category ||
                 session.isPaid || session.details || session.instructors || session.price);
}

// One activity and whether a session must come of it. The name becomes part of the test's name, so
// it has to be unique within the suite and made of letters and digits only.
struct KeepCase
{
    const char *name;
    QJsonObject activity;
    bool kept;
};

class ScheduleActivityKept : public ::testing::TestWithParam<KeepCase>
{};

// The page holds exactly one activity, so the number of sessions alone tells whether it was kept.
TEST_P(ScheduleActivityKept, OrSkipped)
{
    const auto sessions =
        VelocourParsingService::parseSchedule(schedulePage({GetParam().activity}), newYork);
    EXPECT_EQ(sessions.size(), GetParam().kept ? 1 : 0);
}

// Only the JSON boolean true cancels an activity; the text "true" does not. Id and name must both
// be text, so a number or null in their place drops the activity. The noName case bypasses
// activity(), which would have filled the name in.
INSTANTIATE_TEST_SUITE_P(
    Network, ScheduleActivityKept,
    ::testing::Values(KeepCase{"plain", activity(), true},
                      KeepCase{"notCancelled", activity(object(R"({"isCanceled": false})")), true},
                      KeepCase{"cancelledAsTextCounts",
                               activity(object(R"({"isCanceled": "true"})")), true},
                      KeepCase{"cancelled", activity(object(R"({"isCanceled": true})")), false},
                      KeepCase{"numericId", activity(object(R"({"id": 12})")), false},
                      KeepCase{"noName", object(R"({"id": "x"})"), false},
                      KeepCase{"nullName", activity(object(R"({"name": null})")), false}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

// One form of the end time and the end expected from it. An absolute without a value stands for
// the default end, one hour after the start.
struct EndCase
{
    const char *name;
    QJsonValue endTimestamp;
    qint64 offsetFromDefault; // expected end minus the one-hour default; 0 = the default
    std::optional<qint64> absolute;
};

class ScheduleEnd : public ::testing::TestWithParam<EndCase>
{};

TEST_P(ScheduleEnd, Reads)
{
    QJsonObject entry = activity();
    // Undefined marks the case in which the page has no endTimestamp key at all.
    if (!GetParam().endTimestamp.isUndefined())
        entry.insert(QStringLiteral("endTimestamp"), GetParam().endTimestamp);
    const auto sessions = VelocourParsingService::parseSchedule(schedulePage({entry}), newYork);
    ASSERT_EQ(sessions.size(), 1);
    // The default is computed from the parsed start, so these cases do not depend on how the start
    // itself is read.
    const qint64 expected =
        GetParam().absolute.value_or(sessions.first().startTimestamp + 3'600'000);
    EXPECT_EQ(sessions.first().endTimestamp, expected);
}

// Text must be a whole number from its first to its last character: a leading plus sign is
// accepted, a leading space or a fraction is not. A JSON number may have a fraction, which is
// dropped, but 1e300 does not fit a 64-bit integer and so leads to the default, as does a boolean.
INSTANTIATE_TEST_SUITE_P(
    Network, ScheduleEnd,
    ::testing::Values(
        EndCase{"missing", QJsonValue(QJsonValue::Undefined), 0, std::nullopt},
        EndCase{"wholeText", QJsonValue(QStringLiteral("1715385600000")), 0, 1'715'385'600'000},
        EndCase{"signedText", QJsonValue(QStringLiteral("+1715385600000")), 0, 1'715'385'600'000},
        EndCase{"fractionText", QJsonValue(QStringLiteral("1715385600000.5")), 0, std::nullopt},
        EndCase{"paddedText", QJsonValue(QStringLiteral(" 1715385600000")), 0, std::nullopt},
        EndCase{"number", QJsonValue(1715385600000.0), 0, 1'715'385'600'000},
        EndCase{"fractionNumberCutTowardsZero", QJsonValue(1715385600000.9), 0, 1'715'385'600'000},
        EndCase{"hugeNumber", QJsonValue(1e300), 0, std::nullopt},
        EndCase{"boolean", QJsonValue(true), 0, std::nullopt}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

// An activity's fields as reading each key on its own gives them, the reference for the
// one-pass reading of a page.
struct LookedUp
{
    std::optional<QString> clubId, location, cta, category;
    std::optional<bool> isPaid;
    std::optional<int> spotsRemaining, waitlistCount;
    // Kept as raw objects, since only the presence of the list is compared with the session.
    std::optional<QList<QJsonObject>> instructors;
};

// Narrows to int and compares the result with the original value, so a number outside the int
// range counts as missing. 3000000000, for example, cannot survive the conversion and gives no
// value instead of a wrapped one.
std::optional<int> smallIntegerAt(const QJsonObject &object, const char *key)
{
    const auto value = JsonFields::integer(object, QString::fromLatin1(key));
    if (!value || *value != static_cast<int>(*value))
        return std::nullopt;
    return static_cast<int>(*value);
}

LookedUp lookedUp(const QJsonObject &activity)
{
    const auto text = [&](const char *key) {
        return JsonFields::text(activity, QString::fromLatin1(key));
    };
    // The fallback key is used when the first is absent or unusable, not when it is zero:
    // spotsRemaining 0 with availableSpots 6 gives 0, while spotsRemaining 3000000000 with
    // availableSpots 2 gives 2.
    const auto firstOf = [&](const char *key, const char *fallback) {
        const auto value = smallIntegerAt(activity, key);
        return value ? value : smallIntegerAt(activity, fallback);
    };
    // The values are matched to the members by position, so their order must follow the
    // declaration. The first four share a type, and swapping two of them would still compile.
    return {text("clubId"),
            text("location"),
            text("cta"),
            text("category"),
            JsonFields::boolean(activity, QStringLiteral("isPaidClass")),
            firstOf("spotsRemaining", "availableSpots"),
            firstOf("waitlistCount", "waitlistedCount"),
            JsonFields::objectList(activity, QStringLiteral("instructors"))};
}

// The activity is kept as JSON text because a QJsonObject holds one value per key, and the
// repeated keys would be lost before the parser saw them.
struct OnePassCase
{
    const char *name;
    const char *activity;
};

class ScheduleActivityFields : public ::testing::TestWithParam<OnePassCase>
{};

TEST_P(ScheduleActivityFields, ReadAsLookUpsByKeyReadThem)
{
    const QByteArray activityJson(GetParam().activity);
    // The activity text is spliced into the page unchanged, which keeps repeated keys and their
    // order as written.
    const QByteArray page = R"({"results": [{"day": "2024-05-10", "dayParts": [{"startTimes": [)"
                            R"({"time": "7:00 PM", "activities": [)" +
                            activityJson + "]}]}]}]}";
    // The same text is read a second time through QJsonDocument, so the value it keeps for a
    // repeated key is the one the parser has to report.
    const QJsonObject reference = QJsonDocument::fromJson(activityJson).object();
    // A malformed case would give an empty reference, so this stops the test before anything is
    // compared with it.
    ASSERT_FALSE(reference.isEmpty());
    const auto sessions = VelocourParsingService::parseSchedule(page, newYork);
    ASSERT_EQ(sessions.size(), 1);
    const Session &session = sessions.first();
    const LookedUp expected = lookedUp(reference);
    EXPECT_EQ(session.id, JsonFields::text(reference, QStringLiteral("id")));
    EXPECT_EQ(session.name, JsonFields::text(reference, QStringLiteral("name")));
    // Club, location and button text are plain strings in a session, so a missing value becomes an
    // empty string or "Register". The fields from category on stay optional and must be absent
    // exactly when the reference is.
    EXPECT_EQ(session.clubId, expected.clubId.value_or(QString()));
    EXPECT_EQ(session.location, expected.location.value_or(QString()));
    EXPECT_EQ(session.cta, expected.cta.value_or(QStringLiteral("Register")));
    EXPECT_EQ(session.category, expected.category);
    EXPECT_EQ(session.isPaid, expected.isPaid);
    EXPECT_EQ(session.spotsRemaining, expected.spotsRemaining);
    EXPECT_EQ(session.waitlistCount, expected.waitlistCount);
    // The session holds finished instructor texts and the reference raw objects, so only their
    // presence can be compared here.
    EXPECT_EQ(session.instructors.has_value(), expected.instructors.has_value());
}

// In repeatedKeys the later "cta" is a number, so the outcome depends on which occurrence counts,
// not only on which one has a usable type. In otherKeysIgnored, "ID" and "Name" differ from the
// real keys only in case, and the id and name nested in "extra" must not leak into the activity.
INSTANTIATE_TEST_SUITE_P(
    Network, ScheduleActivityFields,
    ::testing::Values(
        OnePassCase{"onlyTheRequiredKeys", R"({"id": "a", "name": "A"})"},
        OnePassCase{"repeatedKeys",
                    R"({"id": "a", "name": "A", "cta": "Join", "id": "b", "cta": 5,
                        "spotsRemaining": 1, "spotsRemaining": 2})"},
        OnePassCase{"wrongTypes",
                    R"({"id": "a", "name": "A", "location": 7, "clubId": 951, "cta": null,
                        "category": true, "isPaidClass": "yes", "spotsRemaining": "4",
                        "waitlistCount": 2.5, "description": 5, "instructors": {"name": "K"}})"},
        OnePassCase{"fallbackCounts",
                    R"({"id": "a", "name": "A", "availableSpots": 6, "waitlistedCount": 2})"},
        OnePassCase{"countsBeforeTheirFallbacks",
                    R"({"id": "a", "name": "A", "spotsRemaining": 0, "availableSpots": 6,
                        "waitlistCount": 1, "waitlistedCount": 2})"},
        OnePassCase{"countsOutOfRangeFallBack",
                    R"({"id": "a", "name": "A", "spotsRemaining": 3000000000,
                        "availableSpots": 2, "waitlistCount": -1e12})"},
        OnePassCase{"otherKeysIgnored",
                    R"({"id": "a", "name": "A", "startTimestamp": "1", "ID": "z",
                        "extra": {"id": "z", "name": "Z"}, "Name": "Z"})"}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

// Only "d" survives. The first day's date is a number; "a" shares its list with the bare 5, which
// spoils the whole list; "b" has an impossible hour and "c" has no time. One bad day part or start
// time does not stop the ones after it from being read.
TEST(VelocourParsing, MalformedLevelsAreSkippedWhileNeighboursAreRead)
{
    const QByteArray page = QByteArrayLiteral(R"({"results": [
        {"day": 20240510, "dayParts": []},
        {"day": "2024-05-10", "dayParts": [{"startTimes": [{"time": "7:00 PM", "activities": [{"id": "a", "name": "A"}, 5]}]}]},
        {"day": "2024-05-10", "dayParts": [{"startTimes": "none"}, {"startTimes": [
            {"time": "25:00 PM", "activities": [{"id": "b", "name": "B"}]},
            {"activities": [{"id": "c", "name": "C"}]},
            {"time": "8:00 PM", "activities": [{"id": "d", "name": "D"}]}]}]}]})");
    const auto sessions = VelocourParsingService::parseSchedule(page, newYork);
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions.first().id, QStringLiteral("d"));
    // The count covers entries in activity lists whether or not they can become sessions: a, 5, b,
    // c and d make 5.
    EXPECT_EQ(VelocourParsingService::scheduleActivityCount(page), 5);
    // The combined call must give the same sessions and the same count as the two separate calls.
    const auto whole = VelocourParsingService::parseSchedulePage(page, newYork);
    EXPECT_EQ(whole.sessions, sessions);
    EXPECT_EQ(whole.activityCount, 5);
}

// The count lets a caller tell a page whose activities were all cancelled from a page with none.
// Both entries carry the same id and still count as two.
TEST(VelocourParsing, ActivityCountIncludesCancelledEntries)
{
    const QByteArray page = schedulePage(
        {activity(object(R"({"isCanceled": true})")), activity(object(R"({"isCanceled": true})"))});
    EXPECT_TRUE(VelocourParsingService::parseSchedule(page, newYork).isEmpty());
    EXPECT_EQ(VelocourParsingService::scheduleActivityCount(page), 2);
    EXPECT_EQ(VelocourParsingService::parseSchedulePage(page, newYork).activityCount, 2);
}

// The entries are pasted in as raw text, so one argument can hold several objects separated by
// commas.
QByteArray reservations(const char *entries)
{
    return QByteArray(R"({"results": [)") + entries + "]}";
}

// The start carries an offset and the end does not, yet both are expected as Los Angeles times
// because of the location: 19:00 becomes 02:00Z and 20:30 becomes 03:30Z on the next day.
TEST(VelocourParsing, ReservationBecomesABookedSession)
{
    const auto sessions = VelocourParsingService::parseReservations(
        reservations(R"({"reservationType": "Pickleball", "eventId": "r-1", "clubId": "951",
            "start": "2024-05-10T19:00:00.000-07:00", "end": "2024-05-10T20:30:00",
            "location": "Court 2, Rundelvale", "eventName": "Drill",
            "registration": {"registeredMembers": [{"spotWaitlist": 3}, {"spotWaitlist": 9}],
                             "totalWaitlisted": 5, "remainingSpots": 0}})"),
        newYork);
    ASSERT_EQ(sessions.size(), 1);
    const Session &session = sessions.first();
    EXPECT_EQ(session.id, QStringLiteral("r-1"));
    EXPECT_EQ(session.name, QStringLiteral("Drill"));
    // The day is the local date of the start; in UTC the session already falls on 11 May.
    EXPECT_EQ(session.day, QStringLiteral("2024-05-10"));
    EXPECT_EQ(session.startTimestamp, millis("2024-05-11T02:00:00Z"));
    EXPECT_EQ(session.endTimestamp, millis("2024-05-11T03:30:00Z"));
    EXPECT_EQ(session.cta, QStringLiteral("Booked"));
    EXPECT_TRUE(session.booked);
    // The two registered members have waiting positions 3 and 9, and the session reports 3.
    EXPECT_EQ(session.waitlistPosition, 3);
    EXPECT_EQ(session.reservationTotalWaitlisted, 5);
    // Zero places left is a real value here and differs from an absent one.
    EXPECT_EQ(session.reservationRemainingSpots, 0);
    EXPECT_EQ(session.bookingOpensAt, QStringLiteral("2024-05-03T04:00:00Z"));
}

TEST(VelocourParsing, ReservationTimesReadAsTheStrictParserReadsThem)
{
    // The first two fall into New York's skipped and repeated hours. The last three test hour 24,
    // missing seconds and a space in place of the T, with the strict parser again deciding whether
    // a session is due.
    const char *const starts[] = {"2024-03-10T02:30:00", "2024-11-03T01:30:00",
                                  "2024-05-10T23:59:59", "2024-05-10T24:00:00",
                                  "2024-05-10T07:00",    "2024-05-10 07:00:00"};
    for (const char *start : starts) {
        const QString json = QStringLiteral(R"({"reservationType": "Pickleball", "eventId": "r-1",
            "start": "%1.000-04:00"})")
                                 .arg(QString::fromLatin1(start));
        // The temporary UTF-8 buffer lives until the end of this statement, which is long enough
        // because reservations() copies its bytes.
        const auto sessions = VelocourParsingService::parseReservations(
            reservations(json.toUtf8().constData()), newYork);
        // The reference reads the wall-clock part alone, without the ".000-04:00" that the JSON
        // adds, and places it in New York.
        const auto strict = IcuDateTime::parse(QString::fromLatin1(start).left(19),
                                               QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"),
                                               IcuDateTime::posixLocale, newYork);
        ASSERT_EQ(sessions.size(), strict ? 1 : 0) << start;
        if (strict) {
            EXPECT_EQ(sessions.first().startTimestamp, strict->toMSecsSinceEpoch()) << start;
        }
    }
}

// Four of the five entries are dropped: another sport, the type in lower case, no eventId, and a
// start without a time of day. The last is kept although its end is unreadable, because a bad end
// only leads to the one-hour default.
TEST(VelocourParsing, ReservationDefaultsAndFilters)
{
    const auto sessions = VelocourParsingService::parseReservations(
        reservations(
            R"({"reservationType": "Tennis", "eventId": "t", "start": "2024-05-10T19:00:00"},
            {"reservationType": "pickleball", "eventId": "p", "start": "2024-05-10T19:00:00"},
            {"reservationType": "Pickleball", "start": "2024-05-10T19:00:00"},
            {"reservationType": "Pickleball", "eventId": "bad", "start": "2024-05-10"},
            {"reservationType": "Pickleball", "eventId": "w", "start": "2024-05-10T19:00:00",
             "end": "soon", "location": "Court 2, Rundelvale - WaitList"})"),
        newYork);
    ASSERT_EQ(sessions.size(), 1);
    const Session &session = sessions.first();
    EXPECT_EQ(session.id, QStringLiteral("w"));
    // A location marked as a waiting list is blanked. It does not choose the zone either: the text
    // contains Rundelvale, yet the start below is 23:00Z, which is 7:00 PM in New York.
    EXPECT_EQ(session.location, QString());
    EXPECT_EQ(session.name, QStringLiteral("Pickleball Open Play"));
    EXPECT_EQ(session.startTimestamp, millis("2024-05-10T23:00:00Z")) << "the caller's zone";
    EXPECT_EQ(session.endTimestamp, session.startTimestamp + 3'600'000);
    // The entry has no registration object, so all three values must be absent rather than zero.
    EXPECT_FALSE(session.waitlistPosition || session.reservationTotalWaitlisted ||
                 session.reservationRemainingSpots);
}

// Separates bodies that are not readable JSON, which must throw, from valid JSON of the wrong
// shape, which must count as an empty page.
struct BadBodyCase
{
    const char *name;
    QByteArray body;
    bool throws;
};

class BadBody : public ::testing::TestWithParam<BadBodyCase>
{};

TEST_P(BadBody, GivesTheNamedOutcome)
{
    const QByteArray &body = GetParam().body;
    // Each body goes through all three entry points, so they have to agree on what is an error and
    // what is merely empty.
    if (GetParam().throws) {
        EXPECT_THROW(VelocourParsingService::parseSchedule(body, newYork), JSONReadError);
        EXPECT_THROW(VelocourParsingService::parseReservations(body, newYork), JSONReadError);
        EXPECT_THROW(VelocourParsingService::scheduleActivityCount(body), JSONReadError);
    } else {
        EXPECT_TRUE(VelocourParsingService::parseSchedule(body, newYork).isEmpty());
        EXPECT_TRUE(VelocourParsingService::parseReservations(body, newYork).isEmpty());
        EXPECT_EQ(VelocourParsingService::scheduleActivityCount(body), 0);
    }
}

// Fills the buffer from a linear congruential generator with a fixed seed, so each run sees the
// same bytes and a failure can be repeated.
QByteArray junk(int size)
{
    QByteArray bytes(size, '\0');
    quint32 state = 12345;
    for (char &byte : bytes) {
        // The unsigned arithmetic wraps modulo 2^32 by definition. The top byte is used because
        // the low bits of such a generator repeat after short periods.
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// The hundred thousand open brackets must end in JSONReadError, not in a stack exhausted by
// nesting. The last four bodies parse as JSON but offer no usable activities or reservations, so
// they give empty lists and a count of 0.
INSTANTIATE_TEST_SUITE_P(
    Network, BadBody,
    ::testing::Values(
        BadBodyCase{"empty", "", true},
        BadBodyCase{"html", "<!DOCTYPE html><html><body>502 Bad Gateway</body></html>", true},
        BadBodyCase{"truncated", schedulePage({activity()}).left(60), true},
        BadBodyCase{"twoMegabytesOfJunk", junk(2 * 1024 * 1024), true},
        BadBodyCase{"deeplyNested", QByteArray(100'000, '['), true},
        BadBodyCase{"list", "[1, 2]", false}, BadBodyCase{"noResults", R"({"data": []})", false},
        BadBodyCase{"resultsOfWrongType", R"({"results": {"day": "x"}})", false},
        BadBodyCase{"resultsWithANonObject", R"({"results": [{"day": "2024-05-10"}, 1]})", false}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

TEST(VelocourParsing, PlainText)
{
    EXPECT_EQ(VelocourParsingService::plainText(std::nullopt), std::nullopt);
    // Once tags and entities are replaced only blanks remain, and that counts as no text, not as
    // an empty string.
    EXPECT_EQ(VelocourParsingService::plainText(QStringLiteral("<br/> &nbsp; <p></p>")),
              std::nullopt);
    // The text is encoded twice: &amp;quot; first becomes &quot; and then a quotation mark, so
    // &amp; has to be decoded before &quot;.
    EXPECT_EQ(VelocourParsingService::plainText(QStringLiteral("Say &amp;quot;hi&amp;quot;")),
              QStringLiteral("Say \"hi\""));
    // The typographic apostrophe becomes a plain one, the run of line breaks and spaces shrinks to
    // one space, and the trailing tab is trimmed.
    EXPECT_EQ(VelocourParsingService::plainText(
                  QStringLiteral("<b>Members&rsquo;</b>\n\n night &#39;24\t")),
              QStringLiteral("Members' night '24"));
    // A tag needs at least one character between its brackets and a closing one, so "<>" and the
    // lone "<" stay. "<<i>" is removed as a single tag and leaves a space, which keeps b and c
    // apart.
    EXPECT_EQ(VelocourParsingService::plainText(QStringLiteral("a <> b<<i>c 3 < 4")),
              QStringLiteral("a <> b c 3 < 4"));
    // A tag may run across a line break, and it is replaced by a space so that the words around it
    // do not join.
    EXPECT_EQ(VelocourParsingService::plainText(QStringLiteral("x<br\n/>y")),
              QStringLiteral("x y"));
}

TEST(VelocourParsing, InstructorText)
{
    const auto text = [](const char *json) {
        return VelocourParsingService::instructorText(object(json));
    };
    EXPECT_EQ(text(R"({"name": "Kim"})"), QStringLiteral("Kim"));
    EXPECT_EQ(text(R"({"name": "Kim", "substituteFor": "Lee"})"),
              QStringLiteral("Kim (sub for Lee)"));
    // An empty substituteFor is still text, so it settles the matter: subFor is not consulted and
    // no note is added. The number in the next case is not text, and there subFor is used.
    EXPECT_EQ(text(R"({"name": "Kim", "substituteFor": "", "subFor": "Lee"})"),
              QStringLiteral("Kim"));
    EXPECT_EQ(text(R"({"name": "Kim", "substituteFor": 4, "subFor": "Lee"})"),
              QStringLiteral("Kim (sub for Lee)"));
    // Without a usable name there is no text at all, even when a substitute is given.
    EXPECT_EQ(text(R"({"name": ""})"), std::nullopt);
    EXPECT_EQ(text(R"({"substituteFor": "Lee"})"), std::nullopt);
}

// A list of objects stays present even if none of them has a name, while a single non-object makes
// the whole list count as missing, including its valid entry "A".
TEST(VelocourParsing, InstructorListsOfOnlyNamelessEntriesAreEmptyNotAbsent)
{
    const auto sessions = VelocourParsingService::parseSchedule(
        schedulePage({activity(object(R"({"instructors": [{"bio": "x"}]})")),
                      activity(object(R"({"id": "ev-2", "instructors": [{"name": "A"}, "B"]})"))}),
        newYork);
    ASSERT_EQ(sessions.size(), 2);
    // Comparing with an empty list fails if the optional holds nothing, so this also proves that
    // the list is present.
    EXPECT_EQ(sessions[0].instructors, QStringList());
    EXPECT_EQ(sessions[1].instructors, std::nullopt) << "a list holding a non-object is no list";
}

} // namespace
