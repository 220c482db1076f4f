/*
 * Checks how ConfirmationPreferenceStore keeps skipped confirmations and the include-past choice
 * in UserDefaults. Tests seed or inspect the defaults directly and drive the store beside them, so
 * both its in-memory answers and its stored form are covered. Values seeded before construction
 * test the initial load, while values changed behind a live store are picked up through reload.
 * Skipped kinds are held as texts, which lets names unknown to the Kind enum survive.
 */
#include "Platform/UserDefaults.h"
#include "Stores/ConfirmationPreferenceStore.h"
#include "support/TemporaryHome.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Kind = ConfirmationPreferenceStore::Kind;

class ConfirmationPreferenceStoreTest : public ::testing::Test
{
protected:
    // Declared first because defaults takes its file path from it, and destroyed last for the same
    // reason.
    TemporaryHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    const QString skippedKey = ConfirmationPreferenceStore::skippedKey;
    const QString includePastKey = ConfirmationPreferenceStore::includePastKey;
};

TEST_F(ConfirmationPreferenceStoreTest, KindsReadOnlyFromTheirExactRawValues)
{
    // Converting each kind to text and back catches a raw value missing from either direction.
    for (const Kind kind : ConfirmationPreferenceStore::allKinds())
        EXPECT_EQ(ConfirmationPreferenceStore::kindFromRawValue(
                      ConfirmationPreferenceStore::rawValue(kind)),
                  kind);
    EXPECT_EQ(ConfirmationPreferenceStore::allKinds().size(), 5);
    // Matching is case-sensitive: importSettings is the stored spelling, so a capital first letter
    // gives no kind.
    EXPECT_FALSE(ConfirmationPreferenceStore::kindFromRawValue(QStringLiteral("ImportSettings")));
    EXPECT_FALSE(ConfirmationPreferenceStore::kindFromRawValue(QString()));
}

TEST_F(ConfirmationPreferenceStoreTest, NothingStoredAsksForEverything)
{
    const ConfirmationPreferenceStore store(defaults);
    EXPECT_TRUE(store.skipped().isEmpty());
    EXPECT_FALSE(store.deleteEventsIncludePast());
}

// A list is accepted whole or not at all. One number beside clearReminders yields an empty set,
// not a set holding just the valid text.
TEST_F(ConfirmationPreferenceStoreTest, StoredListsReadAsTextsOrNothing)
{
    struct Case
    {
        const char *name;
        QJsonValue stored;
        QSet<QString> expected;
    };
    const QList<Case> cases = {
        {"texts, unknown ones kept",
         QJsonArray{QStringLiteral("clearReminders"), QStringLiteral("laterKind")},
         {QStringLiteral("clearReminders"), QStringLiteral("laterKind")}},
        {"a number among texts", QJsonArray{QStringLiteral("clearReminders"), 3}, {}},
        {"not a list", QStringLiteral("clearReminders"), {}},
        {"empty list", QJsonArray{}, {}},
    };
    for (const Case &testCase : cases) {
        defaults.setValue(skippedKey, testCase.stored);
        // A new store per case makes every expectation test loading at construction.
        const ConfirmationPreferenceStore store(defaults);
        EXPECT_EQ(store.skipped(), testCase.expected) << testCase.name;
    }
}

TEST_F(ConfirmationPreferenceStoreTest, SkippingStoresTheWholeSortedList)
{
    // Seeded before the store exists so that it is loaded, then must persist through every later
    // rewrite although no Kind matches it.
    defaults.setStringList(skippedKey, {QStringLiteral("laterKind")});
    ConfirmationPreferenceStore store(defaults);
    QSignalSpy changes(&store, &ConfirmationPreferenceStore::skippedChanged);

    // Added in reverse alphabetical order, so the stored list below matches only if it is sorted
    // on writing.
    store.setSkipped(Kind::importSettings, true);
    store.setSkipped(Kind::clearReminders, true);
    EXPECT_EQ(defaults.stringList(skippedKey),
              QStringList({QStringLiteral("clearReminders"), QStringLiteral("importSettings"),
                           QStringLiteral("laterKind")}));
    EXPECT_TRUE(store.isSkipped(Kind::clearReminders));
    EXPECT_FALSE(store.isSkipped(Kind::restoreDefaults));
    // One signal for each of the two changes so far; the spy is attached after construction and
    // counts nothing earlier.
    EXPECT_EQ(changes.size(), 2);

    store.setSkipped(Kind::importSettings, false);
    store.setSkipped(Kind::clearReminders, false);
    // restoreDefaults was never skipped, so clearing it must leave the list as it was.
    store.setSkipped(Kind::restoreDefaults, false);
    EXPECT_EQ(defaults.stringList(skippedKey), QStringList({QStringLiteral("laterKind")}));
}

TEST_F(ConfirmationPreferenceStoreTest, TurningTheLastKindBackOnStoresAnEmptyList)
{
    ConfirmationPreferenceStore store(defaults);
    store.setSkipped(Kind::deleteCalendarEvents, true);
    store.setSkipped(Kind::deleteCalendarEvents, false);
    // The key stays present with an empty list, unlike after resetAll, which removes it.
    EXPECT_TRUE(defaults.contains(skippedKey));
    EXPECT_EQ(defaults.stringList(skippedKey), QStringList());
}

TEST_F(ConfirmationPreferenceStoreTest, ResetAllRemovesBothKeysAndTheIncludePastChoice)
{
    // Set through the defaults before construction, so the store starts with the choice on and the
    // reset has something to undo.
    defaults.setBoolean(includePastKey, true);
    ConfirmationPreferenceStore store(defaults);
    store.setSkipped(Kind::deleteCalendarEvents, true);
    EXPECT_TRUE(store.deleteEventsIncludePast());

    store.resetAll();
    EXPECT_TRUE(store.skipped().isEmpty());
    EXPECT_FALSE(store.deleteEventsIncludePast());
    EXPECT_FALSE(defaults.contains(skippedKey));
    EXPECT_FALSE(defaults.contains(includePastKey));
}

TEST_F(ConfirmationPreferenceStoreTest, ReloadTakesWhatAnImportWrote)
{
    ConfirmationPreferenceStore store(defaults);
    store.setSkipped(Kind::restoreDefaults, true);
    // Overwrites the list behind the store, which last recorded restoreDefaults. After reload only
    // importSettings may remain: the stored list replaces the one in memory and is not merged with
    // it.
    defaults.setStringList(skippedKey, {QStringLiteral("importSettings")});
    defaults.setBoolean(includePastKey, true);

    store.reload();
    EXPECT_EQ(store.skipped(), QSet<QString>({QStringLiteral("importSettings")}));
    EXPECT_TRUE(store.deleteEventsIncludePast());
}

} // namespace
