/*
 * Drives LogStore through its public calls and checks the in-memory entries, newest first, the
 * JSON kept under LogStore::key in UserDefaults, and the lines mirrored into DebugLogService. An
 * entry is either added already finished or goes through begin, update and finish, tied together
 * by the QUuid that begin returns. The fixture owns the defaults, the debug log and the clock, so
 * a second store made in a test stands for a restart and loads what the first one saved. Time
 * moves only when a test advances the ManualClock.
 */
#include "Platform/DebugLogService.h"
#include "Platform/UserDefaults.h"
#include "Stores/LogStore.h"

#include "Platform/BackgroundFileWriter.h"
#include "support/ManualClock.h"
#include "support/TemporaryHome.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

class LogStoreTest : public ::testing::Test
{
protected:
    std::unique_ptr<LogStore> makeStore()
    {
        return std::make_unique<LogStore>(defaults, debugLog, clock);
    }

    // The diagnostic lines of the mirror, without their timestamps.
    QStringList mirroredLines()
    {
        QStringList lines;
        const QStringList all = debugLog.combinedLog().split(QLatin1Char('\n'));
        for (const QString &line : all) {
            // The empty check also protects line.at(0) below, which needs at least one character.
            if (line.startsWith(QLatin1Char('#')) || line.isEmpty())
                continue;
            // A leading digit marks a timestamped line, whose first 30 characters are cut.
            // Indented output such as "    boom" starts with a space and is kept whole, so tests
            // compare it with its indentation.
            lines.append(line.at(0).isDigit() ? line.mid(30) : line);
        }
        return lines;
    }

    // The date comes from the manual clock, so entries made without an advance in between share
    // the same date.
    LogEntry finishedEntry(const QString &summary, LogCategory category = LogCategory::settings)
    {
        return LogEntry::make(clock.now(), category, summary, QString(), true);
    }

    // The order of these members matters: defaults and debugLog build their paths from home while
    // they are constructed, and home must outlive both on destruction.
    TemporaryHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    DebugLogService debugLog{home.filePath(QStringLiteral("logs"))};
    ManualClock clock;
};

TEST_F(LogStoreTest, AddKeepsTheNewest200)
{
    auto store = makeStore();
    // Summaries run from "0" to "199". Each add goes to the front, so the oldest, "0", ends up
    // last.
    for (int i = 0; i < 200; ++i)
        store->add(finishedEntry(QString::number(i)));
    EXPECT_EQ(store->entries().size(), 200);
    EXPECT_EQ(store->entries().last().summary, QStringLiteral("0"));

    // The 201st entry pushes out exactly one, "0", which leaves "1" at the end.
    store->add(finishedEntry(QStringLiteral("newest")));
    ASSERT_EQ(store->entries().size(), 200);
    EXPECT_EQ(store->entries().first().summary, QStringLiteral("newest"));
    EXPECT_EQ(store->entries().last().summary, QStringLiteral("1"));
    // A freshly loaded store also has 200 entries, so the limit holds for the stored log and not
    // just for the list in memory.
    EXPECT_EQ(makeStore()->entries().size(), 200);
}

TEST_F(LogStoreTest, BeginMirrorsOnceAndStartsRunning)
{
    auto store = makeStore();
    // Empty labels are passed here instead of nullopt. The empty home label reads back as an empty
    // string, while the empty list of other labels becomes no value at all.
    const QUuid id = store->begin(LogCategory::sync, QStringLiteral("Sync Now — Running…"),
                                  QStringLiteral("⏳ Starting…"), QString(), QStringList(),
                                  QStringLiteral("sync#0A3F"));
    const LogEntry &entry = store->entries().first();
    EXPECT_EQ(entry.id, id);
    // isRunning is an optional that has no value once a run is over, so its content is compared
    // here, not just its presence.
    EXPECT_EQ(entry.isRunning, true);
    EXPECT_TRUE(entry.success);
    EXPECT_EQ(entry.homeClubLabel, QString());
    EXPECT_FALSE(entry.otherClubLabels.has_value());
    // The run tag gets its own brackets ahead of the category. The single expected line also shows
    // that the initial output, "⏳ Starting…", is not mirrored.
    EXPECT_EQ(mirroredLines(), QStringList{QStringLiteral(
                                   "[INFO] [sync#0A3F] [log:sync] started: Sync Now — Running…")});
}

