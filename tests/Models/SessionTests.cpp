/*
 * Checks how a session is written to JSON text and read back, and what it reports about booking
 * and times. Two sample sessions feed most tests: one with the 11 required fields, one with the 13
 * optional ones set as well. Writing goes through a SessionTextCache into a CompactJsonWriter;
 * reading goes through fromJson(), which gives nothing when a required key is absent or a value
 * has the wrong type.
 */
#include "Models/Session.h"
#include "Models/SessionTextCache.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// 2025-01-10 18:00 to 19:30 in New York (UTC−5).
Session minimalSession()
{
    Session session;
    session.id = QStringLiteral("ev-1");
    session.clubId = QStringLiteral("2358");
    session.name = QStringLiteral("DUPR Open Play 3.0-3.5");
    session.sessionType = QStringLiteral("unknown");
    session.location = QStringLiteral("Court 3, Larrowvale Landing");
    session.day = QStringLiteral("2025-01-10");
    // Milliseconds since 1970, here 23:00 UTC on the 10th. The end is 5,400,000 more, which is 90
    // minutes.
    session.startTimestamp = 1'736'550'000'000;
    session.endTimestamp = 1'736'555'400'000;
    session.bookingOpensAt = QStringLiteral("2025-01-02T15:00:00Z");
    session.cta = QStringLiteral("Register");
    session.booked = false;
    return session;
}

Session fullSession()
{
    Session session = minimalSession();
    session.booked = true;
    // The eight counts differ from one another, so a value read back into the wrong field would
    // show.
    session.waitlistPosition = 2;
    session.spotsRemaining = 0;
    session.waitlistCount = 5;
    session.reservationTotalWaitlisted = 6;
    session.reservationRemainingSpots = 1;
    session.registrationRemainingSpots = 3;
    session.registrationTotalWaitlisted = 4;
    session.registrationTotalSpots = 16;
    session.category = QStringLiteral("Pickleball");
    session.isPaid = true;
    session.details = QStringLiteral("Bring water.");
    session.instructors = QStringList{QStringLiteral("Ada Lovelace")};
    session.price = 12.5;
    return session;
}

// The text a store saves the sessions as, through the texts it kept from its last save.
QByteArray savedText(const QList<Session> &sessions, SessionTextCache &texts)
{
    CompactJsonWriter writer;
    texts.writeArray(writer, sessions);
    return writer.text();
}

QByteArray savedText(const QList<Session> &sessions)
{
    // A new cache holds no earlier text, so everything is written afresh; this is the yardstick
    // for saves that reuse text.
    SessionTextCache texts;
    return savedText(sessions, texts);
}

// The object a session is saved as.
QJsonObject jsonOf(const Session &session)
{
    return QJsonDocument::fromJson(savedText({session})).array().first().toObject();
}

TEST(Session, JsonRoundTripKeepsEveryField)
{
    for (const Session &session : {minimalSession(), fullSession()}) {
        const QJsonObject object = jsonOf(session);
        EXPECT_EQ(Session::fromJson(object), session);
    }
    const QJsonObject full = jsonOf(fullSession());
    EXPECT_EQ(full.size(), 24);
    EXPECT_TRUE(full.value(QStringLiteral("startTimestamp")).isDouble());
    EXPECT_EQ(full.value(QStringLiteral("startTimestamp")).toInteger(), 1'736'550'000'000);
    EXPECT_TRUE(full.value(QStringLiteral("isPaid")).isBool());
    EXPECT_TRUE(full.value(QStringLiteral("instructors")).isArray());
}

TEST(Session, SavedTextIsWhatQtWritesForTheSameValues)
{
    Session awkward = fullSession();
    awkward.name = QStringLiteral("Open Play \"3.0\"\\ \t\u00e9 \U0001F3D3 \u2028");
    // Half a surrogate pair is not a valid character, yet it must survive the trip through the
    // text.
    awkward.name.append(QChar(0xdc00));
    // Set but empty, which must be read back as such and not as absent.
    awkward.details = QString();
    awkward.instructors = QStringList();
    awkward.startTimestamp = -1;
    // Just below 2 to the power 53, so a double also holds it exactly.
    awkward.endTimestamp = 8'999'999'999'999'999;
    awkward.price = 0.1;
    Session whole = minimalSession();
    whole.price = 40.0;
    whole.isPaid = false;
    whole.spotsRemaining = -3;
    const QList<Session> sessions = {minimalSession(), fullSession(), awkward, whole};

    const QByteArray text = savedText(sessions);
    const QJsonDocument document = QJsonDocument::fromJson(text);
    ASSERT_TRUE(document.isArray());
    // Qt has parsed the text and writes it again here; equal bytes mean that key order, escapes
    // and number forms match Qt's own.
    EXPECT_EQ(document.toJson(QJsonDocument::Compact), text);
    const auto read = Session::fromJsonArray(document.array());
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, sessions);
    EXPECT_EQ(savedText({}), QByteArrayLiteral("[]"));
}

