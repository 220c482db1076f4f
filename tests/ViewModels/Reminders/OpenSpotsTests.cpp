/*
 * Checks how the priorities model looks up live open spots: which sessions it asks about, how long
 * an answer lasts, when the session cache replaces a request, and what is kept after failures, a
 * missing login or cancellation. A test sets canned answers on the fixture, runs a look-up to its
 * end, then reads the published numbers and the requests that were sent. The fixture also records
 * the set of ids being checked at every change signal, since that set is empty again once a
 * look-up ends.
 */
#include "SessionPrioritiesFixture.h"

#include "Platform/IcuDateTime.h"
#include "Stores/CacheFile.h"

#include <QFile>

namespace {

// The defaults describe a session that passes the filter: it can be registered for and has no
// opening time. It holds no spot numbers, so the cache cannot answer for it unless a test adds
// them.
Session candidate(const QString &id, const QString &cta = QStringLiteral("Register"),
                  const QString &opens = {})
{
    Session session;
    session.id = id;
    session.name = QStringLiteral("Open Play 3.0-3.5");
    session.cta = cta;
    session.bookingOpensAt = opens;
    return session;
}

QByteArray detail(int remaining, int waitlisted, int total)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("remainingSpots"), remaining},
                                     {QStringLiteral("totalWaitlisted"), waitlisted},
                                     {QStringLiteral("totalSpots"), total}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

class OpenSpotsTest : public SessionPrioritiesTest
{
protected:
    OpenSpotsTest()
    {
        // Takes a copy of the checking set at each signal. Marking and unmarking both happen
        // inside one look-up, so reading the set afterwards would miss them.
        QObject::connect(&model, &SessionPrioritiesViewModel::changed, &model,
                         [this] { checkingSeen.append(model.checkingAvailability()); });
    }

    void lookUp(const QList<Session> &sessions)
    {
        QCoro::waitFor(model.loadAvailability(sessions, &config, clock.now()));
    }

    QStringList askedIds() const
    {
        QStringList ids;
        // The id is the last path part but one: a path ending in "/open/registration" gives
        // "open".
        for (const HTTPRequest &request : requestsTo(QStringLiteral("/registration")))
            ids.append(request.url.path().section(QLatin1Char('/'), -2, -2));
        // Sorted so that the tests do not depend on the order in which requests go out.
        ids.sort();
        return ids;
    }

    // The session cache holds these sessions and its file was written `age` seconds ago.
    void cacheSessions(QList<Session> sessions, qint64 age)
    {
        for (Session &session : sessions) {
            // Starts two days ahead, so the sessions are upcoming when they are merged into the
            // store.
            session.startTimestamp = clock.now().addDays(2).toMSecsSinceEpoch();
            session.endTimestamp = clock.now().addDays(2).addSecs(3'600).toMSecsSinceEpoch();
        }
        sessionStore.merge(sessions, {}, false, QString());
        sessionStore.save();
        // The file must be fully written before its time is changed, or a late write would set the
        // time back to the present and lose the age.
        CacheFile::waitUntilWritten(home.filePath(QStringLiteral("sessions.json")));
        QFile file(home.filePath(QStringLiteral("sessions.json")));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(clock.now().addSecs(-age), QFileDevice::FileModificationTime));
    }

    QList<QSet<QString>> checkingSeen;
};

TEST_F(OpenSpotsTest, OnlyOpenBookableSessionsAreLookedUp)
{
    signIn();
    // Opening times are given without a zone mark, like 2025-03-01T18:00:00, so the last character
    // of the ISO text is cut off.
    const QString tomorrow = IcuDateTime::iso8601(clock.now().addDays(1)).chopped(1);
    const QString yesterday = IcuDateTime::iso8601(clock.now().addDays(-1)).chopped(1);
    lookUp({candidate(QStringLiteral("full"), QStringLiteral("Full")),
            candidate(QStringLiteral("booked"), QStringLiteral("Booked")),
            candidate(QStringLiteral("later"), QStringLiteral("Register"), tomorrow),
            candidate(QStringLiteral("open"), QStringLiteral("Reserve"), yesterday),
            candidate(QStringLiteral("unreadable"), QStringLiteral("Waitlist"),
                      QStringLiteral("soon"))});

    // "full" and "booked" drop out by their button text and "later" because booking opens
    // tomorrow. An opening time that cannot be read counts as already open, and a waitlist session
    // is looked up too.
    EXPECT_EQ(askedIds(), (QStringList{QStringLiteral("open"), QStringLiteral("unreadable")}));
}

