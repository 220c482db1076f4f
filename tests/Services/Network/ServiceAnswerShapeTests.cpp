/*
 * Feeds made-up club answers to the service through a fake HTTP service and checks the sessions
 * that come back. Builders wrap activities or reservations in the JSON shape the service reads,
 * and the cases spoil single values in them. One table checks when a whole answer counts as a
 * failure and when as an empty list; the other checks that long texts are shortened and direction
 * controls removed. Each test queues its answer before it runs the call that consumes it.
 */
#include "VelocourServiceFixture.h"

#include "Services/Network/ServiceText.h"

#include <QJsonArray>

#include <functional>

namespace {

// Puts the activities under one well-formed day and start time, so whatever goes wrong in a case
// comes from the activities alone.
QByteArray schedulePage(const QJsonArray &activities)
{
    const QJsonObject startTime{{QStringLiteral("time"), QStringLiteral("7:00 PM")},
                                {QStringLiteral("activities"), activities}};
    const QJsonObject day{
        {QStringLiteral("day"), QStringLiteral("2025-01-10")},
        {QStringLiteral("dayParts"),
         QJsonArray{QJsonObject{{QStringLiteral("startTimes"), QJsonArray{startTime}}}}}};
    return QJsonDocument(QJsonObject{{QStringLiteral("results"), QJsonArray{day}}})
        .toJson(QJsonDocument::Compact);
}

QByteArray reservationList(const QJsonArray &reservations)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("results"), reservations}})
        .toJson(QJsonDocument::Compact);
}

// The name is a JSON value rather than a text so that a case can send a wrong type, such as 12,
// beside a proper id.
QJsonObject activity(const QString &id, const QJsonValue &name = QStringLiteral("Open Play 3.0+"))
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}};
}

// The event id and the type can be spoiled one at a time, as with 41 for the id or 3 for the type.
// The other fields keep readable values, so the outcome hangs on the spoiled one.
QJsonObject reservation(const QJsonValue &eventId,
                        const QJsonValue &type = QStringLiteral("Pickleball"))
{
    return {{QStringLiteral("reservationType"), type},
            {QStringLiteral("eventId"), eventId},
            {QStringLiteral("start"), QStringLiteral("2025-01-10T19:00:00")},
            {QStringLiteral("eventName"), QStringLiteral("Open Play 3.0+")}};
}

struct WholeAnswerCase
{
    const char *label;
    // True sends the body through fetchAndParseReservations, false through fetchSchedule.
    bool reservations;
    QByteArray body;
    // Sessions the call returns; none when it must fail.
    std::optional<int> sessions;
};

class ServiceWholeAnswer : public VelocourServiceTest,
                           public ::testing::WithParamInterface<WholeAnswerCase>
{};

// A page whose entries all fail to read is a failed fetch: taken for an empty schedule or no
// reservations, it would remove every event and reminder.
TEST_P(ServiceWholeAnswer, FailsOnlyWhenNoEntryCouldBeRead)
{
    const WholeAnswerCase &answer = GetParam();
    // The status is a success in each case, so a failure can only come from reading the body.
    http.enqueue(FakeHTTPService::answer(200, answer.body));
    // Taken once, so that both ends of the seven days rest on the same instant.
    const QDateTime start = clock.now();
    Outcome<QList<Session>> outcome =
        answer.reservations
            ? run(service.fetchAndParseReservations(auth, QStringLiteral("UTC"), start,
                                                    start.addDays(7), context))
            : run(service.fetchSchedule(auth, QStringLiteral("Rundelvale"), QStringLiteral("UTC"),
                                        start, start.addDays(7), context));

    // No count and a count of 0 are opposites here: the first demands an error, the second a
    // successful call with an empty list.
    if (!answer.sessions) {
        ASSERT_TRUE(outcome.vcError.has_value()) << outcome.otherError.toStdString();
        EXPECT_EQ(outcome.vcError->kind(), VCError::Kind::unexpectedResponse);
        // The wording is checked as well as the kind, to tell this failure from other unexpected
        // responses.
        EXPECT_TRUE(outcome.vcError->description().contains(QStringLiteral("could be read")))
            << outcome.vcError->description().toStdString();
        return;
    }
    ASSERT_TRUE(outcome.value.has_value()) << outcome.otherError.toStdString();
    EXPECT_EQ(outcome.value->size(), *answer.sessions);
}

