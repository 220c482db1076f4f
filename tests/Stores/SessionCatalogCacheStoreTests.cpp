/*
 * Checks SessionCatalogCacheStore, which keeps one entry of sessions per club and writes all clubs
 * to one JSON file. An entry is a near head, up to headUntil, and a tail, up to coversUntil, each
 * with its own fetch time. saveHead and saveTail replace one part and keep the other, saveAll sets
 * both, and saveHeads does the head for several clubs. Tests give times in days from a fixed fetch
 * time, through session() and at(), and replace the store with newStore() to read the file as
 * after a restart.
 */
#include "Stores/SessionCatalogCacheStore.h"

#include "Stores/LogCapture.h"
#include "support/TemporaryHome.h"
#include "support/TestFiles.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Entry = SessionCatalogCacheStore::Entry;

constexpr int club = 2358;
constexpr qint64 day = 86'400;

class SessionCatalogCacheStoreTest : public ::testing::Test
{
protected:
    // A session starting `startDay` days after the fetch time.
    Session session(const QString &id, double startDay, std::optional<double> price = {},
                    const QString &name = {}) const
    {
        Session made;
        made.id = id;
        made.clubId = QString::number(club);
        // The default name contains the id, so sessions share a name, and with it a price, only
        // where a test asks for it.
        made.name = name.isEmpty() ? QStringLiteral("Session ") + id : name;
        made.sessionType = QStringLiteral("unknown");
        made.day = QStringLiteral("2025-01-01");
        // Uses the same day arithmetic as at(), so a session with startDay 7 starts exactly at
        // at(7) and can test the window's edge.
        made.startTimestamp =
            fetched.toMSecsSinceEpoch() + static_cast<qint64>(startDay * day) * 1000;
        made.endTimestamp = made.startTimestamp + 3'600'000;
        made.bookingOpensAt = QStringLiteral("2025-01-01T00:00:00Z");
        made.cta = QStringLiteral("Register");
        made.price = price;
        return made;
    }

    QDateTime at(double days) const { return fetched.addSecs(static_cast<qint64>(days * day)); }

    // A missing entry and an entry without sessions both give an empty list; tests that care check
    // the entry first.
    static QStringList ids(const std::optional<Entry> &entry)
    {
        QStringList result;
        if (entry) {
            for (const Session &session : entry->sessions)
                result.append(session.id);
        }
        return result;
    }

    QString cachePath() const
    {
        return home.filePath(QStringLiteral("cache/Ondrel/sessionCatalogs.json"));
    }

    std::unique_ptr<SessionCatalogCacheStore> newStore()
    {
        return std::make_unique<SessionCatalogCacheStore>(cachePath());
    }

    QJsonObject fileObject() const { return TestFiles::readObject(cachePath()); }

    void writeFile(const QByteArray &contents) const
    {
        ASSERT_TRUE(TestFiles::write(cachePath(), contents));
    }

    LogCapture logs;
    TemporaryHome home;
    const QDateTime fetched = QDateTime(QDate(2025, 1, 1), QTime(12, 0), Qt::UTC);
    // Has to follow home, from which newStore() takes the path.
    std::unique_ptr<SessionCatalogCacheStore> store = newStore();
};

TEST_F(SessionCatalogCacheStoreTest, SaveHeadWithoutAnEntryKeepsOnlyTheNearWindow)
{
    // "edge" starts exactly at the window's end and is dropped: the head covers starts before
    // until, not at it.
    store->saveHead(club, {session(QStringLiteral("near"), 1), session(QStringLiteral("edge"), 7)},
                    at(7), fetched);

    const std::optional<Entry> entry = store->entry(club);
    ASSERT_TRUE(entry);
    EXPECT_EQ(ids(entry), QStringList{QStringLiteral("near")});
    EXPECT_EQ(entry->fetchedAt, fetched);
    EXPECT_EQ(entry->headUntil, at(7));
    EXPECT_EQ(entry->coversUntil, at(7));
    // With no earlier entry there is no older tail, so its time is that of the head.
    EXPECT_EQ(entry->tailFetchedAt, fetched);
    EXPECT_FALSE(entry->pricesCheckedAt);
    EXPECT_FALSE(store->entry(club + 1));
}