TEST_F(OpenSpotsTest, ASessionCheckedWithinFifteenMinutesIsNotAskedAgain)
{
    signIn();
    registration = {{QStringLiteral("a"), detail(3, 0, 16)}};
    lookUp({candidate(QStringLiteral("a"))});
    // The clock moves in milliseconds. At 899 seconds the answer still holds; one second later it
    // is exactly 900 seconds old and is asked for again.
    clock.advance(899'000);
    lookUp({candidate(QStringLiteral("a"))});
    EXPECT_EQ(askedIds().size(), 1);
    clock.advance(1'000);
    lookUp({candidate(QStringLiteral("a"))});

    EXPECT_EQ(askedIds().size(), 2);
    EXPECT_EQ(model.availability().value(QStringLiteral("a")), (SessionAvailability{3, 0, 16}));
}

struct SessionCacheCase
{
    const char *name;
    qint64 age;
    QStringList asked;
};

// The base class is already a gtest fixture, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class SessionCacheTest : public OpenSpotsTest,
                         public ::testing::WithParamInterface<SessionCacheCase>
{};

TEST_P(SessionCacheTest, ARecentSessionCacheAnswersWhatItHolds)
{
    signIn();
    // Has two of the three numbers, which is enough for the cache to answer. The missing waitlist
    // number then stays absent instead of turning into 0.
    Session counted = candidate(QStringLiteral("cached"));
    counted.registrationRemainingSpots = 2;
    counted.registrationTotalSpots = 12;
    cacheSessions({counted, candidate(QStringLiteral("uncounted"))}, GetParam().age);
    // The live numbers differ from the cached 2 of 12, so the result shows which source was used.
    registration = {{QStringLiteral("cached"), detail(5, 1, 12)},
                    {QStringLiteral("uncounted"), detail(1, 0, 8)}};
    lookUp({candidate(QStringLiteral("cached")), candidate(QStringLiteral("uncounted"))});

    EXPECT_EQ(askedIds(), GetParam().asked);
    // One asked id means that the cache answered for "cached"; two mean that the cache was too old
    // and the live numbers won.
    EXPECT_EQ(model.availability().value(QStringLiteral("cached")),
              GetParam().asked.size() == 1 ? (SessionAvailability{2, std::nullopt, 12})
                                           : (SessionAvailability{5, 1, 12}));
    EXPECT_EQ(model.availability().value(QStringLiteral("uncounted")),
              (SessionAvailability{1, 0, 8}));
}

// The session without numbers is asked for at either age. A cache of 300 seconds is recent enough,
// one of 1,200 is not.
INSTANTIATE_TEST_SUITE_P(
    Cache, SessionCacheTest,
    ::testing::Values(SessionCacheCase{"fiveMinutesOld", 300, {QStringLiteral("uncounted")}},
                      SessionCacheCase{"twentyMinutesOld",
                                       1'200,
                                       {QStringLiteral("cached"), QStringLiteral("uncounted")}}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

TEST_F(OpenSpotsTest, FailedRequestsKeepEarlierValuesAndEveryIdLeavesTheCheckingSet)
{
    signIn();
    QList<Session> sessions;
    for (const char *id : {"a", "b", "c", "d", "e"}) {
        sessions.append(candidate(QString::fromLatin1(id)));
        registration.insert(QString::fromLatin1(id), detail(4, 0, 10));
    }
    lookUp(sessions);
    // Exactly fifteen minutes later all five answers have run out, so the second look-up asks for
    // each of them.
    clock.advance(900'000);
    failingEvents = {QStringLiteral("b"), QStringLiteral("d")};
    for (const char *id : {"a", "c", "e"})
        registration.insert(QString::fromLatin1(id), detail(1, 2, 10));
    // Drops the sets of the first look-up, so first() below belongs to the second one.
    checkingSeen.clear();
    lookUp(sessions);

    EXPECT_EQ(model.availability().value(QStringLiteral("a")), (SessionAvailability{1, 2, 10}));
    EXPECT_EQ(model.availability().value(QStringLiteral("b")), (SessionAvailability{4, 0, 10}));
    EXPECT_EQ(model.availability().value(QStringLiteral("d")), (SessionAvailability{4, 0, 10}));
    ASSERT_FALSE(checkingSeen.isEmpty());
    // All five ids are marked in one step before the answers arrive, not one by one.
    EXPECT_EQ(checkingSeen.first().size(), 5);
    EXPECT_TRUE(model.checkingAvailability().isEmpty());
    // Now "a", "c" and "e" were checked 1 second ago. The last good check of "b" and "d" is 901
    // seconds old, because a failure does not renew the time, so these two are asked again.
    clock.advance(1'000);
    const qsizetype before = requestsTo(QStringLiteral("/registration")).size();
    lookUp(sessions);
    EXPECT_EQ(requestsTo(QStringLiteral("/registration")).size() - before, 2)
        << "only the two without a new check time are asked again";
}

TEST_F(OpenSpotsTest, WithoutALoginNothingIsMarkedOrAsked)
{
    lookUp({candidate(QStringLiteral("a"))});

    EXPECT_TRUE(http.requests().isEmpty());
    // No signal at all: the missing login is noticed before any id is marked.
    EXPECT_TRUE(checkingSeen.isEmpty());
    EXPECT_TRUE(model.availability().isEmpty());
}

TEST_F(OpenSpotsTest, AFailedSignInUnmarksTheSessions)
{
    signIn();
    http.setHandler([](const HTTPRequest &) { return FakeHTTPService::answer(401, "no"); });
    lookUp({candidate(QStringLiteral("a"))});

    // Two signals: one when the id is marked, one when the failed sign-in takes it out again.
    EXPECT_EQ(checkingSeen.size(), 2);
    EXPECT_TRUE(model.checkingAvailability().isEmpty());
    EXPECT_TRUE(model.availability().isEmpty());
}

TEST_F(OpenSpotsTest, ALookUpWhoseSheetClosesPublishesNothingAndLeavesTheModelWorking)
{
    signIn();
    CancellationToken sheet;
    // Cancels while the login is being answered, so the look-up is already under way with its id
    // marked when the token fires.
    http.setHandler([&sheet](const HTTPRequest &request) {
        if (request.url.path().endsWith(QStringLiteral("/auth/v2/login"))) {
            sheet.cancel();
            return FakeHTTPService::Answer(FakeHTTPService::answer(200, loginAnswer));
        }
        return FakeHTTPService::Answer(FakeHTTPService::answer(200, detail(3, 0, 16)));
    });
    const bool cancelled = QCoro::waitFor(endedByCancellation(
        model.loadAvailability({candidate(QStringLiteral("a"))}, &config, clock.now(), sheet)));

    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(model.availability().isEmpty());
    EXPECT_TRUE(model.checkingAvailability().isEmpty());
    ASSERT_FALSE(checkingSeen.isEmpty());
    EXPECT_TRUE(checkingSeen.last().isEmpty()) << "the sheet's ids leave the checking set";
    // This look-up does not carry the cancelled token, so it must finish normally. It shows that
    // the cancelled one left neither a marked id nor a check time behind.
    lookUp({candidate(QStringLiteral("a"))});
    EXPECT_EQ(model.availability().value(QStringLiteral("a")), (SessionAvailability{3, 0, 16}));
}

TEST(SessionAvailabilityTest, EqualNumbersCompareEqualAndAllAbsentIsAValue)
{
    EXPECT_EQ((SessionAvailability{3, 1, 16}), (SessionAvailability{3, 1, 16}));
    // An absent number differs from every real one, so a waitlist that was not reported is not the
    // same as a count.
    EXPECT_NE((SessionAvailability{3, 1, 16}), (SessionAvailability{3, std::nullopt, 16}));
    EXPECT_EQ(SessionAvailability{},
              (SessionAvailability{std::nullopt, std::nullopt, std::nullopt}));
}