TEST_F(LogStoreTest, UpdateMirrorsOnlyNewStepLines)
{
    auto store = makeStore();
    const QUuid id = store->begin(LogCategory::sync, QStringLiteral("Sync Now — Running…"),
                                  QStringLiteral("⏳ Starting…"), std::nullopt, std::nullopt);
    // Of the lines in this output only the one starting with ⏳ reaches the mirror; "done" does
    // not. Repeating the same text adds nothing, and neither does "signed in", which is new but
    // has no ⏳.
    store->update(id, QStringLiteral("done\n⏳ Signing in to Velocour…\n"));
    store->update(id, QStringLiteral("done\n⏳ Signing in to Velocour…\n"));
    store->update(id, QStringLiteral("done\nsigned in"));
    // An empty output replaces the earlier text in the entry and is not ignored.
    store->update(id, QString());
    // An id that matches no entry leaves both the log and the mirror alone, even with a ⏳ line.
    store->update(QUuid::createUuid(), QStringLiteral("⏳ nobody"));
    EXPECT_EQ(mirroredLines(),
              (QStringList{QStringLiteral("[INFO] [log:sync] started: Sync Now — Running…"),
                           QStringLiteral("[INFO] [log:sync] ⏳ Signing in to Velocour…")}));
    EXPECT_EQ(store->entries().first().output, QString());
}