// What decides is whether an entry could be read, not whether it gave a session. A cancelled
// activity or a Tennis reservation is understood and left out, so the answer is a success with 0
// sessions, just like an empty list. Entries with a number for an id, or an id of 100,000 digits,
// are not understood, and if there is nothing else the call fails. A single good entry among bad
// ones is enough for success, with 1 session.
INSTANTIATE_TEST_SUITE_P(
    Network, ServiceWholeAnswer,
    ::testing::Values(
        WholeAnswerCase{
            "ActivitiesOfWrongTypes", false,
            schedulePage({QJsonObject{{QStringLiteral("id"), 7}, {QStringLiteral("name"), 3.5}},
                          QJsonObject{{QStringLiteral("id"), true},
                                      {QStringLiteral("name"), QJsonArray{}}},
                          activity(QStringLiteral("x"), 12)}),
            std::nullopt},
        WholeAnswerCase{"ActivitiesThatAreNoObjects", false,
                        schedulePage({QStringLiteral("a"), 2, QJsonValue::Null}), std::nullopt},
        WholeAnswerCase{"ActivityIdsTooLongToBeIds", false,
                        schedulePage({activity(QString(100'000, QLatin1Char('7')))}), std::nullopt},
        WholeAnswerCase{"OneReadableActivityAmongBadOnes", false,
                        schedulePage({QJsonObject{{QStringLiteral("id"), 7}},
                                      activity(QStringLiteral("good"))}),
                        1},
        WholeAnswerCase{"OnlyCancelledActivities", false,
                        schedulePage({QJsonObject{{QStringLiteral("id"), QStringLiteral("c")},
                                                  {QStringLiteral("name"), QStringLiteral("x")},
                                                  {QStringLiteral("isCanceled"), true}}}),
                        0},
        WholeAnswerCase{"NoActivities", false, schedulePage({}), 0},
        WholeAnswerCase{"ReservationsOfWrongTypes", true,
                        reservationList({reservation(41), reservation(QJsonValue::Null),
                                         reservation(QStringLiteral("r"), 3)}),
                        std::nullopt},
        WholeAnswerCase{
            "ReservationsOfAnotherKind", true,
            reservationList({reservation(QStringLiteral("t"), QStringLiteral("Tennis"))}), 0},
        WholeAnswerCase{"OneReadableReservationAmongBadOnes", true,
                        reservationList({reservation(41), reservation(QStringLiteral("r"))}), 1},
        WholeAnswerCase{"NoReservations", true, reservationList({}), 0}),
    [](const auto &test) { return std::string(test.param.label); });

// Shows what follows from right to left whatever its letters are, until U+202C ends it.
const QString rightToLeftOverride(QChar(0x202E));
// Closes an isolate such as the one firstStrongIsolate opens. A test below also sends it alone,
// with nothing to close.
const QString popIsolate(QChar(0x2069));
const QString firstStrongIsolate(QChar(0x2068));
const QString ellipsis(QChar(0x2026));

struct TextCase
{
    const char *label;
    // The key under which the text is sent; field takes the same word to find where the session
    // holds it.
    const char *key;
    QString sent;
    // What the session holds in that field.
    std::function<void(const QString &)> check;
};

// Maps a key of the sent activity to the session's member, where description is held as details. A
// missing category or details reads as empty text, which fails the check of each case instead of
// dereferencing nothing.
QString field(const Session &session, const QString &key)
{
    if (key == QStringLiteral("name"))
        return session.name;
    if (key == QStringLiteral("location"))
        return session.location;
    if (key == QStringLiteral("category"))
        return session.category.value_or(QString());
    return session.details.value_or(QString());
}

// Allows a few units of slack because a cut may have to move back to a character's edge. With a
// limit of 100, lengths from 93 to 100 pass, the ellipsis included, so a text cut far too short
// fails as well.
void isCutTo(const QString &text, qsizetype limit)
{
    EXPECT_LE(text.size(), limit);
    EXPECT_GT(text.size(), limit - 8);
    EXPECT_TRUE(text.endsWith(ellipsis));
}

class ServiceTextOfASession : public VelocourServiceTest,
                              public ::testing::WithParamInterface<TextCase>
{};

TEST_P(ServiceTextOfASession, IsBoundedAndReadsInItsOwnDirection)
{
    const TextCase &text = GetParam();
    QJsonObject sent = activity(QStringLiteral("s1"));
    // Replaces the default name when the key is name and adds a field otherwise, so the activity
    // stays readable in each case.
    sent.insert(QString::fromLatin1(text.key), text.sent);
    http.enqueue(FakeHTTPService::answer(200, schedulePage({sent})));

    const auto outcome =
        run(service.fetchSchedule(auth, QStringLiteral("Rundelvale"), QStringLiteral("UTC"),
                                  clock.now(), clock.now().addDays(7), context));

    ASSERT_TRUE(outcome.value.has_value());
    // The list must hold its one session before first() is called on it.
    ASSERT_EQ(outcome.value->size(), 1);
    const Session &session = outcome.value->first();
    const QString held = field(session, QString::fromLatin1(text.key));
    // Each direction control is a single UTF-16 unit, so going through the text unit by unit
    // misses none.
    for (const QChar unit : held)
        EXPECT_FALSE(ServiceText::isDirectionControl(unit.unicode()));
    text.check(held);
}

// The huge texts are plain letters, so the cut can fall close to the limit that isCutTo expects.
// NameTurnedBackwards loses its two controls but not its odd spelling: the letters stay in the
// order they were sent, and without the override they no longer pass for "Open Play 3.0-3.5". The
// descriptions are sent with HTML tags, which are gone from the held text.
INSTANTIATE_TEST_SUITE_P(
    Network, ServiceTextOfASession,
    ::testing::Values(
        TextCase{"HugeName", "name", QString(100'000, QLatin1Char('n')),
                 [](const QString &held) { isCutTo(held, ServiceText::shortLimit); }},
        TextCase{"HugeLocation", "location", QString(100'000, QLatin1Char('l')),
                 [](const QString &held) { isCutTo(held, ServiceText::shortLimit); }},
        TextCase{"HugeCategory", "category", QString(100'000, QLatin1Char('c')),
                 [](const QString &held) { isCutTo(held, ServiceText::shortLimit); }},
        TextCase{"HugeDescription", "description",
                 QStringLiteral("<p>") + QString(300'000, QLatin1Char('d')) +
                     QStringLiteral("</p>"),
                 [](const QString &held) { isCutTo(held, ServiceText::longLimit); }},
        TextCase{"NameTurnedBackwards", "name",
                 rightToLeftOverride + QStringLiteral("5.3-0.3 yalP nepO") + QChar(0x202C),
                 [](const QString &held) { EXPECT_EQ(held, QStringLiteral("5.3-0.3 yalP nepO")); }},
        TextCase{
            "LocationWithIsolates", "location",
            firstStrongIsolate + QStringLiteral("Court 2, Rundelvale") + popIsolate,
            [](const QString &held) { EXPECT_EQ(held, QStringLiteral("Court 2, Rundelvale")); }},
        TextCase{"DescriptionWithEmbedding", "description",
                 QStringLiteral("<b>Bring</b> ") + QChar(0x202B) + QStringLiteral("water") +
                     QChar(0x202C),
                 [](const QString &held) { EXPECT_EQ(held, QStringLiteral("Bring water")); }}),
    [](const auto &test) { return std::string(test.param.label); });

// Repeats the text checks for reservations, which come from another call and whose name is sent as
// eventName.
TEST_F(VelocourServiceTest, ReservationTextsAreBoundedAndReadInTheirOwnDirection)
{
    QJsonObject sent = reservation(QStringLiteral("r1"));
    sent.insert(QStringLiteral("eventName"),
                QString(rightToLeftOverride + QString(50'000, QLatin1Char('e'))));
    sent.insert(QStringLiteral("location"), QString(QStringLiteral("Court 1") + popIsolate));
    http.enqueue(FakeHTTPService::answer(200, reservationList({sent})));

    const auto outcome = run(service.fetchAndParseReservations(
        auth, QStringLiteral("UTC"), clock.now(), clock.now().addDays(7), context));

    ASSERT_TRUE(outcome.value.has_value());
    ASSERT_EQ(outcome.value->size(), 1);
    isCutTo(outcome.value->first().name, ServiceText::shortLimit);
    // The override was sent in front of the first letter, so a name that starts with that letter
    // shows it was removed; the length check alone would not.
    EXPECT_TRUE(outcome.value->first().name.startsWith(QLatin1Char('e')));
    EXPECT_EQ(outcome.value->first().location, QStringLiteral("Court 1"));
}

} // namespace