TEST_F(SessionCatalogCacheStoreTest, SaveHeadReplacesTheHeadAndKeepsTheTail)
{
    store->saveAll(club,
                   {session(QStringLiteral("oldHead"), 1), session(QStringLiteral("atUntil"), 7),
                    session(QStringLiteral("far"), 40)},
                   at(60), fetched, at(-1));

    const QDateTime refetched = at(2);
    // Sessions starting before day 7 are replaced, so "oldHead" goes. "atUntil" starts at day 7
    // exactly and counts as tail, so it stays along with "far".
    store->saveHead(club, {session(QStringLiteral("newHead"), 3)}, at(7), refetched);

    const std::optional<Entry> entry = store->entry(club);
    EXPECT_EQ(ids(entry), QStringList({QStringLiteral("newHead"), QStringLiteral("atUntil"),
                                       QStringLiteral("far")}));
    EXPECT_EQ(entry->fetchedAt, refetched);
    EXPECT_EQ(entry->headUntil, at(7));
    // Coverage, tail time and price check time still come from saveAll; a head that ends before
    // day 60 says nothing new about the tail.
    EXPECT_EQ(entry->coversUntil, at(60));
    EXPECT_EQ(entry->tailFetchedAt, fetched);
    EXPECT_EQ(entry->pricesCheckedAt, at(-1));
}

TEST_F(SessionCatalogCacheStoreTest, SaveHeadReachingTheOldCoverageRenewsTheTailTime)
{
    store->saveAll(club, {}, at(30), fetched);
    // Day 30 just meets the existing coverage and day 45 goes beyond it. In both cases the head
    // replaces everything known, so the tail counts as fetched anew, at day 3 and then at day 4.5.
    for (const double until : {30.0, 45.0}) {
        const QDateTime refetched = at(until / 10);
        store->saveHead(club, {}, at(until), refetched);
        const std::optional<Entry> entry = store->entry(club);
        EXPECT_EQ(entry->tailFetchedAt, refetched);
        EXPECT_EQ(entry->coversUntil, at(until));
    }
}

TEST_F(SessionCatalogCacheStoreTest, SaveHeadFillsMissingPricesByNameFirstPricedWins)
{
    const QString social = QStringLiteral("Social");
    store->saveAll(club,
                   {session(QStringLiteral("a"), 1, 12.0, social),
                    session(QStringLiteral("b"), 2, 15.0, social),
                    session(QStringLiteral("c"), 3, std::nullopt, QStringLiteral("Free"))},
                   at(30), fetched);
    // Two sessions share the name with prices 12 and 15; the first in the list decides. "Free" has
    // no price and gets no key.
    EXPECT_EQ(store->entry(club)->pricesByName(), (QHash<QString, double>{{social, 12.0}}));

    // "x" has no price and takes 12 from the earlier entry, not 20 from its new neighbour "y". "y"
    // keeps its own price, and "z" stays without one because no price is known for its name.
    store->saveHead(club,
                    {session(QStringLiteral("x"), 1, std::nullopt, social),
                     session(QStringLiteral("y"), 2, 20.0, social),
                     session(QStringLiteral("z"), 3, std::nullopt, QStringLiteral("Free"))},
                    at(30), at(1));

    const std::optional<Entry> entry = store->entry(club);
    ASSERT_EQ(ids(entry),
              QStringList({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}));
    EXPECT_EQ(entry->sessions[0].price, 12.0);
    EXPECT_EQ(entry->sessions[1].price, 20.0);
    EXPECT_FALSE(entry->sessions[2].price);
}

TEST_F(SessionCatalogCacheStoreTest, SaveTailReplacesTheTailAndKeepsTheHead)
{
    store->saveHead(club, {session(QStringLiteral("head"), 1), session(QStringLiteral("head2"), 2)},
                    at(7), fetched);
    // "early" starts before the head's end at day 7, and the "head" at day 8 repeats an id the
    // head already has. Neither may show up in the final list.
    store->saveTail(club,
                    {session(QStringLiteral("early"), 5), session(QStringLiteral("head"), 8),
                     session(QStringLiteral("tail"), 20)},
                    at(60), at(1), at(1));
    // This replaces the earlier tail, so "tail" goes. The end given, day 5, lies before the head's
    // end, so coverage stops at day 7 instead; "tail2" at day 25 is kept although it starts later
    // than both.
    store->saveTail(club, {session(QStringLiteral("tail2"), 25)}, at(5), at(2));

    const std::optional<Entry> entry = store->entry(club);
    EXPECT_EQ(ids(entry), QStringList({QStringLiteral("head"), QStringLiteral("head2"),
                                       QStringLiteral("tail2")}));
    EXPECT_EQ(entry->fetchedAt, fetched);
    EXPECT_EQ(entry->headUntil, at(7));
    EXPECT_EQ(entry->coversUntil, at(7)); // a "through" before the head's end
    EXPECT_EQ(entry->tailFetchedAt, at(2));
    EXPECT_EQ(entry->pricesCheckedAt, at(1)); // kept when none is given
}

