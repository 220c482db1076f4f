/*
 * Checks SessionAttributeStore, a cache of texts by key that setMany writes to a JSON file and
 * getMany reads back. Each text carries the time it was stored, taken from the ManualClock, and
 * setMany drops texts that have reached an age of 60 days. Replacing the fixture's store with
 * newStore() plays a restart over the same file. The parameterized suite at the end feeds in
 * damaged files and expects an empty cache, one warning and a working next write.
 */
#include "Stores/SessionAttributeStore.h"

#include "Stores/LogCapture.h"
#include "support/ManualClock.h"
#include "support/TemporaryHome.h"
#include "support/TestFiles.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

// 60 days × 86,400,000 ms. The product does not fit in 32 bits, hence qint64.
constexpr qint64 sixtyDaysMSecs = 5'184'000'000;

class SessionAttributeStoreTest : public ::testing::Test
{
protected:
    QString cachePath() const
    {
        return home.filePath(QStringLiteral("cache/Ondrel/sessionAttributes.json"));
    }

    std::unique_ptr<SessionAttributeStore> newStore()
    {
        return std::make_unique<SessionAttributeStore>(cachePath(), clock);
    }

    QJsonObject fileObject() const { return TestFiles::readObject(cachePath()); }

    void writeFile(const QByteArray &contents) const
    {
        // A failed ASSERT_TRUE returns from this helper only; the calling test carries on.
        ASSERT_TRUE(TestFiles::write(cachePath(), contents));
    }

    LogCapture logs;
    TemporaryHome home;
    ManualClock clock;
    // Declared last because newStore() uses home and clock, which must be constructed first.
    std::unique_ptr<SessionAttributeStore> store = newStore();
};

TEST_F(SessionAttributeStoreTest, GetManyReturnsOnlyCachedKeys)
{
    EXPECT_TRUE(store->getMany({QStringLiteral("a")}).isEmpty());

    store->setMany({{QStringLiteral("a"), QStringLiteral("3.0-3.5")},
                    {QStringLiteral("b"), QStringLiteral("All levels")}});
    const QHash<QString, QString> expected = {{QStringLiteral("a"), QStringLiteral("3.0-3.5")}};
    // "a" is asked for twice and "x" was never stored; the result is still the single pair for
    // "a".
    EXPECT_EQ(store->getMany({QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("a")}),
              expected);
}

TEST_F(SessionAttributeStoreTest, SurvivesARestartInReferenceDateCoding)
{
    store->setMany({{QStringLiteral("a"), QStringLiteral("Intermediate")}});
    const QJsonObject entry = fileObject().value(QStringLiteral("a")).toObject();
    EXPECT_EQ(entry.value(QStringLiteral("text")).toString(), QStringLiteral("Intermediate"));
    // ManualClock starts at 2025-01-01 12:00 UTC, 757,425,600 s after 2001-01-01.
    EXPECT_EQ(entry.value(QStringLiteral("cachedAt")).toDouble(), 757'425'600.0);

    // The new store is built before the assignment destroys the old one, so what it finds must
    // already have been written by setMany itself.
    store = newStore();
    EXPECT_EQ(store->getMany({QStringLiteral("a")}).value(QStringLiteral("a")),
              QStringLiteral("Intermediate"));
}