TEST_F(LogStoreTest, FinishCompletesTheEntryInPlace)
{
    auto store = makeStore();
    const QDateTime started = clock.now();
    const QUuid id = store->begin(LogCategory::sync, QStringLiteral("Sync Now — Running…"),
                                  QStringLiteral("⏳ Starting…"), QStringLiteral("CO Cedar"),
                                  QStringList{QStringLiteral("UT Ridge")});
    // A minute passes before finish, so the date check below would fail if finish stamped the
    // entry with its own time.
    clock.advance(60'000);
    // The payload given here is empty, and the entry ends up without one, so a present undoPayload
    // means there is something in it.
    store->finish(id, QStringLiteral("Sync Now — Failed"), QStringLiteral("boom"), false,
                  LogUndoPayload{});
    const LogEntry &entry = store->entries().first();
    EXPECT_EQ(entry.id, id);
    EXPECT_EQ(entry.date, started);
    EXPECT_FALSE(entry.isRunning.has_value());
    EXPECT_FALSE(entry.undoPayload.has_value());
    EXPECT_FALSE(entry.success);
    // finish takes no labels; those given to begin have to survive it.
    EXPECT_EQ(entry.otherClubLabels, QStringList{QStringLiteral("UT Ridge")});
    // A failed run is mirrored as a [WARN] line with the summary, followed by its output indented
    // by four spaces.
    EXPECT_EQ(mirroredLines().last(), QStringLiteral("    boom"));
    EXPECT_TRUE(mirroredLines().contains(QStringLiteral("[WARN] [log:sync] Sync Now — Failed")));
}

TEST_F(LogStoreTest, FinishAfterClearAddsANewSyncEntry)
{
    auto store = makeStore();
    const QUuid id = store->begin(LogCategory::booking, QStringLiteral("x — Running…"), QString(),
                                  std::nullopt, std::nullopt);
    store->clear();
    // The id no longer matches anything after clear, so finish adds a fresh entry with an id of
    // its own. The category passed to begin is gone too: the run began as booking, yet the new
    // entry is sync.
    store->finish(id, QStringLiteral("Sync Now — Complete"), QString(), true, std::nullopt);
    ASSERT_EQ(store->entries().size(), 1);
    EXPECT_NE(store->entries().first().id, id);
    EXPECT_EQ(store->entries().first().category, LogCategory::sync);
    EXPECT_EQ(mirroredLines().last(), QStringLiteral("[INFO] [log:sync] Sync Now — Complete"));
}

TEST_F(LogStoreTest, DeleteAndRestoreOnlyBringBackSyncEntries)
{
    auto store = makeStore();
    store->add(finishedEntry(QStringLiteral("oldest sync"), LogCategory::sync));
    clock.advance(1000);
    store->add(finishedEntry(QStringLiteral("booking"), LogCategory::booking));
    clock.advance(1000);
    store->add(finishedEntry(QStringLiteral("newest"), LogCategory::settings));

    // Newest first, the list is "newest", "booking", "oldest sync", so index 1 is the booking.
    const QUuid bookingId = store->entries().at(1).id;
    store->deleteEntry(bookingId);
    EXPECT_TRUE(store->recentlyDeleted().isEmpty());
    // The deleted booking was not put aside for restoring, so this call changes nothing and two
    // entries remain.
    store->restoreRecentlyDeleted();
    EXPECT_EQ(store->entries().size(), 2);

    const QUuid syncId = store->entries().last().id;
    store->deleteEntry(syncId);
    ASSERT_EQ(store->recentlyDeleted().size(), 1);
    store->restoreRecentlyDeleted();
    ASSERT_EQ(store->entries().size(), 2);
    // The restored entry returns to its old place at the end, not to the front as a newly added
    // one would.
    EXPECT_EQ(store->entries().last().id, syncId);
    EXPECT_TRUE(store->recentlyDeleted().isEmpty());
}

TEST_F(LogStoreTest, RunningEntriesCannotBeDeleted)
{
    auto store = makeStore();
    // This entry is deleted just to fill recentlyDeleted. The empty list checked further down is
    // therefore a result of the later calls and not the starting state.
    store->add(finishedEntry(QStringLiteral("sync"), LogCategory::sync));
    store->deleteEntry(store->entries().first().id);
    ASSERT_EQ(store->recentlyDeleted().size(), 1);

    const QUuid running = store->begin(LogCategory::sync, QStringLiteral("Running…"), QString(),
                                       std::nullopt, std::nullopt);
    store->deleteEntry(running);
    EXPECT_EQ(store->entries().size(), 1);
    // Deleting in bulk must refuse a running entry just as deleteEntry does.
    store->deleteMultiple({running});
    EXPECT_EQ(store->entries().size(), 1);
    EXPECT_TRUE(store->recentlyDeleted().isEmpty());
    // discard is the call that does remove an entry while it is running.
    store->discard(running);
    EXPECT_TRUE(store->entries().isEmpty());
}

TEST_F(LogStoreTest, MarkRevertedDropsThePayload)
{
    auto store = makeStore();
    LogUndoPayload payload;
    // One session id makes the payload non-empty, so there is something for markReverted to drop.
    payload.completedSessionIds = {QStringLiteral("s1")};
    store->add(LogEntry::make(clock.now(), LogCategory::sync, QStringLiteral("s"), QString(), true,
                              payload));
    const QUuid undoId = QUuid::createUuid();
    // No entry with undoId is in the store; the id is recorded on the reverted entry all the same.
    store->markReverted(store->entries().first().id, undoId);
    EXPECT_EQ(store->entries().first().revertedByEntryId, undoId);
    EXPECT_FALSE(store->entries().first().undoPayload.has_value());
}

// The stored text is what Qt writes for the entries as they are now, after every kind of change.
TEST_F(LogStoreTest, TheStoredLogFollowsEveryChange)
{
    auto store = makeStore();
    // Builds the expected text from the current entries and compares it byte for byte with the
    // stored value. The stored value is dereferenced unchecked, so call this only after a change
    // has been saved. The step name shows in a failure which change broke the match.
    const auto storedIsCurrent = [&](const char *step) {
        QJsonArray array;
        for (const LogEntry &entry : store->entries())
            array.append(entry.toJson());
        EXPECT_EQ(*defaults.data(LogStore::key),
                  QJsonDocument(array).toJson(QJsonDocument::Compact))
            << step;
    };
    store->add(finishedEntry(QStringLiteral("first")));
    const QUuid run = store->begin(LogCategory::sync, QStringLiteral("Sync Now — Running…"),
                                   QStringLiteral("⏳ Starting…"), QStringLiteral("Home"),
                                   QStringList{QStringLiteral("Other")});
    storedIsCurrent("begin");
    store->update(run, QStringLiteral("⏳ Starting…\n⏳ Fetching…"));
    storedIsCurrent("update");
    LogUndoPayload payload;
    payload.completedSessionIds = {QStringLiteral("s1")};
    store->finish(run, QStringLiteral("Sync Now — Complete"), QStringLiteral("done"), true,
                  payload);
    storedIsCurrent("finish");
    payload.completedSessionIds.append(QStringLiteral("s2"));
    // The run is already finished here; its payload can still be handed in again, now with s1 and
    // s2.
    store->keepUndoPayload(run, payload);
    storedIsCurrent("keepUndoPayload");
    store->markReverted(run, QUuid::createUuid());
    storedIsCurrent("markReverted");
    store->deleteEntry(store->entries().last().id);
    storedIsCurrent("deleteEntry");
    store->restoreRecentlyDeleted();
    storedIsCurrent("restoreRecentlyDeleted");
    EXPECT_EQ(makeStore()->entries().first().summary, QStringLiteral("Sync Now — Complete"));
}

TEST_F(LogStoreTest, RunningEntryLoadsAsStoppedWithoutRewriting)
{
    {
        auto store = makeStore();
        store->begin(LogCategory::sync, QStringLiteral("Sync Now — Running…"),
                     QStringLiteral("⏳ Starting…"), std::nullopt, std::nullopt);
    }
    // Taken before the second store is made, so that a rewrite during loading would show up in the
    // last check.
    const QByteArray storedBefore = *defaults.data(LogStore::key);
    auto store = makeStore();
    const LogEntry &entry = store->entries().first();
    // Loading swaps the "Running…" ending for "Stopped" and marks the entry failed, but only in
    // memory: the stored text still describes a running entry.
    EXPECT_EQ(entry.summary, QStringLiteral("Sync Now — Stopped"));
    EXPECT_FALSE(entry.success);
    EXPECT_FALSE(entry.isRunning.has_value());
    EXPECT_EQ(entry.output, QStringLiteral("⏳ Starting…"));
    EXPECT_EQ(*defaults.data(LogStore::key), storedBefore);
}

// The file as it lies on the disk the moment a run's entry first reaches it is what a kill right
// then leaves behind: it must already hold the run, marked running.
TEST_F(LogStoreTest, ARunKilledAtItsFirstSaveLoadsAsStopped)
{
    const QString path = home.filePath(QStringLiteral("crash/defaults.json"));
    const QString leftBehind = home.filePath(QStringLiteral("left-behind.json"));
    {
        UserDefaults runningDefaults(path);
        LogStore store(runningDefaults, debugLog, clock);
        QObject::connect(&runningDefaults, &UserDefaults::valueChanged, [&](const QString &key) {
            // Only the first save of the log is copied. Once the copy exists, later signals such
            // as the one from update return here.
            if (key != LogStore::key || QFile::exists(leftBehind))
                return;
            // The defaults file is written in the background, so the copy has to wait until the
            // pending write is on the disk.
            BackgroundFileWriter::shared().waitForAll();
            ASSERT_TRUE(QFile::copy(path, leftBehind));
        });
        store.begin(LogCategory::sync, QStringLiteral("Launch Sync Now — Running…"),
                    QStringLiteral("⏳ Starting…"), std::nullopt, std::nullopt);
        // This step comes after the copy was taken, so the reopened log must still show just "⏳
        // Starting…".
        store.update(store.entries().first().id, QStringLiteral("⏳ Starting…\n⏳ Fetching…"));
    }

    UserDefaults reopened(leftBehind);
    const LogStore store(reopened, debugLog, clock);
    ASSERT_EQ(store.entries().size(), 1);
    const LogEntry &entry = store.entries().first();
    EXPECT_EQ(entry.summary, QStringLiteral("Launch Sync Now — Stopped"));
    EXPECT_EQ(entry.output, QStringLiteral("⏳ Starting…"));
    EXPECT_FALSE(entry.isRunning.has_value());
    EXPECT_FALSE(entry.success);
}

TEST_F(LogStoreTest, OneUndecodableEntryDoesNotLoseTheOthers)
{
    QJsonObject good = finishedEntry(QStringLiteral("kept")).toJson();
    QJsonObject bad = finishedEntry(QStringLiteral("bad")).toJson();
    // An entry without this key fails to decode. The good entry sits between it and the number 17,
    // so loading has to get past a bad element on both sides.
    bad.remove(QLatin1String("revertsEntryIds"));
    defaults.setData(LogStore::key, QJsonDocument(QJsonArray{bad, good, 17}).toJson());
    auto store = makeStore();
    ASSERT_EQ(store->entries().size(), 1);
    EXPECT_EQ(store->entries().first().summary, QStringLiteral("kept"));
}

TEST_F(LogStoreTest, ClearRemovesTheStoredValue)
{
    auto store = makeStore();
    store->add(finishedEntry(QStringLiteral("a")));
    // A count other than zero makes the zero after clear meaningful.
    store->setPendingCalendarUndoCount(3);
    store->clear();
    // clear removes the key itself; it does not store an empty array.
    EXPECT_FALSE(defaults.contains(LogStore::key));
    EXPECT_EQ(store->pendingCalendarUndoCount(), 0);
    EXPECT_TRUE(makeStore()->entries().isEmpty());
}

} // namespace