TEST_F(SessionCatalogCacheStoreTest, SaveTailWithoutAnEntryStoresEverything)
{
    // "b" starts at day 50, after the stated end at day 40, and is stored anyway: saveTail does
    // not cut at its end as saveHead does.
    store->saveTail(club, {session(QStringLiteral("a"), 1), session(QStringLiteral("b"), 50)},
                    at(40), fetched);
    const std::optional<Entry> entry = store->entry(club);
    EXPECT_EQ(ids(entry), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    // Without a head to keep, the head's end is set to the same time as the coverage.
    EXPECT_EQ(entry->headUntil, at(40));
    EXPECT_EQ(entry->coversUntil, at(40));
    EXPECT_EQ(entry->tailFetchedAt, fetched);
    EXPECT_FALSE(entry->pricesCheckedAt);
}

TEST_F(SessionCatalogCacheStoreTest, SaveHeadsStoresEachClubAsItsOwnHeadAndSurvivesARestart)
{
    store->saveAll(club,
                   {session(QStringLiteral("oldHead"), 1), session(QStringLiteral("far"), 40)},
                   at(60), fetched);
    // Each club follows the saveHead rules by itself. The first keeps "far" from its old tail,
    // while 951 has no entry yet and loses "late", which starts after day 7.
    store->saveHeads(
        {{club, {session(QStringLiteral("newHead"), 2)}},
         {951, {session(QStringLiteral("other"), 3), session(QStringLiteral("late"), 9)}}},
        at(7), fetched.addSecs(60));

    store = newStore();
    EXPECT_EQ(ids(store->entry(club)),
              QStringList({QStringLiteral("newHead"), QStringLiteral("far")}));
    EXPECT_EQ(ids(store->entry(951)), QStringList{QStringLiteral("other")});
    EXPECT_EQ(store->entry(951)->fetchedAt, fetched.addSecs(60));
}

// A write of one club carries every other club as its latest save left it.
TEST_F(SessionCatalogCacheStoreTest, EachWriteCarriesTheLatestOfEveryClub)
{
    store->saveHead(club, {session(QStringLiteral("a"), 1)}, at(7), fetched);
    store->saveHead(951, {session(QStringLiteral("x"), 1)}, at(7), fetched);
    store->saveTail(club, {session(QStringLiteral("far"), 40)}, at(60), fetched.addSecs(60));
    // The last write is for 951 alone, yet the file must still hold the tail saved for the other
    // club just before.
    store->saveHead(951, {session(QStringLiteral("y"), 2)}, at(7), fetched.addSecs(60));

    store = newStore();
    EXPECT_EQ(ids(store->entry(club)), QStringList({QStringLiteral("a"), QStringLiteral("far")}));
    EXPECT_EQ(store->entry(club)->tailFetchedAt, fetched.addSecs(60));
    EXPECT_EQ(ids(store->entry(951)), QStringList{QStringLiteral("y")});
}

TEST_F(SessionCatalogCacheStoreTest, FileHoldsClubIdsAsTextAndReferenceDates)
{
    store->saveHead(club, {session(QStringLiteral("a"), 1)}, at(7), fetched);
    // A club with no sessions still gets an entry in the file.
    store->saveHead(951, {}, at(7), fetched);

    const QJsonObject file = fileObject();
    // Keys sort as text, so "2358" comes before "951" although the number is larger.
    EXPECT_EQ(file.keys(), QStringList({QStringLiteral("2358"), QStringLiteral("951")}));
    // Written as a compact JSON document of the whole object would be, byte for byte.
    EXPECT_EQ(TestFiles::read(cachePath()), QJsonDocument(file).toJson(QJsonDocument::Compact));
    const QJsonObject entry = file.value(QStringLiteral("2358")).toObject();
    // 2025-01-01 12:00 UTC is 757,425,600 s after 2001-01-01.
    EXPECT_EQ(entry.value(QStringLiteral("fetchedAt")).toDouble(), 757'425'600.0);
    // A time that is not set is left out of the file, not written as null.
    EXPECT_FALSE(entry.contains(QStringLiteral("pricesCheckedAt")));
    EXPECT_EQ(entry.value(QStringLiteral("sessions")).toArray().size(), 1);
}

// A save writes again only the sessions that changed; the file stays Qt's text throughout.
TEST_F(SessionCatalogCacheStoreTest, ASessionChangedUnderItsIdIsWrittenAfresh)
{
    Session changing = session(QStringLiteral("a"), 1);
    const Session steady = session(QStringLiteral("b"), 2);
    store->saveHead(club, {changing, steady}, at(7), fetched);
    changing.spotsRemaining = 3;
    changing.name = QStringLiteral("Renamed \u00e9");
    // "a" returns with the same id but other contents and a new position. Text reused by id alone
    // would bring back the old name and spots.
    store->saveHead(club, {steady, changing, session(QStringLiteral("c"), 3)}, at(7),
                    fetched.addSecs(60));

    EXPECT_EQ(TestFiles::read(cachePath()),
              QJsonDocument(fileObject()).toJson(QJsonDocument::Compact));
    store = newStore();
    ASSERT_TRUE(store->entry(club));
    // The order is the one passed to saveHead, not that of the start times: "b" at day 2 precedes
    // "a" at day 1.
    EXPECT_EQ(store->entry(club)->sessions,
              QList<Session>({steady, changing, session(QStringLiteral("c"), 3)}));
}

TEST_F(SessionCatalogCacheStoreTest, RestartReadsEntriesAndDefaultsMissingWindowFields)
{
    store->saveAll(club, {session(QStringLiteral("a"), 1)}, at(30), fetched);
    const Entry saved = *store->entry(club);
    EXPECT_FALSE(saved.pricesCheckedAt);

    store = newStore();
    Entry expected = saved;
    // A price check time missing from the file is read as the fetch time, so this field alone
    // differs after a restart.
    expected.pricesCheckedAt = fetched;
    EXPECT_EQ(store->entry(club), expected);

    // 757425600 is the fixture's fetch time in seconds since 2001. With the window fields absent,
    // both ends default to 90 days after it and both remaining times to the fetch time itself.
    writeFile(R"({"7":{"fetchedAt":757425600,"sessions":[]}})");
    store = newStore();
    const std::optional<Entry> legacy = store->entry(7);
    ASSERT_TRUE(legacy);
    EXPECT_EQ(legacy->headUntil, at(90));
    EXPECT_EQ(legacy->coversUntil, at(90));
    EXPECT_EQ(legacy->tailFetchedAt, fetched);
    EXPECT_EQ(legacy->pricesCheckedAt, fetched);
}

// The unnamed namespace keeps this type apart from the BadFile in the attribute store tests.
struct BadFile
{
    const char *name;
    QByteArray contents;
};

class SessionCatalogCacheStoreBadFile : public SessionCatalogCacheStoreTest,
                                        public ::testing::WithParamInterface<BadFile>
{};

TEST_P(SessionCatalogCacheStoreBadFile, StartsEmptyWarnsAndTheNextSaveWritesOneClub)
{
    // The store already exists, so the damaged file is first met by the entry(7) call below, which
    // also has to produce the warning.
    writeFile(GetParam().contents);

    EXPECT_FALSE(store->entry(7));
    const QStringList warnings = logs.warnings();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("sessionCatalogs.json")));

    store->saveHead(club, {session(QStringLiteral("a"), 1)}, at(7), fetched);
    // Nothing from the damaged file is carried into the new one, not even under club 7.
    EXPECT_EQ(fileObject().keys(), QStringList{QStringLiteral("2358")});
    const std::optional<Entry> reread = newStore()->entry(club);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->sessions, store->entry(club)->sessions);
}

// The "notJson" bytes start with a zero, so their length, 9, is given explicitly; otherwise the
// array would end up empty. "anArray" is valid JSON but not an object, and the last three rows are
// objects whose contents fail to decode.
INSTANTIATE_TEST_SUITE_P(
    Files, SessionCatalogCacheStoreBadFile,
    ::testing::Values(
        BadFile{"empty", QByteArray()},
        BadFile{"truncated", QByteArray(R"({"7":{"fetchedAt":75742)")},
        BadFile{"notJson", QByteArray("\x00\x01garbage", 9)}, BadFile{"anArray", QByteArray("[]")},
        BadFile{"clubIdNotANumber", QByteArray(R"({"x":{"fetchedAt":1,"sessions":[]}})")},
        BadFile{"entryWithoutSessions", QByteArray(R"({"7":{"fetchedAt":1}})")},
        BadFile{"badSession", QByteArray(R"({"7":{"fetchedAt":1,"sessions":[{}]}})")}),
    [](const ::testing::TestParamInfo<BadFile> &param) { return std::string(param.param.name); });

} // namespace