// A store keeps each session's text between saves: only an unchanged session may reuse it.
TEST(Session, ASaveReusesOnlyTheTextsOfUnchangedSessions)
{
    SessionTextCache texts;
    Session changing = fullSession();
    const Session steady = minimalSession();
    savedText({steady, changing}, texts);

    changing.spotsRemaining = 2;
    changing.booked = !changing.booked;
    // The order is swapped as well, so text reused by its place in the list would show up just as
    // stale text of the changed session would. The right side starts from a new cache.
    EXPECT_EQ(savedText({changing, steady}, texts), savedText({changing, steady}));
}

TEST(Session, AbsentOptionalsAreLeftOutAndUnknownKeysIgnored)
{
    QJsonObject object = jsonOf(minimalSession());
    EXPECT_EQ(object.size(), 11);
    EXPECT_FALSE(object.contains(QStringLiteral("price")));

    object.insert(QStringLiteral("somethingNew"), QStringLiteral("ignored"));
    // Null under an optional key reads as absent, whereas a value of the wrong type makes the
    // whole read fail.
    object.insert(QStringLiteral("price"), QJsonValue::Null);
    const std::optional<Session> read = Session::fromJson(object);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->price);
    EXPECT_FALSE(jsonOf(*read).contains(QStringLiteral("price")));
}

TEST(Session, EachRequiredKeyIsNeeded)
{
    const QJsonObject complete = jsonOf(minimalSession());
    // booked is false in this sample and is still written, so a missing key cannot stand for
    // false.
    for (const QString &key : complete.keys()) {
        QJsonObject object = complete;
        object.remove(key);
        EXPECT_FALSE(Session::fromJson(object)) << key.toStdString();
    }
}

TEST(Session, WrongTypesDoNotRead)
{
    const QJsonObject complete = jsonOf(fullSession());
    // One value is spoilt at a time in an otherwise complete object. Optional keys count too: a
    // bad price is not skipped but refuses the session.
    const QList<std::pair<QString, QJsonValue>> spoilt = {
        {QStringLiteral("booked"), QStringLiteral("true")},
        {QStringLiteral("startTimestamp"), 1.5},
        {QStringLiteral("id"), 7},
        {QStringLiteral("waitlistPosition"), QStringLiteral("2")},
        {QStringLiteral("instructors"), QJsonArray{1}},
        {QStringLiteral("price"), QStringLiteral("$12")},
    };
    for (const auto &[key, value] : spoilt) {
        QJsonObject object = complete;
        object.insert(key, value);
        EXPECT_FALSE(Session::fromJson(object)) << key.toStdString();
    }
    // One unreadable element refuses the whole list; the good session before it is not returned
    // alone.
    EXPECT_FALSE(Session::fromJsonArray(QJsonArray{complete, QJsonObject()}));
    EXPECT_FALSE(Session::fromJsonArray(QJsonObject()));
}

TEST(Session, BookingOpensDateReadsTextsWithAndWithoutZone)
{
    const QDateTime eightUtc = QDateTime(QDate(2025, 1, 10), QTime(8, 0), Qt::UTC);
    // A text without a zone is read as UTC, and 03:00 at −05:00 is 08:00 UTC. A date with no time
    // gives nothing.
    const QList<std::pair<QString, std::optional<QDateTime>>> cases = {
        {QStringLiteral("2025-01-10T08:00:00"), eightUtc},
        {QStringLiteral("2025-01-10T08:00:00Z"), eightUtc},
        {QStringLiteral("2025-01-10T03:00:00-05:00"), eightUtc},
        {QString(), std::nullopt},
        {QStringLiteral("next Friday"), std::nullopt},
        {QStringLiteral("2025-01-10"), std::nullopt},
    };
    for (const auto &[text, expected] : cases) {
        Session session = minimalSession();
        session.bookingOpensAt = text;
        EXPECT_EQ(session.bookingOpensDate(), expected) << text.toStdString();
    }
}

TEST(Session, BookingIsOpenFromTheInstantItOpens)
{
    Session session = minimalSession();
    session.bookingOpensAt = QStringLiteral("2025-01-10T08:00:00Z");
    const QDateTime opens = QDateTime(QDate(2025, 1, 10), QTime(8, 0), Qt::UTC);
    EXPECT_FALSE(session.isBookingOpen(opens.addMSecs(-1)));
    EXPECT_TRUE(session.isBookingOpen(opens));
    EXPECT_TRUE(session.isBookingOpen(opens.addSecs(60)));

    // An opening time that cannot be read does not hold booking back: the session counts as open,
    // here even a year earlier.
    session.bookingOpensAt = QStringLiteral("garbled");
    EXPECT_TRUE(session.isBookingOpen(opens.addYears(-1)));
}

TEST(Session, DisplayTimeRangeUsesTheClubZone)
{
    Session session = minimalSession();
    EXPECT_EQ(session.displayTimeRange(), QStringLiteral("Fri Jan 10, 6:00 PM–7:30 PM"));

    // The club in the location picks the zone: 18:00 in New York is 16:00 in Denver. A club that
    // is not known, as in the last case, gets New York time.
    session.location = QStringLiteral("Court 1, Nettleholt"); // America/Denver
    EXPECT_EQ(session.displayTimeRange(), QStringLiteral("Fri Jan 10, 4:00 PM–5:30 PM"));

    session.location = QStringLiteral("Court 1, Nowhere Club");
    EXPECT_EQ(session.displayTimeRange(), QStringLiteral("Fri Jan 10, 6:00 PM–7:30 PM"));
}

} // namespace