TEST_F(SessionAttributeStoreTest, FileIsWhatQtWritesForTheSameObject)
{
    // The half second gives cachedAt a fraction, so the number format is tested as well:
    // 757,425,601.5.
    clock.advance(1'500);
    // The keys and texts cover what a JSON writer can get wrong: quotes, a line break, non-ASCII
    // letters, a character beyond 16 bits, an empty text, and number-like keys that sort as text.
    store->setMany({{QStringLiteral("20"), QStringLiteral("3.0-3.5 \"Doubles\"")},
                    {QStringLiteral("3"), QStringLiteral("Niveau \u00e9lev\u00e9")},
                    {QStringLiteral("Z\n"), QStringLiteral("\U0001F3D3")},
                    {QStringLiteral("\u00e9t\u00e9"), QString()}});
    EXPECT_EQ(TestFiles::read(cachePath()),
              QJsonDocument(fileObject()).toJson(QJsonDocument::Compact));
    EXPECT_EQ(fileObject().size(), 4);

    // Entries written before keep their text beside a renewed and a new one.
    clock.advance(2'000);
    store->setMany({{QStringLiteral("3"), QStringLiteral("renewed")},
                    {QStringLiteral("100"), QStringLiteral("new")}});
    EXPECT_EQ(TestFiles::read(cachePath()),
              QJsonDocument(fileObject()).toJson(QJsonDocument::Compact));
    EXPECT_EQ(fileObject().size(), 5);
    const QJsonObject renewed = fileObject().value(QStringLiteral("3")).toObject();
    EXPECT_EQ(renewed.value(QStringLiteral("text")).toString(), QStringLiteral("renewed"));
    // 1.5 s plus 2 s after the clock's start.
    EXPECT_EQ(renewed.value(QStringLiteral("cachedAt")).toDouble(), 757'425'603.5);
}

TEST_F(SessionAttributeStoreTest, OldEntriesStayReadableUntilTheNextSetPrunesThem)
{
    store->setMany({{QStringLiteral("old"), QStringLiteral("x")}});
    clock.advance(1000);
    store->setMany({{QStringLiteral("younger"), QStringLiteral("y")}});
    clock.advance(sixtyDaysMSecs - 1000);

    // "old" is exactly 60 days old now, "younger" a second less.
    EXPECT_EQ(store->getMany({QStringLiteral("old"), QStringLiteral("younger")}).size(), 2);
    // Even an empty set prunes and rewrites the file. The limit is inclusive: at exactly 60 days
    // "old" goes, though getMany still returned it just before.
    store->setMany({});
    EXPECT_EQ(store->getMany({QStringLiteral("old"), QStringLiteral("younger")}).keys(),
              QStringList{QStringLiteral("younger")});
    EXPECT_EQ(fileObject().keys(), QStringList{QStringLiteral("younger")});
}

TEST_F(SessionAttributeStoreTest, StoringAgainRenewsTextAndTime)
{
    store->setMany({{QStringLiteral("a"), QStringLiteral("first")}});
    clock.advance(sixtyDaysMSecs - 1000);
    store->setMany({{QStringLiteral("a"), QStringLiteral("second")}});
    // The first time stamp would now be 60 days and 1 s old, past the limit. The entry survives
    // the next set because storing it again made it only 2 s old.
    clock.advance(2000);
    store->setMany({});
    EXPECT_EQ(store->getMany({QStringLiteral("a")}).value(QStringLiteral("a")),
              QStringLiteral("second"));
}

struct BadFile
{
    // Used as the suffix of the generated test name, so it must be unique in the list and made of
    // letters, digits or underscores.
    const char *name;
    QByteArray contents;
};

class SessionAttributeStoreBadFile : public SessionAttributeStoreTest,
                                     public ::testing::WithParamInterface<BadFile>
{};

TEST_P(SessionAttributeStoreBadFile, StartsEmptyWarnsAndTheNextSetWritesOnlyNewTexts)
{
    // The fixture has already constructed the store at this point, so the test relies on the file
    // being read at first use and not in the constructor.
    writeFile(GetParam().contents);

    EXPECT_TRUE(store->getMany({QStringLiteral("kept")}).isEmpty());
    const QStringList warnings = logs.warnings();
    // Asserted, not just expected, because warnings[0] is read next.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("sessionAttributes.json")));

    store->setMany({{QStringLiteral("new"), QStringLiteral("text")}});
    EXPECT_EQ(fileObject().keys(), QStringList{QStringLiteral("new")});
    EXPECT_EQ(newStore()->getMany({QStringLiteral("new")}).size(), 1);
}

// "withoutText" carries the clock's starting time as cachedAt, so its age cannot be the reason it
// is rejected.
INSTANTIATE_TEST_SUITE_P(
    Files, SessionAttributeStoreBadFile,
    ::testing::Values(
        BadFile{"empty", QByteArray()},
        BadFile{"truncated", QByteArray(R"({"kept":{"text":"x","cach)")},
        BadFile{"notJson", QByteArray("not json")},
        BadFile{"withoutText", QByteArray(R"({"kept":{"cachedAt":757425600}})")},
        BadFile{"withoutCachedAt",
                QByteArray(R"({"kept":{"text":"x"},"other":{"text":"y","cachedAt":1}})")}),
    [](const ::testing::TestParamInfo<BadFile> &param) { return std::string(param.param.name); });

} // namespace
