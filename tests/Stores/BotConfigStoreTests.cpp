/*
 * Checks how a BotConfigStore reads, changes, saves and restores the settings, with the config
 * file, defaults, log and clock all under the tests' control and the login held in an in-memory
 * secret store. Values enter through a config file read at construction, through apply with a JSON
 * object, or through setters; they are checked through getters, the store's dictionary form and
 * the bytes on disk. Stores made in one test share the same path and services, so a second store
 * shows what the first one left behind. Log entries arrive through the event loop, and the save
 * status clears on a sleeper that moves only when a test advances it. The parameterized suites run
 * one property at a time through change signals, Restore Defaults and the page snapshots.
 */
#include "Models/Club.h"
#include "Platform/DebugLogService.h"
#include "Platform/KeychainService.h"
#include "Platform/UserDefaults.h"
#include "SessionClassifier/LogSummary.h"
#include "SessionClassifier/SessionFamily.h"
#include "Stores/BotConfigStore.h"
#include "Stores/LogStore.h"
#include "Stores/PropertyChange.h"
#include "support/FileSizeLimit.h"
#include "support/InMemorySecretStore.h"
#include "support/ManualClock.h"
#include "support/ManualSleeper.h"
#include "support/TemporaryHome.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;
using PriorityList = BotConfigStore::PriorityList;

// Puts order and state into one comparable list: an enabled row gives its key, a disabled one its
// key with a hyphen, so b switched off reads "b-".
QStringList keysOf(const PriorityList &items)
{
    QStringList keys;
    for (const auto &item : items)
        keys.append(item->key() + (item->enabled() ? QString() : QStringLiteral("-")));
    return keys;
}

// A club of the built-in table, and an id no club has.
const Club &club(int index)
{
    // The index must lie within the table, as QList::at does not accept one outside it. The
    // largest one used below is 77, so the table has to hold at least 78 clubs.
    return Club::known().at(index);
}

int unknownClubId()
{
    // Counts up from a high number until the table has no club of that id, so the tests keep
    // working if the table grows. Callers that add a few to the result rely on the neighbouring
    // ids being free too.
    int id = 900'000;
    while (Club::known(id))
        ++id;
    return id;
}

class BotConfigStoreTest : public ::testing::Test
{
protected:
    // Each call builds a new store over the same file and services, and construction reads the
    // file and the login. Whatever a test wants a store to find must therefore be in place before
    // the call.
    std::unique_ptr<BotConfigStore> makeStore()
    {
        return std::make_unique<BotConfigStore>(path, defaults, keychain, logStore, clock, sleeper);
    }

    void writeFile(const QByteArray &bytes)
    {
        // Opening for writing alone truncates the file, so earlier contents are gone. The QFile
        // closes when it leaves scope, which puts the bytes on disk before the caller builds a
        // store.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    void writeFile(const QJsonObject &object) { writeFile(QJsonDocument(object).toJson()); }

    // A missing file reads as no bytes, the same as an empty one. Tests that care whether a file
    // was written at all ask QFile::exists instead.
    QByteArray fileBytes() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Bytes that are not a JSON object give an empty object, so a comparison with a store's
    // dictionary fails on them and does not crash.
    QJsonObject fileObject() const { return QJsonDocument::fromJson(fileBytes()).object(); }

    // Settings entries are added once the current work is done.
    QList<LogEntry> settingsEntries()
    {
        // Runs the event loop once. Without it the entries a store has just queued would not be in
        // the log yet, and a test for their absence would pass for the wrong reason.
        QTest::qWait(0);
        QList<LogEntry> entries;
        for (const LogEntry &entry : logStore.entries()) {
            if (entry.category == LogCategory::settings)
                entries.append(entry);
        }
        return entries;
    }

    // The order matters, since members are built from top to bottom: the paths come from the home,
    // the keychain wraps the secrets, the sleeper runs on the clock, and the log store takes three
    // members declared before it. They are destroyed in reverse, after the stores that the tests
    // hold as locals.
    TemporaryHome home;
    QString path = home.filePath(QStringLiteral("config.json"));
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    InMemorySecretStore secrets;
    // The tests also read and write the secret store directly, and must use this same service name
    // to reach the keychain's items.
    KeychainService keychain{secrets, QStringLiteral("test.ondrel")};
    ManualClock clock;
    ManualSleeper sleeper{clock};
    // The lambda asks the clock at each call, so log times follow it when a test advances it.
    DebugLogService debugLog{home.filePath(QStringLiteral("logs")), [this] { return clock.now(); }};
    LogStore logStore{defaults, debugLog, clock};
};

TEST_F(BotConfigStoreTest, WithoutAFileEverySettingHasItsInitialValue)
{
    // The email is put in before the store exists because it is loaded at construction. It comes
    // from the secret store, so it is there even without a config file.
    secrets.save(QStringLiteral("test.ondrel"), BotConfigStore::emailAccount,
                 QStringLiteral("ana@example.com"));
    const auto store = makeStore();
    EXPECT_TRUE(store->isLoaded());
    // 20 is the start value of a store that has read no file. A reading in which the key is
    // missing gives 3 instead, as later tests show, so the two numbers must not be merged.
    EXPECT_EQ(store->maxBookingsPerWeek(), 20);
    EXPECT_EQ(store->homeTimezone(), QStringLiteral("America/New_York"));
    EXPECT_EQ(store->reminderLookAheadDays(), 14);
    EXPECT_EQ(store->backgroundSyncInterval(), 60);
    EXPECT_EQ(store->weekdaySchedule(), DayScheduleEntry::defaultWeekdaySchedule());
    EXPECT_EQ(store->titleFormat(), TitleFormatConfig::defaultFormat());
    EXPECT_FALSE(store->savedTitleFormat());
    EXPECT_EQ(store->priorityItems().size(), 11);
    EXPECT_TRUE(store->priorityItems().first()->enabled());
    EXPECT_EQ(store->velocourEmail(), QStringLiteral("ana@example.com"));
    // Building a store with no file to read leaves the disk as it was; the file appears with the
    // first save.
    EXPECT_FALSE(QFile::exists(path));
}

// Each key with a value of its form, and with a value of another form (which reads as missing):
// what the writer gives back shows the setting that was read.
TEST_F(BotConfigStoreTest, EveryKeyReadsItsFormAndFallsBackOnAnyOther)
{
    // Differs from the initial format in its separator, so a reading that ignored the key would
    // show.
    const QJsonObject customFormat = [] {
        TitleFormatConfig format;
        format.separator = TitleSeparator::comma;
        return format.toJson();
    }();
    struct Case
    {
        QString key;
        QJsonValue good;
        QJsonValue wrongForm;
        QJsonValue fallback; // undefined: the key is left out
    };
    // A whole number must be whole: 7.5 counts as missing and gives 3. Booleans and numbers do not
    // stand in for each other, so true is no offset and 1 is no switch. An interval of 45 is a
    // number but not an accepted interval, so 60 is used. Names of choices are matched by case, so
    // "Manual" is unknown. One bad element spoils its whole list, as in 9 and "2". The accepted
    // list 9, 2 keeps its order.
    const QList<Case> cases = {
        {QStringLiteral("isWoman"), true, QStringLiteral("true"), false},
        {QStringLiteral("homeClubId"), club(0).id, QString::number(club(0).id),
         QJsonValue::Undefined},
        {QStringLiteral("homeLocation"), QStringLiteral("Elm"), 3, QString()},
        {QStringLiteral("homeTimezone"), QStringLiteral("America/Denver"), QJsonValue::Null,
         QStringLiteral("America/New_York")},
        {QStringLiteral("availableClubIds"), QJsonArray{9, 2}, QJsonArray{9, QStringLiteral("2")},
         QJsonValue::Undefined},
        {QStringLiteral("otherClubIds"), QJsonArray{club(1).id}, QJsonArray{1.5}, QJsonArray{}},
        {QStringLiteral("groupCalendarsByLocation"), false, 0, true},
        {QStringLiteral("maxBookingsPerWeek"), 7, 7.5, 3},
        {QStringLiteral("duprDoubles"), QStringLiteral("4.250"), 4.25, QString()},
        {QStringLiteral("duprSingles"), QStringLiteral("3.900"), false, QString()},
        {QStringLiteral("duprRatingsLookedUpAt"), 1'735'729'200.25, QStringLiteral("2025"),
         QJsonValue::Undefined},
        {QStringLiteral("rememberDUPRId"), false, QStringLiteral("no"), true},
        {QStringLiteral("duprPlayerInput"), QStringLiteral("ABC123"), 5, QString()},
        {QStringLiteral("duprPlayerName"), QStringLiteral("Ana Ruiz"), QJsonArray{}, QString()},
        {QStringLiteral("duprSource"), QStringLiteral("manual"), QStringLiteral("Manual"),
         QStringLiteral("duprId")},
        {QStringLiteral("reminderLookAheadDays"), 30, QStringLiteral("30"), 14},
        {QStringLiteral("reminderOffsetMinutes"), 5, true, 1},
        {QStringLiteral("removePastCalendarEvents"), true, 1, false},
        {QStringLiteral("calendarAccountId"), QStringLiteral("local"), 3, QJsonValue::Undefined},
        {QStringLiteral("autoResolveConflicts"), true, QStringLiteral("yes"), false},
        {QStringLiteral("syncOnLaunch"), true, 1, false},
        {QStringLiteral("maxSyncsPerHour"), 4, 4.5, 2},
        {QStringLiteral("backgroundSyncEnabled"), true, QJsonObject(), false},
        {QStringLiteral("backgroundSyncInterval"), 1440, 45, 60},
        {QStringLiteral("bookNowThreshold"), 10, QStringLiteral("10"), 5},
        {QStringLiteral("bookNowPrevRespectSchedule"), false, 0, true},
        {QStringLiteral("bookNowNextRespectSchedule"), false, 0, true},
        {QStringLiteral("bookNowBookAllPrevious"), true, 1, false},
        {QStringLiteral("bookNowConflictAllowBackToBack"), false, 0, true},
        {QStringLiteral("bookMissedRespectSchedule"), false, 0, true},
        {QStringLiteral("bookMissedAllowBackToBack"), false, 0, true},
        {QStringLiteral("bookMissedMinBreakMinutes"), 45, 45.5, 30},
        {QStringLiteral("bookMissedMaxPerRun"), 8, QStringLiteral("8"), 5},
        {QStringLiteral("bookedReminderAction"), QStringLiteral("delete"), true,
         QStringLiteral("complete")},
        {QStringLiteral("conflictReminderAction"), QStringLiteral("complete"),
         QStringLiteral("keep"), QStringLiteral("delete")},
        {QStringLiteral("titleFormat"), customFormat, QJsonObject{{QStringLiteral("separator"), 1}},
         TitleFormatConfig::defaultFormat().toJson()},
        {QStringLiteral("locationPriorityKeys"), QJsonArray{QStringLiteral("program:elm:Clinic")},
         QJsonArray{QStringLiteral("program:elm:Clinic"), 2}, QJsonArray{}},
    };
    for (const Case &testCase : cases) {
        const auto store = makeStore();
        store->apply({{testCase.key, testCase.good}});
        EXPECT_EQ(store->configDictionary().value(testCase.key), testCase.good)
            << testCase.key.toStdString() << " good";

        // The wrong form goes to a store of its own. Some settings keep their present value when
        // their key is unusable, so the first store would still show the good value and not the
        // fallback.
        const auto fresh = makeStore();
        fresh->apply({{testCase.key, testCase.wrongForm}});
        EXPECT_EQ(fresh->configDictionary().value(testCase.key), testCase.fallback)
            << testCase.key.toStdString() << " wrong form";
    }
}

TEST_F(BotConfigStoreTest, NumbersThatFeedDateComputationsAreBoundedToThePagesRanges)
{
    struct Case
    {
        QString key;
        double stored;
        int expected;
    };
    // A whole number outside its range is moved to the nearer end: 2,000,000,000 days become 90
    // and -4 become 7, while 60 passes unchanged. The look-ahead of 1e12 is different: it exceeds
    // the largest int, 2,147,483,647, so it counts as missing and gives the default 14, not the
    // upper end 90.
    const QList<Case> cases = {
        {QStringLiteral("reminderLookAheadDays"), 2'000'000'000, 90},
        {QStringLiteral("reminderLookAheadDays"), -4, 7},
        {QStringLiteral("reminderLookAheadDays"), 60, 60},
        {QStringLiteral("reminderLookAheadDays"), 1e12, 14}, // no whole number an int holds
        {QStringLiteral("reminderOffsetMinutes"), -30, 0},
        {QStringLiteral("reminderOffsetMinutes"), 100'000, 15},
        {QStringLiteral("bookNowThreshold"), 0, 1},
        {QStringLiteral("bookNowThreshold"), 999'999, 120},
        {QStringLiteral("bookMissedMinBreakMinutes"), 2'147'483'647, 120},
        {QStringLiteral("bookMissedMinBreakMinutes"), -1, 1},
    };
    for (const Case &testCase : cases) {
        const auto store = makeStore();
        store->apply({{testCase.key, testCase.stored}});
        EXPECT_EQ(store->configDictionary().value(testCase.key).toInt(), testCase.expected)
            << testCase.key.toStdString() << " " << testCase.stored;
    }

    // Both values are valid JSON numbers but too large for their settings. The date stays unset,
    // and the weekly limit takes the 3 of a missing key.
    const auto store = makeStore();
    store->apply({{QStringLiteral("duprRatingsLookedUpAt"), 1e300}});
    EXPECT_FALSE(store->duprRatingsLookedUpAt());
    store->apply({{QStringLiteral("maxBookingsPerWeek"), 1e300}});
    EXPECT_EQ(store->maxBookingsPerWeek(), 3);
}

TEST_F(BotConfigStoreTest, ApplyingIsAFullReadingExceptForFourSettings)
{
    // Every setting touched here is moved away from its start value first. Otherwise a setting
    // that was kept could not be told from one that was reset.
    const auto store = makeStore();
    TitleFormatConfig format;
    format.timeFormat = TitleTimeFormat::hour24Range;
    store->setTitleFormat(format);
    store->setHomeClubId(club(0).id);
    store->setConflictReminderAction(ConflictReminderAction::markComplete);
    store->setBookedReminderAction(BookedReminderAction::deleteReminder);
    DayScheduleEntry monday{false, QStringLiteral("09:00"), QStringLiteral("10:00"), 1};
    auto schedule = store->weekdaySchedule();
    schedule.insert(QStringLiteral("monday"), monday);
    store->setWeekdaySchedule(schedule);

    // An empty object is still a full reading: the home club is cleared and the weekly limit
    // becomes 3. The title format, the two reminder actions and the weekly schedule are the four
    // that hold on to their values when their keys are missing.
    store->apply({});
    EXPECT_FALSE(store->homeClubId());
    EXPECT_EQ(store->maxBookingsPerWeek(), 3);
    EXPECT_EQ(store->titleFormat(), format);
    EXPECT_EQ(store->conflictReminderAction(), ConflictReminderAction::markComplete);
    EXPECT_EQ(store->bookedReminderAction(), BookedReminderAction::deleteReminder);
    EXPECT_EQ(store->weekdaySchedule().value(QStringLiteral("monday")), monday);
}

TEST_F(BotConfigStoreTest, DUPRFieldsSurviveTheirOwnWriteRulesWhenRead)
{
    const auto store = makeStore();
    store->setDuprDoubles(QStringLiteral("3.000"));
    store->setDuprPlayerInput(QStringLiteral("OLD"));
    // The setters have side effects: a changed rating clears the look-up date, and a changed
    // player input clears the name. A reading brings all of these together, so the date and the
    // name from the object must survive the rating and the input being set beside them.
    store->apply({{QStringLiteral("duprDoubles"), QStringLiteral("4.100")},
                  {QStringLiteral("duprRatingsLookedUpAt"), 1'700'000'000},
                  {QStringLiteral("duprPlayerInput"), QStringLiteral("NEW")},
                  {QStringLiteral("duprPlayerName"), QStringLiteral("Ana")}});
    EXPECT_EQ(store->duprRatingsLookedUpAt(),
              QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
    EXPECT_EQ(store->duprPlayerName(), QStringLiteral("Ana"));

    struct Case
    {
        QJsonObject config;
        DUPRSource expected;
    };
    // Without a stored source it is worked out: a rating with no player input means the ratings
    // were typed in, so manual. A player input, or nothing at all, means the id source. A stored
    // source is taken as it stands.
    const QList<Case> cases = {
        {{{QStringLiteral("duprDoubles"), QStringLiteral("4.1")}}, DUPRSource::manual},
        {{{QStringLiteral("duprSingles"), QStringLiteral("4.1")},
          {QStringLiteral("duprPlayerInput"), QStringLiteral("X")}},
         DUPRSource::duprId},
        {{}, DUPRSource::duprId},
        {{{QStringLiteral("duprSource"), QStringLiteral("manual")}}, DUPRSource::manual},
    };
    for (const Case &testCase : cases) {
        // The same store serves all cases. Since the source is read afresh at each call, the
        // manual of the first case does not leak into the second.
        store->apply(testCase.config);
        EXPECT_EQ(store->duprSource(), testCase.expected);
    }
}

TEST_F(BotConfigStoreTest, RatingAndPlayerWriteRules)
{
    const auto store = makeStore();
    const QDateTime at = clock.now();
    store->setDuprDoubles(QStringLiteral("4.000"));
    // A rating the look-up did not find leaves the present one alone, so doubles stay at 4.000.
    // The one it found is written with three decimals, 4.5 as "4.500", and the date of the look-up
    // is recorded.
    store->applyLookedUpRatings(std::nullopt, 4.5, at);
    EXPECT_EQ(store->duprSingles(), QStringLiteral("4.500"));
    EXPECT_EQ(store->duprDoubles(), QStringLiteral("4.000"));
    EXPECT_EQ(store->duprRatingsLookedUpAt(), at);

    // Writing the same text is no change and keeps the look-up date. A different text means that
    // the rating no longer comes from the look-up, so the date is cleared.
    store->setDuprDoubles(QStringLiteral("4.000"));
    EXPECT_EQ(store->duprRatingsLookedUpAt(), at);
    store->setDuprDoubles(QStringLiteral("4.2"));
    EXPECT_FALSE(store->duprRatingsLookedUpAt());
    // A look-up that finds no rating still counts as one: the date is set again and the typed 4.2
    // remains.
    store->applyLookedUpRatings(std::nullopt, std::nullopt, at);
    EXPECT_EQ(store->duprRatingsLookedUpAt(), at);
    EXPECT_EQ(store->duprDoubles(), QStringLiteral("4.2"));

    // The input is kept and compared as typed, spaces included. Setting the same text again keeps
    // the name, while the same id without its spaces is a new input and clears the name that
    // belonged to the old one.
    store->setDuprPlayerInput(QStringLiteral(" 12ab "));
    store->setDuprPlayerName(QStringLiteral("Ana"));
    store->setDuprPlayerInput(QStringLiteral(" 12ab "));
    EXPECT_EQ(store->duprPlayerName(), QStringLiteral("Ana"));
    store->setDuprPlayerInput(QStringLiteral("12ab"));
    EXPECT_EQ(store->duprPlayerName(), QString());
    EXPECT_EQ(store->duprPlayerInput(), QStringLiteral("12ab"));
}

TEST_F(BotConfigStoreTest, SyncedDUPRIdNeedsTheIdSourceAndRemembering)
{
    const auto store = makeStore();
    // The source and the remembering still have their start values here, so it is the text alone,
    // with its spaces and exclamation mark, that yields no id.
    store->setDuprPlayerInput(QStringLiteral("not an id!"));
    EXPECT_FALSE(store->syncedDUPRId());
    store->setRememberDUPRId(false);
    store->setDuprSource(DUPRSource::manual);
    EXPECT_FALSE(store->syncedDUPRId());
}

TEST_F(BotConfigStoreTest, ABadFileChangesNothingAndTheNextSaveWritesAGoodOne)
{
    // Four ways to be unusable: an object cut off in the middle, no JSON at all, valid JSON that
    // is a list and not an object, and an empty file. The save at the end of each round leaves a
    // good file, so the next round starts by overwriting it.
    for (const QByteArray &bad :
         {QByteArray(R"({"isWoman": true, "maxBookingsPer)"), QByteArray("not json at all"),
          QByteArray("[1, 2, 3]"), QByteArray()}) {
        writeFile(bad);
        const auto store = makeStore();
        EXPECT_TRUE(store->isLoaded());
        EXPECT_FALSE(store->isWoman());
        EXPECT_EQ(store->maxBookingsPerWeek(), 20);
        // The value changed in memory has to outlive a second reading of the bad file. A failed
        // reading that reset the settings would bring back 20.
        store->setMaxBookingsPerWeek(9);
        store->load();
        EXPECT_EQ(store->maxBookingsPerWeek(), 9);

        store->save(true);
        EXPECT_FALSE(store->saveIsError());
        const QJsonObject written = fileObject();
        EXPECT_EQ(written.value(QStringLiteral("maxBookingsPerWeek")), 9);
        EXPECT_EQ(written, store->configDictionary());
    }
}

TEST_F(BotConfigStoreTest, ADamagedFileIsKeptBesideItBeforeTheNextSaveWritesDefaults)
{
    const QByteArray damaged = R"({"isWoman": true, "activity": [1, 2, )";
    writeFile(damaged);
    const auto store = makeStore();
    store->save(true);
    EXPECT_EQ(fileObject(), store->configDictionary());

    // The copy's name ends in a part that the test leaves open, hence the pattern. Exactly one
    // copy is expected, and it must hold the damaged bytes unaltered, so that its contents can
    // still be recovered by hand.
    const QFileInfoList kept =
        QDir(home.path()).entryInfoList({QStringLiteral("config.json.damaged-*")});
    ASSERT_EQ(kept.size(), 1);
    QFile copy(kept.first().filePath());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), damaged);
}

TEST_F(BotConfigStoreTest, AFullDiskKeepsTheSavedFileAndReportsTheReason)
{
    const auto store = makeStore();
    // A complete save comes first, so that there is a good file for the failing one to put at
    // risk.
    store->save(true);
    const QByteArray saved = fileBytes();
    store->setMaxBookingsPerWeek(9);
    {
        // The config is longer than 256 bytes, so writing it runs into the limit. The inner braces
        // end the limit before the results are read and reported.
        const FileSizeLimit full(256);
        store->save(false);
    }
    EXPECT_TRUE(store->saveIsError());
    EXPECT_EQ(store->saveStatus(), QStringLiteral("Config save failed: File too large"));
    // The old file is still there byte for byte. A save that wrote straight into it would have
    // left the first 256 bytes of the new text.
    EXPECT_EQ(fileBytes(), saved);
}

TEST_F(BotConfigStoreTest, SaveKeepsUnknownKeysAndWritesSortedIndentedJson)
{
    // The two unknown keys sort to opposite ends, so they show that such keys are merged into the
    // sorted order and not appended after the known ones.
    writeFile(
        QJsonObject{{QStringLiteral("zzFutureOption"), QJsonObject{{QStringLiteral("on"), true}}},
                    {QStringLiteral("aaFutureList"), QJsonArray{1, 2}},
                    {QStringLiteral("homeClubId"), club(0).id}});
    const auto store = makeStore();
    store->save(true);

    const QByteArray bytes = fileBytes();
    const QJsonObject written = QJsonDocument::fromJson(bytes).object();
    const QJsonObject future{{QStringLiteral("on"), true}};
    EXPECT_EQ(written.value(QStringLiteral("zzFutureOption")), future);
    EXPECT_EQ(written.value(QStringLiteral("aaFutureList")), QJsonArray({1, 2}));
    EXPECT_TRUE(bytes.contains("\n    \"aaFutureList\""));
    QStringList keysInText;
    for (const QString &key : written.keys())
        keysInText.append(key);
    // Starting at -1 makes the first comparison a test of presence: indexOf also gives -1 for a
    // missing key, which is not greater. After that each key must stand further on than the one
    // before it.
    qsizetype previous = -1;
    for (const QString &key : keysInText) {
        // A line break, exactly four spaces and a quote mark a key of the outermost object. Nested
        // keys are indented further, so one of the same name cannot be found by mistake.
        const qsizetype at =
            bytes.indexOf(QByteArray(QByteArray("\n    \"") + key.toUtf8() + QByteArray("\"")));
        EXPECT_GT(at, previous) << key.toStdString();
        previous = at;
    }
    EXPECT_TRUE(written.value(QStringLiteral("maxBookingsPerWeek")).isDouble());
    // The file had no weekly limit, so the reading gave 3. It is written as a plain whole number,
    // without a decimal point.
    EXPECT_TRUE(bytes.contains("\"maxBookingsPerWeek\": 3,"));
    EXPECT_TRUE(bytes.contains("\"isWoman\": false,"));
}

TEST_F(BotConfigStoreTest, UnsetSettingsLeaveNoKeyAfterASave)
{
    const auto store = makeStore();
    store->setHomeClubId(club(0).id);
    store->setCalendarAccountId(QStringLiteral("local"));
    store->setDuprPlayerInput(QStringLiteral("ABC"));
    store->applyLookedUpRatings(4.0, std::nullopt, clock.now());
    // The first save proves that the keys do get written. Their absence after the second is then
    // the effect of unsetting them.
    store->save(true);
    EXPECT_TRUE(fileObject().contains(QStringLiteral("homeClubId")));
    EXPECT_TRUE(fileObject().contains(QStringLiteral("duprPlayerInput")));

    store->setHomeClubId(std::nullopt);
    store->setCalendarAccountId(std::nullopt);
    // Not remembering the id keeps the player input out of the file. The changed rating on the
    // next line clears the look-up date, and that takes its key away too.
    store->setRememberDUPRId(false);
    store->setDuprDoubles(QStringLiteral("3"));
    store->save(true);
    const QJsonObject written = fileObject();
    for (const char *key : {"homeClubId", "calendarAccountId", "duprPlayerInput", "duprPlayerName",
                            "duprRatingsLookedUpAt"})
        EXPECT_FALSE(written.contains(QString::fromLatin1(key))) << key;
}

TEST_F(BotConfigStoreTest, OlderKeysAreReadAndMigrateOnSave)
{
    // Settings under their former names. Monday's single slot has a start but no end, and
    // Tuesday's list is empty, so the two show how gaps are filled.
    writeFile(QJsonObject{
        {QStringLiteral("autoDeleteRemindersAfterBooking"), true},
        {QStringLiteral("duprManualMode"), true},
        {QStringLiteral("duprPlayerId"), QStringLiteral("old-id")},
        {QStringLiteral("maxBookingsPerDay"), 3},
        {QStringLiteral("preferredSchedule"),
         QJsonObject{{QStringLiteral("monday"),
                      QJsonArray{QJsonObject{{QStringLiteral("start"), QStringLiteral("18:00")}}}},
                     {QStringLiteral("tuesday"), QJsonArray{}}}},
    });
    const auto store = makeStore();
    EXPECT_EQ(store->bookedReminderAction(), BookedReminderAction::deleteReminder);
    // Monday is enabled from the slot's 18:00 to the default end 20:00, and its cap of 3 comes
    // from the old maxBookingsPerDay. Tuesday has no slot and keeps its standard entry.
    EXPECT_EQ(store->weekdaySchedule().value(QStringLiteral("monday")),
              (DayScheduleEntry{true, QStringLiteral("18:00"), QStringLiteral("20:00"), 3}));
    EXPECT_EQ(store->weekdaySchedule().value(QStringLiteral("tuesday")),
              DayScheduleEntry::defaultWeekdaySchedule().value(QStringLiteral("tuesday")));

    store->save(true);
    const QJsonObject written = fileObject();
    EXPECT_EQ(written.value(QStringLiteral("bookedReminderAction")), QStringLiteral("delete"));
    EXPECT_TRUE(written.value(QStringLiteral("weekdaySchedule")).isObject());
    // The old schedule stays in the file beside the new one, while the three keys below are
    // removed. maxBookingsPerDay is written again with the largest daily cap, here Monday's 3.
    EXPECT_TRUE(written.contains(QStringLiteral("preferredSchedule")));
    for (const char *key : {"autoDeleteRemindersAfterBooking", "duprManualMode", "duprPlayerId"})
        EXPECT_FALSE(written.contains(QString::fromLatin1(key))) << key;
    EXPECT_EQ(written.value(QStringLiteral("maxBookingsPerDay")), 3);
}

TEST_F(BotConfigStoreTest, BookedReminderActionFallsBackToTheOlderFlag)
{
    const auto store = makeStore();
    // The action's text is none of the known ones, so the older flag decides: false means mark
    // complete.
    store->apply({{QStringLiteral("bookedReminderAction"), QStringLiteral("archive")},
                  {QStringLiteral("autoDeleteRemindersAfterBooking"), false}});
    EXPECT_EQ(store->bookedReminderAction(), BookedReminderAction::markComplete);
    store->apply({{QStringLiteral("autoDeleteRemindersAfterBooking"), true}});
    EXPECT_EQ(store->bookedReminderAction(), BookedReminderAction::deleteReminder);
    // With neither key usable the action stays as the call before left it.
    store->apply({{QStringLiteral("autoDeleteRemindersAfterBooking"), QStringLiteral("no")}});
    EXPECT_EQ(store->bookedReminderAction(), BookedReminderAction::deleteReminder);
}

TEST_F(BotConfigStoreTest, WeeklyScheduleFallbacks)
{
    const auto standard = DayScheduleEntry::defaultWeekdaySchedule();
    const auto store = makeStore();

    // Monday is present but empty, so it gets the values for missing members: disabled, 07:00 to
    // 20:00, a cap of 2. Friday keeps "6pm", because a start time is taken as any text, while the
    // number 21 and the cap 2.5 have the wrong form and are replaced. The days that are not named
    // get their standard entries.
    store->apply({{QStringLiteral("weekdaySchedule"),
                   QJsonObject{{QStringLiteral("monday"), QJsonObject()},
                               {QStringLiteral("friday"),
                                QJsonObject{{QStringLiteral("enabled"), true},
                                            {QStringLiteral("startTime"), QStringLiteral("6pm")},
                                            {QStringLiteral("endTime"), 21},
                                            {QStringLiteral("maxPerDay"), 2.5}}}}}});
    auto expected = standard;
    expected.insert(QStringLiteral("monday"),
                    {false, QStringLiteral("07:00"), QStringLiteral("20:00"), 2});
    expected.insert(QStringLiteral("friday"),
                    {true, QStringLiteral("6pm"), QStringLiteral("20:00"), 2});
    EXPECT_EQ(store->weekdaySchedule(), expected);

    // A member that is no object makes the key count as missing; the older key is tried.
    store->apply(
        {{QStringLiteral("weekdaySchedule"), QJsonObject{{QStringLiteral("monday"), QJsonObject()},
                                                         {QStringLiteral("tuesday"), true}}},
         {QStringLiteral("preferredSchedule"),
          QJsonObject{
              {QStringLiteral("sunday"),
               QJsonArray{QJsonObject{{QStringLiteral("end"), QStringLiteral("11:00")}},
                          QJsonObject{{QStringLiteral("start"), QStringLiteral("15:00")}}}}}}});
    // Expectations start again from the standard week, so Friday's earlier changes must be gone.
    // Sunday uses the first of its two slots: its missing start becomes 07:00, its end is 11:00,
    // and the second slot's 15:00 has no effect.
    expected = standard;
    expected.insert(QStringLiteral("sunday"),
                    {true, QStringLiteral("07:00"), QStringLiteral("11:00"), 2});
    EXPECT_EQ(store->weekdaySchedule(), expected);

    // Neither key of a usable form keeps the schedule.
    store->apply({{QStringLiteral("preferredSchedule"),
                   QJsonObject{{QStringLiteral("monday"), QJsonArray{QStringLiteral("18:00")}}}}});
    // The list holds a text where a slot object belongs, so the old key is unusable as well. The
    // schedule compared here is the one from the step before.
    EXPECT_EQ(store->weekdaySchedule(), expected);
}

TEST_F(BotConfigStoreTest, MaxBookingsPerDayIsTheLargestDailyCap)
{
    const auto store = makeStore();
    auto schedule = store->weekdaySchedule();
    // Wednesday is switched off but its cap of 4 still counts, so the written number is the
    // largest cap over all days and not just over the enabled ones. An empty schedule gives 2.
    schedule[QStringLiteral("wednesday")].maxPerDay = 4;
    schedule[QStringLiteral("wednesday")].enabled = false;
    store->setWeekdaySchedule(schedule);
    EXPECT_EQ(store->configDictionary().value(QStringLiteral("maxBookingsPerDay")), 4);
    store->setWeekdaySchedule({});
    EXPECT_EQ(store->configDictionary().value(QStringLiteral("maxBookingsPerDay")), 2);
}

TEST_F(BotConfigStoreTest, PriorityListsAreRebuiltFromTheWantedKeys)
{
    const QString clinic = QStringLiteral("program:elm:Clinic");
    const auto store = makeStore();
    // A wanted key must be a built-in one or be listed as a location key, so the clinic is
    // accepted and "nonsense" is dropped. A built-in key among the location keys is dropped from
    // those. Club ids are the names of the object's members and must read as whole numbers: "-4"
    // does, "x7" does not.
    store->apply({
        {QStringLiteral("priorities"),
         QJsonArray{QStringLiteral("allLevels"), clinic, QStringLiteral("nonsense")}},
        {QStringLiteral("locationPriorityKeys"), QJsonArray{clinic, QStringLiteral("allLevels")}},
        {QStringLiteral("otherClubPriorities"),
         QJsonObject{{QStringLiteral("12"), QJsonObject{{QStringLiteral("enabled"), true},
                                                        {QStringLiteral("priorities"),
                                                         QJsonArray{QStringLiteral("nope")}}}},
                     {QStringLiteral("-4"), QJsonObject{{QStringLiteral("enabled"), false},
                                                        {QStringLiteral("priorities"),
                                                         QJsonArray{QStringLiteral("byopDrill")}}}},
                     {QStringLiteral("x7"), QJsonObject{{QStringLiteral("enabled"), true}}}}},
    });
    EXPECT_EQ(store->locationPriorityKeys(), QStringList({clinic}));
    // The wanted keys come first in the order given. The rest follow as disabled rows, which makes
    // 12 with the 11 built-in rows and the clinic.
    const QStringList homeKeys = keysOf(store->priorityItems());
    EXPECT_EQ(homeKeys.mid(0, 3), QStringList({QStringLiteral("allLevels"), clinic,
                                               QStringLiteral("mandatorySmall-")}));
    EXPECT_EQ(homeKeys.size(), 12);
    // Having a list and using it are separate: club -4 has its rows, but its switch is off, so
    // only 12 is among the clubs with separate priorities.
    EXPECT_EQ(store->otherClubUseSeparatePriorities(), BotConfigStore::ClubIds({12}));
    EXPECT_EQ(store->otherClubPriorityItems().keys(), QList<int>({-4, 12}));
    const PriorityList club12 = store->otherClubPriorityItems().value(12);
    // For another club, a list with no usable key leaves all rows disabled. The home list differs:
    // the same situation below enables all its rows.
    EXPECT_TRUE(std::none_of(club12.begin(), club12.end(),
                             [](const auto &item) { return item->enabled(); }));
    EXPECT_EQ(keysOf(store->otherClubPriorityItems().value(-4)).first(),
              QStringLiteral("byopDrill"));

    store->apply({{QStringLiteral("priorities"), QJsonArray{QStringLiteral("nonsense")}}});
    const PriorityList all = store->priorityItems();
    EXPECT_EQ(all.size(), 11);
    EXPECT_TRUE(
        std::all_of(all.begin(), all.end(), [](const auto &item) { return item->enabled(); }));
    // The key for the other clubs was missing from this object, and their earlier lists are gone
    // with it.
    EXPECT_TRUE(store->otherClubPriorityItems().isEmpty());

    store->save(true);
    const QJsonObject written = fileObject();
    EXPECT_EQ(written.value(QStringLiteral("priorities")).toArray().size(), 11);
}

TEST_F(BotConfigStoreTest, OtherClubListsAreWrittenWithTheirWantedKeys)
{
    const auto store = makeStore();
    store->setUseSeparatePriorities(true, 31);
    // Switching the separate list off keeps its rows, so club 31 is still written, with its switch
    // off.
    store->setUseSeparatePriorities(false, 31);
    store->setUseSeparatePriorities(true, 40);
    // The copied list has 11 enabled rows. Only enabled keys are written, so one toggle leaves 10.
    store->toggleOtherClubPriorityEnabled(store->otherClubPriorityItems().value(40).first(), 40);
    const QJsonObject clubs =
        store->configDictionary().value(QStringLiteral("otherClubPriorities")).toObject();
    EXPECT_EQ(clubs.value(QStringLiteral("31")).toObject().value(QStringLiteral("enabled")), false);
    EXPECT_EQ(clubs.value(QStringLiteral("40")).toObject().value(QStringLiteral("enabled")), true);
    EXPECT_EQ(clubs.value(QStringLiteral("40"))
                  .toObject()
                  .value(QStringLiteral("priorities"))
                  .toArray()
                  .size(),
              10);
}

TEST_F(BotConfigStoreTest, BuildingRows)
{
    EXPECT_EQ(keysOf(BotConfigStore::buildPriorityItems({QStringLiteral("allLevels")}, {})),
              QStringList({QStringLiteral("allLevels"), QStringLiteral("mandatorySmall-"),
                           QStringLiteral("mandatoryMedium-"), QStringLiteral("mandatoryLarge-"),
                           QStringLiteral("optionalSmall-"), QStringLiteral("optionalMedium-"),
                           QStringLiteral("optionalLarge-"), QStringLiteral("singleMandatory-"),
                           QStringLiteral("singleOptional-"), QStringLiteral("byopDrill-"),
                           QStringLiteral("unknown-")}));
    // A location key that is not wanted is added at the end as a disabled row, while a wanted one
    // stands in its wanted place and is not added twice: 11 built-in rows and 2 extra make 13.
    const PriorityList withExtra = BotConfigStore::buildPriorityItems(
        {QStringLiteral("special:elm:Ladder")},
        {QStringLiteral("program:elm:Clinic"), QStringLiteral("special:elm:Ladder")});
    EXPECT_EQ(keysOf(withExtra).first(), QStringLiteral("special:elm:Ladder"));
    EXPECT_EQ(keysOf(withExtra).last(), QStringLiteral("program:elm:Clinic-"));
    EXPECT_EQ(withExtra.size(), 13);
    EXPECT_NE(withExtra.at(1)->id(), BotConfigStore::defaultPriorityItems().at(1)->id());
}

TEST_F(BotConfigStoreTest, TogglingRegroupsTheList)
{
    const auto store = makeStore();
    // The letters are neither built-in nor location keys. buildPriorityItems takes the wanted keys
    // as they are, so short names can be used here; it is the reading of a config that filters out
    // unknown ones.
    store->setPriorityItems(BotConfigStore::buildPriorityItems(
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}, {}));
    const auto second = store->priorityItems().at(1);
    QSignalSpy changes(store.get(), &BotConfigStore::priorityItemsChanged);

    // A row switched off moves to the head of the disabled group, right behind d. A row switched
    // on moves to the end of the enabled group, as optionalSmall does next. Within the groups the
    // other rows keep their order.
    store->togglePriorityEnabled(second);
    EXPECT_EQ(keysOf(store->priorityItems()).mid(0, 5),
              QStringList({QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d"),
                           QStringLiteral("b-"), QStringLiteral("mandatorySmall-")}));
    // Held in a local so that begin and end belong to the same list.
    const PriorityList items = store->priorityItems();
    store->togglePriorityEnabled(*std::find_if(items.begin(), items.end(), [](const auto &item) {
        return item->key() == QStringLiteral("optionalSmall");
    }));
    EXPECT_EQ(keysOf(store->priorityItems()).mid(0, 4),
              QStringList({QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d"),
                           QStringLiteral("optionalSmall")}));
    EXPECT_EQ(changes.size(), 2);
}

TEST_F(BotConfigStoreTest, OtherClubListsCopyTheHomeListOnce)
{
    const auto store = makeStore();
    // Club 5 has no list of its own, so the toggle flips the given home row and creates no list.
    // The home list is not regrouped by this call, so first() is still that row.
    store->toggleOtherClubPriorityEnabled(store->priorityItems().first(), 5);
    EXPECT_FALSE(store->priorityItems().first()->enabled());
    EXPECT_TRUE(store->otherClubPriorityItems().isEmpty());

    store->setUseSeparatePriorities(true, 5);
    const PriorityList copy = store->otherClubPriorityItems().value(5);
    EXPECT_EQ(keysOf(copy), keysOf(store->priorityItems()));
    // Equal keys and states but different ids: the copy consists of rows of its own.
    EXPECT_NE(copy.first()->id(), store->priorityItems().first()->id());

    // The copy started with its first row already off. Switching off the second regroups it to
    // rows 2 to 10 followed by 0 and 1, while the home list's second row stays enabled.
    store->toggleOtherClubPriorityEnabled(copy.at(1), 5);
    EXPECT_TRUE(store->priorityItems().at(1)->enabled());
    EXPECT_EQ(store->otherClubPriorityItems().value(5).last(), copy.at(1));
    // None of these switches may copy the home list again. The same row objects in the regrouped
    // order show that the club's own list was kept throughout.
    store->setUseSeparatePriorities(true, 5);
    store->setUseSeparatePriorities(false, 5);
    store->setUseSeparatePriorities(true, 5);
    const PriorityList kept = store->otherClubPriorityItems().value(5);
    EXPECT_EQ(kept.first(), copy.at(2));
    EXPECT_EQ(kept.last(), copy.at(1));
    EXPECT_EQ(store->otherClubUseSeparatePriorities(), BotConfigStore::ClubIds({5}));
}

TEST_F(BotConfigStoreTest, ReorderVisibleMovesOnlyTheShownRows)
{
    // Builds a list that already obeys the grouping, with the enabled rows before the disabled
    // ones.
    const auto rows = [](const QStringList &enabled, const QStringList &disabled) {
        PriorityList items;
        for (const QString &key : enabled)
            items.append(std::make_shared<PriorityItem>(key, true));
        for (const QString &key : disabled)
            items.append(std::make_shared<PriorityItem>(key, false));
        return items;
    };
    const auto keys = [](const char *text) {
        return QString::fromLatin1(text).split(QLatin1Char(' '));
    };
    struct Case
    {
        const char *name;
        QStringList enabled;
        QStringList disabled;
        QStringList visible;
        QList<int> from;
        int to;
        QStringList expected;
    };
    // The target is a gap counted before the rows are taken out, so moving rows 0 and 2 of A B C D
    // to 4 gives B D A C. The moved result goes back into the slots the visible rows held: A C
    // becomes C A around the hidden B and D. A disabled row dragged to the top falls back below
    // the enabled ones. An unknown key is dropped before the indices are applied, so in Q A C
    // index 1 means C.
    const QList<Case> cases = {
        {"hidden rows keep their slots", keys("A B C D"), {}, keys("A C"), {0}, 2, keys("C B A D")},
        {"move up", keys("A B C D"), {}, keys("A B C D"), {3}, 0, keys("D A B C")},
        {"several rows", keys("A B C D"), {}, keys("A B C D"), {0, 2}, 4, keys("B D A C")},
        {"disabled row above enabled ones",
         keys("A B"),
         keys("X"),
         keys("A B X"),
         {2},
         0,
         {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("X-")}},
        {"unknown visible key skipped", keys("A B C"), {}, keys("Q A C"), {1}, 0, keys("C B A")},
    };
    for (const Case &testCase : cases) {
        const PriorityList items = rows(testCase.enabled, testCase.disabled);
        // The static method returns a new list. Comparing with this copy shows that the order of
        // the list passed in was left alone.
        const PriorityList before = items;
        const PriorityList result =
            BotConfigStore::reorderVisible(items, testCase.visible, testCase.from, testCase.to);
        EXPECT_EQ(keysOf(result), testCase.expected) << testCase.name;
        EXPECT_EQ(items, before) << testCase.name;
    }

    const auto store = makeStore();
    store->setPriorityItems(rows(keys("A B C"), {}));
    store->moveVisiblePriority(keys("A B C"), {0}, 3);
    EXPECT_EQ(keysOf(store->priorityItems()), keys("B C A"));
    // Without a list of its own the club has nothing to move, and the call must not create one.
    store->moveVisibleOtherClubPriority(keys("A B C"), {0}, 3, 77);
    EXPECT_TRUE(store->otherClubPriorityItems().isEmpty());
    store->setUseSeparatePriorities(true, 77);
    // The club's copy is B C A, but the indices refer to the visible keys as passed in, A B C.
    // Index 2 is therefore C, and moving it to the front gives C A B.
    store->moveVisibleOtherClubPriority(keys("A B C"), {2}, 0, 77);
    EXPECT_EQ(keysOf(store->otherClubPriorityItems().value(77)), keys("C A B"));
}

TEST_F(BotConfigStoreTest, RegisteringLocationKeysTracksOnlyTheMembersClubs)
{
    const Club homeClub = club(0);
    const Club other = club(1);
    const QString homeSlug = SessionFamily::clubSlug(homeClub.name);
    const QString otherSlug = SessionFamily::clubSlug(other.name);
    // A location key has three parts: a kind, the slug of a club or place, and a name. The slugs
    // are computed from the table's clubs, so the test does not depend on what those are called.
    const QString homeClinic = QStringLiteral("program:") + homeSlug + QStringLiteral(":Clinic");
    const QString otherLadder = QStringLiteral("special:") + otherSlug + QStringLiteral(":Ladder");
    const QString strangerKey = QStringLiteral("program:nowhereclub:Clinic");
    const QString locationKey = QStringLiteral("program:riverside:Intro");

    const auto store = makeStore();
    store->setHomeClubId(homeClub.id);
    store->setOtherClubIds({other.id});
    store->setHomeLocation(QStringLiteral("Riverside"));
    store->setUseSeparatePriorities(true, other.id);

    // One key belongs to no club of the member and the other is built in. With nothing to track,
    // the call neither changes the lists nor writes the file.
    store->registerLocationKeys({strangerKey, QStringLiteral("allLevels")});
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(store->locationPriorityKeys().isEmpty());

    // Three keys qualify: one through the home club, one through the other club, and one through
    // the home location, whose name matches the slug without regard to case.
    store->registerLocationKeys({homeClinic, otherLadder, locationKey, strangerKey});
    EXPECT_EQ(store->locationPriorityKeys(), QStringList({homeClinic, otherLadder, locationKey}));
    // New keys are appended as disabled rows behind the 11 built-in ones, so they do not affect
    // the member's order. The other club's own list takes the same three, which makes 14.
    EXPECT_EQ(keysOf(store->priorityItems()).mid(11),
              QStringList({homeClinic + QLatin1Char('-'), otherLadder + QLatin1Char('-'),
                           locationKey + QLatin1Char('-')}));
    EXPECT_EQ(store->otherClubPriorityItems().value(other.id).size(), 14);
    EXPECT_EQ(fileObject().value(QStringLiteral("locationPriorityKeys")).toArray().size(), 3);

    // With the file removed, its return would betray a save. Registering a key that is already
    // known changes nothing and so must not write.
    QFile::remove(path);
    store->registerLocationKeys({homeClinic});
    EXPECT_FALSE(QFile::exists(path));

    // Once the other club is no longer tracked, a registration that changes anything prunes it.
    store->setOtherClubIds({});
    // The key passed is not new; the change lies in the other club's ladder no longer qualifying.
    // It leaves the tracked keys and both lists, so 14 rows become 13, and the file is written
    // again.
    store->registerLocationKeys({homeClinic});
    EXPECT_EQ(store->locationPriorityKeys(), QStringList({homeClinic, locationKey}));
    EXPECT_FALSE(keysOf(store->priorityItems()).contains(otherLadder + QLatin1Char('-')));
    EXPECT_EQ(store->otherClubPriorityItems().value(other.id).size(), 13);
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(BotConfigStoreTest, SyncedOtherClubsAreTheFirstTenByShortLabel)
{
    BotConfigStore::ClubIds ids;
    QList<Club> picked;
    // Takes twelve clubs, two more than the limit, spread over the table so that their order there
    // is less likely to match the order of their labels.
    for (int index = 0; index < 12; ++index) {
        ids.insert(club(index * 7).id);
        picked.append(club(index * 7));
    }
    // An id that is not in the table has no label to sort by. It must be left out and must not use
    // up one of the ten places.
    ids.insert(unknownClubId());
    std::stable_sort(picked.begin(), picked.end(), [](const Club &left, const Club &right) {
        return left.shortLabel() < right.shortLabel();
    });
    QList<int> expected;
    for (const Club &item : picked.mid(0, 10))
        expected.append(item.id);

    const auto store = makeStore();
    store->setOtherClubIds(ids);
    EXPECT_EQ(store->syncedOtherClubIds(), expected);
}

TEST_F(BotConfigStoreTest, LoginIsTrimmedAndWrittenToTheSecretStoreOnEveryAssignment)
{
    const auto store = makeStore();
    // Spaces and tabs are trimmed from both ends, but a line break is not. The one at the end
    // stops the trimming there and so also keeps the space before it.
    store->setVelocourEmail(QStringLiteral(" \tana@example.com \n"));
    EXPECT_EQ(store->velocourEmail(), QStringLiteral("ana@example.com \n"));
    EXPECT_EQ(secrets.read(QStringLiteral("test.ondrel"), BotConfigStore::emailAccount),
              QStringLiteral("ana@example.com \n"));

    // The item is removed behind the store's back, and then the unchanged password is assigned. It
    // has to come back as an empty item, which shows that the write does not depend on a change.
    secrets.remove(QStringLiteral("test.ondrel"), BotConfigStore::passwordAccount);
    store->setVelocourPassword(store->velocourPassword());
    EXPECT_EQ(secrets.read(QStringLiteral("test.ondrel"), BotConfigStore::passwordAccount),
              QString());
    store->setVelocourPassword(QStringLiteral("  s3cret-Pa55  "));
    EXPECT_EQ(store->velocourPassword(), QStringLiteral("s3cret-Pa55"));
    EXPECT_FALSE(QString::fromUtf8(fileBytes()).contains(QStringLiteral("s3cret")));
}

TEST_F(BotConfigStoreTest, ANewPasswordIsRedactedAndTheOldOneStaysRedacted)
{
    const auto store = makeStore();
    // The store registers passwords with the shared log, not with the fixture's own. That object
    // outlives the test, so the passwords used here differ from those of the other tests.
    DebugLogService &log = DebugLogService::shared();
    store->setVelocourPassword(QStringLiteral("first-Secret-91"));
    store->setVelocourPassword(QStringLiteral("second-Secret-92"));
    // Clearing the password must not lift the redaction of either earlier one, since both may
    // still turn up in text that is logged later.
    store->setVelocourPassword(QString());
    EXPECT_EQ(log.redact(QStringLiteral("x second-Secret-92 y")), QStringLiteral("x <redacted> y"));
    EXPECT_EQ(log.redact(QStringLiteral("x first-Secret-91 y")), QStringLiteral("x <redacted> y"));
}

TEST_F(BotConfigStoreTest, LegacyLoginMovesIntoTheSecretStoreOnce)
{
    // The login's former place is the defaults file. The email has a value to move, while the
    // password is stored there as an empty text.
    defaults.setString(BotConfigStore::emailAccount, QStringLiteral("old@example.com"));
    defaults.setString(BotConfigStore::passwordAccount, QString());
    {
        const auto store = makeStore();
        EXPECT_EQ(store->velocourEmail(), QStringLiteral("old@example.com"));
        EXPECT_EQ(store->velocourPassword(), QString());
    }
    // The email left the defaults once the secret store had it. The empty password held nothing to
    // move, so its entry stays.
    EXPECT_FALSE(defaults.contains(BotConfigStore::emailAccount));
    EXPECT_TRUE(defaults.contains(BotConfigStore::passwordAccount));
    EXPECT_EQ(secrets.read(QStringLiteral("test.ondrel"), BotConfigStore::emailAccount),
              QStringLiteral("old@example.com"));

    // An item in the store, even empty, wins over the legacy default, which stays.
    secrets.save(QStringLiteral("test.ondrel"), BotConfigStore::emailAccount, QString());
    defaults.setString(BotConfigStore::emailAccount, QStringLiteral("older@example.com"));
    EXPECT_EQ(makeStore()->velocourEmail(), QString());
    EXPECT_EQ(defaults.string(BotConfigStore::emailAccount), QStringLiteral("older@example.com"));
}

TEST_F(BotConfigStoreTest, LegacyLoginStaysWhileTheSecretStoreRefusesIt)
{
    defaults.setString(BotConfigStore::emailAccount, QStringLiteral("old@example.com"));
    // The secret store now refuses writes. The old email is still used, and it must stay in the
    // defaults, because removing it before it is stored elsewhere would lose it.
    secrets.setAvailable(false);
    EXPECT_EQ(makeStore()->velocourEmail(), QStringLiteral("old@example.com"));
    EXPECT_EQ(defaults.string(BotConfigStore::emailAccount), QStringLiteral("old@example.com"));

    // The next start tries again, and this time the default may go.
    secrets.setAvailable(true);
    EXPECT_EQ(makeStore()->velocourEmail(), QStringLiteral("old@example.com"));
    EXPECT_FALSE(defaults.contains(BotConfigStore::emailAccount));
}

TEST_F(BotConfigStoreTest, ALoginTheKeyringRefusesIsNamedForTheMemberUntilAWriteWorks)
{
    const auto store = makeStore();
    ASSERT_FALSE(store->loginSaveError().has_value());
    QSignalSpy changes(store.get(), &BotConfigStore::loginSaveErrorChanged);

    secrets.setAvailable(false);
    store->setVelocourPassword(QStringLiteral("new-pass"));
    ASSERT_TRUE(store->loginSaveError().has_value());
    EXPECT_TRUE(store->loginSaveError()->contains(QStringLiteral("did not save your Velocour "
                                                                 "password")));
    store->setVelocourPassword(QStringLiteral("newer-pass"));
    // The password changed but the message did not, so a second refusal in a row sends no further
    // signal.
    EXPECT_EQ(changes.size(), 1) << "the same failure again is no change";

    secrets.setAvailable(true);
    // A high surrogate without its partner cannot be written as UTF-8, so the password is refused
    // although the store is available. The message is a different one, which makes this the second
    // change.
    store->setVelocourPassword(QStringLiteral("p") + QChar(0xD800) + QStringLiteral("q"));
    ASSERT_TRUE(store->loginSaveError().has_value());
    EXPECT_TRUE(store->loginSaveError()->contains(QStringLiteral("lone surrogate")));

    store->setVelocourPassword(QStringLiteral("kept-pass"));
    EXPECT_FALSE(store->loginSaveError().has_value());
    EXPECT_TRUE(store->keyringHoldsLogin());
    // The three changes are the refusal, the surrogate message and the clearing by the write that
    // worked.
    EXPECT_EQ(changes.size(), 3);
}

TEST_F(BotConfigStoreTest, AFormerDUPRLoginIsForgottenAtEveryStart)
{
    // The former login was spread over two places: four items in the secret store, and six entries
    // in the defaults, two of which share their names with items.
    for (const char *account :
         {"cred_duprEmail", "cred_duprPassword", "dupr_accessToken", "dupr_refreshToken"})
        secrets.save(QStringLiteral("test.ondrel"), QString::fromLatin1(account),
                     QStringLiteral("x"));
    const QStringList keys = {QStringLiteral("dupr_userId"),
                              QStringLiteral("dupr_accessTokenExpiresAt"),
                              QStringLiteral("dupr_refreshTokenExpiresAt"),
                              QStringLiteral("dupr_isCookieSession"),
                              QStringLiteral("cred_duprEmail"),
                              QStringLiteral("cred_duprPassword")};
    for (const QString &key : keys)
        defaults.setString(key, QStringLiteral("x"));
    // The store is destroyed at the end of this statement. Its construction alone has to remove
    // the items and the entries.
    makeStore();
    for (const char *account :
         {"cred_duprEmail", "cred_duprPassword", "dupr_accessToken", "dupr_refreshToken"})
        EXPECT_FALSE(secrets.read(QStringLiteral("test.ondrel"), QString::fromLatin1(account)));
    for (const QString &key : keys)
        EXPECT_FALSE(defaults.contains(key)) << key.toStdString();
}

TEST_F(BotConfigStoreTest, RestoreDefaultsKeepsTheLoginAndTheDUPRPlayer)
{
    const auto store = makeStore();
    store->setVelocourEmail(QStringLiteral("ana@example.com"));
    store->setAvailableClubIds(QList<int>{1, 2});
    store->setCalendarAccountId(QStringLiteral("local"));
    store->setDuprPlayerInput(QStringLiteral("ABC"));
    store->setDuprPlayerName(QStringLiteral("Ana"));
    store->setHomeClubId(club(0).id);
    store->setReminderLookAheadDays(90);
    store->setBackgroundSyncInterval(15);
    // A look-up that found no ratings: there is a date, but both ratings are empty.
    store->applyLookedUpRatings(std::nullopt, std::nullopt, clock.now());

    // Resetting empties the ratings, but they were empty already, so nothing clears the look-up
    // date. The reset also writes the file, which is read further down without a save in between.
    store->resetToDefaults();
    EXPECT_EQ(store->duprRatingsLookedUpAt(), clock.now());
    EXPECT_FALSE(store->homeClubId());
    EXPECT_EQ(store->reminderLookAheadDays(), 14);
    EXPECT_EQ(store->backgroundSyncInterval(), 60);
    EXPECT_EQ(store->velocourEmail(), QStringLiteral("ana@example.com"));
    EXPECT_EQ(store->availableClubIds(), QList<int>({1, 2}));
    EXPECT_EQ(store->calendarAccountId(), QStringLiteral("local"));
    EXPECT_EQ(store->duprPlayerName(), QStringLiteral("Ana"));
    EXPECT_EQ(fileObject().value(QStringLiteral("reminderLookAheadDays")), 14);

    // Now there is a rating for the reset to remove. That changes it, and a changed rating takes
    // the look-up date with it.
    store->applyLookedUpRatings(4.0, std::nullopt, clock.now());
    store->resetToDefaults();
    EXPECT_FALSE(store->duprRatingsLookedUpAt());
}

TEST_F(BotConfigStoreTest, TheStatusClearsThreeSecondsAfterEachCallWhateverShowsThen)
{
    // A file where the folder should be makes every save fail until it is gone.
    const QString folder = home.filePath(QStringLiteral("later"));
    const auto block = [&folder] {
        QFile blocker(folder);
        return blocker.open(QIODevice::WriteOnly);
    };
    ASSERT_TRUE(block());
    // This store has its own path inside the blocked folder; the fixture's path would be writable.
    BotConfigStore store(folder + QStringLiteral("/config.json"), defaults, keychain, logStore,
                         clock, sleeper);
    const QString failed = QStringLiteral("Config save failed: ");
    store.save(true);
    EXPECT_TRUE(store.saveIsError());
    EXPECT_TRUE(store.saveStatus().startsWith(failed));
    EXPECT_GT(store.saveStatus().size(), failed.size());
    // After three seconds the text goes, but the error flag stays until a save succeeds.
    sleeper.advance(3s);
    EXPECT_EQ(store.saveStatus(), QString());
    EXPECT_TRUE(store.saveIsError());

    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().mkpath(folder));
    store.save(false);
    EXPECT_EQ(store.saveStatus(), QStringLiteral("Saved ✓"));
    EXPECT_FALSE(store.saveIsError());
    // The good save's timer is halfway when a failing save puts up a new text. That timer is not
    // cancelled, so it will clear the new text 1.5 s from here, although the text has its own
    // three seconds.
    sleeper.advance(1500ms);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(block());
    store.save(true);
    EXPECT_TRUE(store.saveStatus().startsWith(failed));

    QSignalSpy cleared(&store, &BotConfigStore::saveStatusChanged);
    // 1,500 ms and 1,499 ms make one millisecond less than the first timer's three seconds, so
    // nothing may have changed. The next millisecond clears the text.
    sleeper.advance(1499ms);
    EXPECT_EQ(cleared.size(), 0);
    sleeper.advance(1ms);
    EXPECT_EQ(cleared.size(), 1);
    EXPECT_EQ(store.saveStatus(), QString());
    EXPECT_TRUE(store.saveIsError());
    // The failing save's own timer ends now, three seconds after its call. The text is already
    // empty, so there is no second signal, and no sleep is left waiting.
    sleeper.advance(1500ms);
    EXPECT_EQ(cleared.size(), 1);
    EXPECT_EQ(sleeper.waiting(), 0U);
}

TEST_F(BotConfigStoreTest, ASavedTitleFormatChangeIsLoggedWithTheOldFormat)
{
    const auto store = makeStore();
    TitleFormatConfig changed;
    changed.separator = TitleSeparator::bullet;
    store->setTitleFormat(changed);
    store->save(true); // nothing was saved before: no entry
    EXPECT_TRUE(settingsEntries().isEmpty());
    EXPECT_EQ(store->savedTitleFormat(), changed);

    TitleFormatConfig hidden = changed;
    // The section at index 1 is the one the log calls Date. It is the only difference from the
    // saved format, so the entry has a single line.
    hidden.calendarSections[1].visible = false;
    store->setTitleFormat(hidden);
    store->save(true);
    // The second save finds the format equal to the one just saved and adds no entry.
    store->save(true);
    const QList<LogEntry> entries = settingsEntries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().summary, LogSummary::titleFormatChanged);
    EXPECT_EQ(entries.first().output, QStringLiteral("   Date: visible → hidden"));
    EXPECT_TRUE(entries.first().success);
    ASSERT_TRUE(entries.first().undoPayload);
    // The undo data holds the format from before the change, as JSON, so that undoing can put the
    // bullet format with the visible date back.
    EXPECT_EQ(TitleFormatConfig::fromJson(
                  QJsonDocument::fromJson(*entries.first().undoPayload->settingsData).object()),
              changed);

    // A format applied this way also counts as the saved one, so the save after it sees no
    // difference to log. Undoing a change thus does not produce an entry of its own.
    store->applyTitleFormatSilently(TitleFormatConfig::defaultFormat());
    store->save(true);
    EXPECT_EQ(settingsEntries().size(), 1);

    const auto reread = makeStore();
    EXPECT_EQ(reread->savedTitleFormat(), TitleFormatConfig::defaultFormat());
}

TEST_F(BotConfigStoreTest, AFailedSaveLogsTheFormatChangeAtTheNextGoodSave)
{
    QFile blocker(home.filePath(QStringLiteral("later")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    BotConfigStore store(home.filePath(QStringLiteral("later/config.json")), defaults, keychain,
                         logStore, clock, sleeper);
    // Gives the store a saved format to compare with. Without one the first good save would have
    // no old format and would log nothing.
    store.applyTitleFormatSilently(TitleFormatConfig::defaultFormat());
    TitleFormatConfig changed;
    changed.dateFormat = TitleDateFormat::mdd;
    store.setTitleFormat(changed);
    // The save fails because a file stands where the folder should be. The change is not logged,
    // and the format to compare with must stay the old one, or the next save would find no
    // difference.
    store.save(true);
    EXPECT_TRUE(settingsEntries().isEmpty());
    blocker.remove();
    QDir().mkpath(home.filePath(QStringLiteral("later")));
    store.save(true);
    ASSERT_EQ(settingsEntries().size(), 1);
    EXPECT_TRUE(settingsEntries().first().output.startsWith(QStringLiteral("   date format: ")));
}

TEST_F(BotConfigStoreTest, UnknownClubIdsAreReportedAtEveryReading)
{
    const int stranger = unknownClubId();
    // The unknown ids are given out of order with a known club between them. The message lists
    // them in rising order and leaves the known one out.
    writeFile(QJsonObject{
        {QStringLiteral("homeClubId"), stranger},
        {QStringLiteral("otherClubIds"), QJsonArray{stranger + 7, club(2).id, stranger + 3}}});
    const auto store = makeStore();
    // The constructor has read the file once already, so this second reading brings the number of
    // entries to two.
    store->load();
    const QList<LogEntry> entries = settingsEntries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.first().summary, LogSummary::unresolvedClubIds);
    EXPECT_FALSE(entries.first().success);
    EXPECT_EQ(entries.first().output,
              QStringLiteral("Could not resolve: home club id ") + QString::number(stranger) +
                  QStringLiteral(", other club id(s) [") + QString::number(stranger + 3) +
                  QStringLiteral(", ") + QString::number(stranger + 7) +
                  QStringLiteral(
                      "]. The club list may have changed -- re-select in Settings if needed."));
    // An unknown id is reported but not dropped, so the choice works again if the club returns to
    // the table.
    EXPECT_EQ(store->homeClubId(), stranger);

    // A known home club, and no other clubs since their key is missing: there is nothing to
    // report, and the count stays at two.
    store->apply({{QStringLiteral("homeClubId"), club(0).id}});
    EXPECT_EQ(settingsEntries().size(), 2);
}

// A file holding every key with a value other than the initial one reads back into the same
// settings, and a save writes it again byte for byte.
TEST_F(BotConfigStoreTest, AValueByKeyGoesToTheSettingOfItsType)
{
    const auto store = makeStore();
    EXPECT_EQ(store->value(QStringLiteral("isWoman")), QVariant(false));
    EXPECT_FALSE(store->value(QStringLiteral("noSuchSetting")).isValid());
    // An unknown key and a value of the wrong type are both refused with false. A QVariant could
    // turn 3 into true, but the setting does not accept such a conversion.
    EXPECT_FALSE(store->setValue(QStringLiteral("noSuchSetting"), true));
    EXPECT_FALSE(store->setValue(QStringLiteral("isWoman"), 3));
    EXPECT_FALSE(store->isWoman());

    // Under this key the value is the set of clubs that use separate priorities, not their rows.
    // Setting it switches club 5 on without copying the home list, unlike
    // setUseSeparatePriorities.
    EXPECT_TRUE(store->setValue(QStringLiteral("otherClubPriorities"),
                                QVariant::fromValue(BotConfigStore::ClubIds{5})));
    EXPECT_EQ(store->otherClubUseSeparatePriorities(), BotConfigStore::ClubIds{5});
    EXPECT_TRUE(store->otherClubPriorityItems().isEmpty());

    // Setting by key goes through the same rules as the setter: the spaces are trimmed and the
    // email reaches the keychain.
    EXPECT_TRUE(store->setValue(BotConfigStore::emailAccount, QStringLiteral(" a@b.example ")));
    EXPECT_EQ(keychain.load(BotConfigStore::emailAccount), QStringLiteral("a@b.example"));
}

TEST_F(BotConfigStoreTest, ARestoredPriorityListIsMadeOfNewRows)
{
    const auto store = makeStore();
    const SettingsSnapshot snapshot = store->snapshot(BotConfigStore::Page::reminders);
    const PriorityList rows = store->priorityItems();
    // Changes the row itself behind the store's back. The snapshot can notice this only if it
    // holds the row's state and not the same shared object.
    rows.first()->setEnabled(!rows.first()->enabled());
    EXPECT_TRUE(store->differsFrom(snapshot));

    store->restore(snapshot);
    EXPECT_FALSE(store->differsFrom(snapshot));
    // The restored list is made of new objects, so the rows a caller still holds are no longer
    // part of the store. The next change shows that they are not the snapshot's own either, since
    // it still sees a difference.
    EXPECT_NE(store->priorityItems().first(), rows.first());
    store->priorityItems().first()->setEnabled(!store->priorityItems().first()->enabled());
    EXPECT_TRUE(store->differsFrom(snapshot));
}

TEST_F(BotConfigStoreTest, AFullFileSurvivesAReadAndASaveUnchanged)
{
    const auto store = makeStore();
    store->setIsWoman(true);
    store->setHomeClubId(club(0).id);
    store->setHomeLocation(QStringLiteral("Elm"));
    store->setHomeTimezone(QStringLiteral("America/Denver"));
    store->setAvailableClubIds(QList<int>{club(1).id, club(0).id});
    store->setOtherClubIds({club(2).id, club(1).id});
    store->setGroupCalendarsByLocation(false);
    store->setMaxBookingsPerWeek(7);
    // The location key has to be tracked as well as wanted: on reading, a priority that is neither
    // built in nor listed here would be dropped, and the second store would differ.
    store->setLocationPriorityKeys({QStringLiteral("program:elm:Clinic")});
    store->setPriorityItems(BotConfigStore::buildPriorityItems(
        {QStringLiteral("program:elm:Clinic"), QStringLiteral("allLevels")},
        {QStringLiteral("program:elm:Clinic")}));
    // Copies the home list as it stands, so it comes after that list is set and the club's rows
    // carry the clinic too.
    store->setUseSeparatePriorities(true, club(2).id);
    TitleFormatConfig format;
    format.separator = TitleSeparator::bullet;
    store->setTitleFormat(format);
    store->setReminderLookAheadDays(30);
    store->setReminderOffsetMinutes(5);
    store->setBookedReminderAction(BookedReminderAction::deleteReminder);
    store->setConflictReminderAction(ConflictReminderAction::markComplete);
    store->setRemovePastCalendarEvents(true);
    store->setCalendarAccountId(QStringLiteral("local"));
    store->setAutoResolveConflicts(true);
    store->setSyncOnLaunch(true);
    store->setMaxSyncsPerHour(4);
    store->setBackgroundSyncEnabled(true);
    store->setBackgroundSyncInterval(120);
    store->setBookNowThreshold(10);
    store->setBookNowPrevRespectSchedule(false);
    store->setBookNowNextRespectSchedule(false);
    store->setBookNowBookAllPrevious(true);
    store->setBookNowConflictAllowBackToBack(false);
    store->setBookMissedRespectSchedule(false);
    store->setBookMissedAllowBackToBack(false);
    store->setBookMissedMinBreakMinutes(45);
    store->setBookMissedMaxPerRun(8);
    // The input comes before the name because a changed input clears the name. Likewise the
    // look-up comes after any typed rating would, since a changed rating clears its date.
    store->setDuprPlayerInput(QStringLiteral("ABC123"));
    store->setDuprPlayerName(QStringLiteral("Ana Ruiz"));
    store->applyLookedUpRatings(4.25, 3.9, clock.now());
    store->setDuprSource(DUPRSource::manual);
    store->setVelocourPassword(QStringLiteral("pickle"));
    store->save(true);
    const QByteArray written = fileBytes();
    // The password belongs in the secret store, so no trace of it may be in the file's text.
    EXPECT_FALSE(written.contains("pickle"));
    // The keys are joined into one string, so a mismatch is printed as readable text. The list
    // must be extended whenever a setting gains a key; the login does not appear in it.
    EXPECT_EQ(QJsonDocument::fromJson(written).object().keys().join(QLatin1Char(' ')).toStdString(),
              QStringList({
                              QStringLiteral("autoResolveConflicts"),
                              QStringLiteral("availableClubIds"),
                              QStringLiteral("backgroundSyncEnabled"),
                              QStringLiteral("backgroundSyncInterval"),
                              QStringLiteral("bookMissedAllowBackToBack"),
                              QStringLiteral("bookMissedMaxPerRun"),
                              QStringLiteral("bookMissedMinBreakMinutes"),
                              QStringLiteral("bookMissedRespectSchedule"),
                              QStringLiteral("bookNowBookAllPrevious"),
                              QStringLiteral("bookNowConflictAllowBackToBack"),
                              QStringLiteral("bookNowNextRespectSchedule"),
                              QStringLiteral("bookNowPrevRespectSchedule"),
                              QStringLiteral("bookNowThreshold"),
                              QStringLiteral("bookedReminderAction"),
                              QStringLiteral("calendarAccountId"),
                              QStringLiteral("conflictReminderAction"),
                              QStringLiteral("duprDoubles"),
                              QStringLiteral("duprPlayerInput"),
                              QStringLiteral("duprPlayerName"),
                              QStringLiteral("duprRatingsLookedUpAt"),
                              QStringLiteral("duprSingles"),
                              QStringLiteral("duprSource"),
                              QStringLiteral("groupCalendarsByLocation"),
                              QStringLiteral("homeClubId"),
                              QStringLiteral("homeLocation"),
                              QStringLiteral("homeTimezone"),
                              QStringLiteral("isWoman"),
                              QStringLiteral("locationPriorityKeys"),
                              QStringLiteral("maxBookingsPerDay"),
                              QStringLiteral("maxBookingsPerWeek"),
                              QStringLiteral("maxSyncsPerHour"),
                              QStringLiteral("otherClubIds"),
                              QStringLiteral("otherClubPriorities"),
                              QStringLiteral("priorities"),
                              QStringLiteral("rememberDUPRId"),
                              QStringLiteral("reminderLookAheadDays"),
                              QStringLiteral("reminderOffsetMinutes"),
                              QStringLiteral("removePastCalendarEvents"),
                              QStringLiteral("syncOnLaunch"),
                              QStringLiteral("titleFormat"),
                              QStringLiteral("weekdaySchedule"),
                          })
                  .join(QLatin1Char(' '))
                  .toStdString());

    // Equal dictionaries show that nothing was lost in reading. The save that follows must give
    // the same bytes, which also requires that sets and keys are written in a fixed order.
    const auto reread = makeStore();
    EXPECT_EQ(reread->configDictionary(), store->configDictionary());
    reread->save(true);
    EXPECT_EQ(fileBytes(), written);
}

class BotConfigStoreChangeTest : public BotConfigStoreTest,
                                 public ::testing::WithParamInterface<PropertyChange>
{};

TEST_P(BotConfigStoreChangeTest, AnnouncesOnlyARealChange)
{
    const auto store = makeStore();
    // A new store per property, so the value before the change is the start value.
    expectAnnouncedOnlyOnChange(*store, GetParam());
}

// Every setting Restore Defaults covers ends as a store without a file starts; the login, the
// membership's clubs, the calendar account and the DUPR player and look-up keep the changed value.
TEST_P(BotConfigStoreChangeTest, RestoreDefaultsBringsBackTheStartValueOrKeepsTheChange)
{
    const PropertyChange &change = GetParam();
    const auto pristine = makeStore();
    const auto store = makeStore();
    const QMetaObject *meta = store->metaObject();
    const QMetaProperty property = meta->property(meta->indexOfProperty(change.name));
    // The property is found by its name. A misspelt name, a property that cannot be written or a
    // value of the wrong type makes the write return false and stops the test here.
    ASSERT_TRUE(property.write(store.get(), change.changed()));

    store->resetToDefaults();
    // Must match the settings that Restore Defaults leaves alone; a new one of that kind has to be
    // added here, or its case takes the other branch.
    static const QStringList kept = {
        QStringLiteral("availableClubIds"),      QStringLiteral("calendarAccountId"),
        QStringLiteral("duprRatingsLookedUpAt"), QStringLiteral("duprPlayerInput"),
        QStringLiteral("duprPlayerName"),        QStringLiteral("velocourEmail"),
        QStringLiteral("velocourPassword")};
    // Kept settings are compared directly, as the login is not part of the dictionary. The others
    // are compared as dictionaries, because restored priority rows are new objects and would not
    // equal the old ones as property values.
    if (kept.contains(QString::fromLatin1(change.name)))
        EXPECT_EQ(property.read(store.get()), change.changed());
    else
        EXPECT_EQ(store->configDictionary(), pristine->configDictionary());
}

// A change names its setting's key once; the snapshot of the page that edits the setting notices
// it (unless the setting only follows other edits) and puts the start value back, while the other
// page's snapshot never notices.
TEST_P(BotConfigStoreChangeTest, ChangedNamesTheKeyAndItsPagesSnapshotPutsItBack)
{
    const auto store = makeStore();
    const QMetaProperty property =
        store->metaObject()->property(store->metaObject()->indexOfProperty(GetParam().name));
    const QVariant before = property.read(store.get());
    const QJsonObject dictionaryBefore = store->configDictionary();
    // Both pages are captured before the write, so each snapshot holds the start values and can
    // show whether its page takes notice.
    const SettingsSnapshot general = store->snapshot(BotConfigStore::Page::general);
    const SettingsSnapshot reminders = store->snapshot(BotConfigStore::Page::reminders);
    QSignalSpy changed(store.get(), &BotConfigStore::changed);
    // Writing back the value just read must be silent, which makes sure that the signals counted
    // below come from the real change.
    ASSERT_TRUE(property.write(store.get(), before));
    EXPECT_EQ(changed.size(), 0);

    ASSERT_TRUE(property.write(store.get(), GetParam().changed()));
    // More than one signal is allowed, since a write can carry another setting along, as a rating
    // does with its look-up date. The first one names the setting that was written.
    ASSERT_GE(changed.size(), 1);
    const QString key = changed.first().first().toString();
    EXPECT_TRUE(store->value(key).isValid());
    const bool onGeneral = store->isOn(BotConfigStore::Page::general, key);
    const bool onReminders = store->isOn(BotConfigStore::Page::reminders, key);
    // A setting may be on one page or on neither, but not on both, or restoring one page would
    // undo edits made on the other.
    ASSERT_FALSE(onGeneral && onReminders);
    // Read each line as a condition: if the key is not on the page, that page's snapshot must see
    // no difference.
    EXPECT_TRUE(onGeneral || !store->differsFrom(general));
    EXPECT_TRUE(onReminders || !store->differsFrom(reminders));
    // A setting on neither page has no snapshot to restore it, so the test ends here for it.
    if (!onGeneral && !onReminders)
        return;

    const SettingsSnapshot &own = onGeneral ? general : reminders;
    EXPECT_TRUE(own.contains(key));
    store->restore(own);
    EXPECT_FALSE(store->differsFrom(own));
    EXPECT_EQ(store->configDictionary(), dictionaryBefore);
    // Text settings are also compared directly, because the login is missing from the dictionary
    // and would otherwise go unchecked. Row lists could not be compared this way, as restoring
    // makes new rows.
    if (before.metaType() == QMetaType::fromType<QString>()) {
        EXPECT_EQ(property.read(store.get()), before);
    }
}

// The property's exact type has to be in the QVariant, so optionals, sets and maps are passed as
// the store's own types. A plain number for an optional one would be another type.
template<typename T>
QVariant variant(T value)
{
    return QVariant::fromValue(std::move(value));
}

// Each value must differ from the start value of a store without a file, or no change would
// happen: 3 works for the weekly limit because it starts at 20, and the switches that start on are
// given false. A new property needs a line here to be covered by the three tests above.
INSTANTIATE_TEST_SUITE_P(
    Properties, BotConfigStoreChangeTest,
    ::testing::Values(
        PropertyChange{"isWoman", [] { return variant(true); }},
        PropertyChange{"homeClubId", [] { return variant(BotConfigStore::OptionalInt(7)); }},
        PropertyChange{"homeLocation", [] { return variant(QStringLiteral("Elm")); }},
        PropertyChange{"homeTimezone", [] { return variant(QStringLiteral("America/Denver")); }},
        PropertyChange{"availableClubIds",
                       [] {
                           return variant(BotConfigStore::OptionalIntList(QList<int>{1, 2}));
                       }},
        PropertyChange{"otherClubIds",
                       [] {
                           return variant(BotConfigStore::ClubIds{3, 4});
                       }},
        PropertyChange{"groupCalendarsByLocation", [] { return variant(false); }},
        PropertyChange{"maxBookingsPerWeek", [] { return variant(3); }},
        PropertyChange{"weekdaySchedule",
                       [] {
                           // Starts from the standard week and switches Monday off, so exactly one
                           // day differs.
                           BotConfigStore::WeekdaySchedule schedule =
                               DayScheduleEntry::defaultWeekdaySchedule();
                           schedule[QStringLiteral("monday")].enabled = false;
                           return variant(schedule);
                       }},
        PropertyChange{"priorityItems",
                       [] {
                           return variant(BotConfigStore::buildPriorityItems(
                               {QStringLiteral("allLevels")}, {}));
                       }},
        PropertyChange{"otherClubUseSeparatePriorities",
                       [] { return variant(BotConfigStore::ClubIds{5}); }},
        PropertyChange{"otherClubPriorityItems",
                       [] {
                           // Gives club 5 a list without switching it on; the set of clubs that
                           // use their own list is a separate property.
                           return variant(BotConfigStore::ClubPriorityLists{
                               {5, BotConfigStore::defaultPriorityItems()}});
                       }},
        PropertyChange{"locationPriorityKeys",
                       [] { return variant(QStringList{QStringLiteral("program:elm:Clinic")}); }},
        PropertyChange{"titleFormat",
                       [] {
                           TitleFormatConfig format;
                           format.separator = TitleSeparator::comma;
                           return variant(format);
                       }},
        PropertyChange{"reminderLookAheadDays", [] { return variant(30); }},
        PropertyChange{"reminderOffsetMinutes", [] { return variant(5); }},
        PropertyChange{"bookedReminderAction",
                       [] { return variant(BookedReminderAction::deleteReminder); }},
        PropertyChange{"conflictReminderAction",
                       [] { return variant(ConflictReminderAction::markComplete); }},
        PropertyChange{"removePastCalendarEvents", [] { return variant(true); }},
        PropertyChange{
            "calendarAccountId",
            [] { return variant(BotConfigStore::OptionalText(QStringLiteral("local"))); }},
        PropertyChange{"autoResolveConflicts", [] { return variant(true); }},
        PropertyChange{"syncOnLaunch", [] { return variant(true); }},
        PropertyChange{"maxSyncsPerHour", [] { return variant(4); }},
        PropertyChange{"backgroundSyncEnabled", [] { return variant(true); }},
        PropertyChange{"backgroundSyncInterval", [] { return variant(15); }},
        PropertyChange{"bookNowThreshold", [] { return variant(10); }},
        PropertyChange{"bookNowPrevRespectSchedule", [] { return variant(false); }},
        PropertyChange{"bookNowNextRespectSchedule", [] { return variant(false); }},
        PropertyChange{"bookNowBookAllPrevious", [] { return variant(true); }},
        PropertyChange{"bookNowConflictAllowBackToBack", [] { return variant(false); }},
        PropertyChange{"bookMissedRespectSchedule", [] { return variant(false); }},
        PropertyChange{"bookMissedAllowBackToBack", [] { return variant(false); }},
        PropertyChange{"bookMissedMinBreakMinutes", [] { return variant(45); }},
        PropertyChange{"bookMissedMaxPerRun", [] { return variant(8); }},
        PropertyChange{"duprDoubles", [] { return variant(QStringLiteral("4.250")); }},
        PropertyChange{"duprSingles", [] { return variant(QStringLiteral("3.900")); }},
        PropertyChange{"duprRatingsLookedUpAt",
                       [] {
                           return variant(BotConfigStore::OptionalDate(
                               QDateTime::fromSecsSinceEpoch(1'735'729'200, Qt::UTC)));
                       }},
        PropertyChange{"duprSource", [] { return variant(DUPRSource::manual); }},
        PropertyChange{"duprPlayerInput", [] { return variant(QStringLiteral("ABC123")); }},
        PropertyChange{"duprPlayerName", [] { return variant(QStringLiteral("Ana Ruiz")); }},
        PropertyChange{"rememberDUPRId", [] { return variant(false); }},
        PropertyChange{"velocourEmail", [] { return variant(QStringLiteral("ana@example.com")); }},
        PropertyChange{"velocourPassword", [] { return variant(QStringLiteral("pickle")); }}),
    propertyChangeName);

TEST_F(BotConfigStoreTest, AToggleAnnouncesTheListEvenWhenTheRowsKeepTheirOrder)
{
    const auto store = makeStore();
    store->setUseSeparatePriorities(true, 5);
    QSignalSpy ownList(store.get(), &BotConfigStore::priorityItemsChanged);
    QSignalSpy other(store.get(), &BotConfigStore::otherClubPriorityItemsChanged);
    // All rows are enabled, so the last one, once switched off, is already where the disabled
    // group begins. The regrouped list holds the same objects in the same order and equals the old
    // one, so a signal that depended on a different list would not be sent.
    const PriorityList before = store->priorityItems();
    store->togglePriorityEnabled(before.last());
    EXPECT_EQ(store->priorityItems(), before);
    EXPECT_FALSE(before.last()->enabled());
    EXPECT_EQ(ownList.size(), 1);

    store->toggleOtherClubPriorityEnabled(store->otherClubPriorityItems().value(5).last(), 5);
    EXPECT_EQ(other.size(), 1);
}

TEST_F(BotConfigStoreTest, RestoringDefaultsAnnouncesOnlyWhatChanged)
{
    const auto store = makeStore();
    store->setMaxSyncsPerHour(9);
    // The spies are attached after the edit, so they count only what the reset sends. The switch
    // already has its start value and stays silent, while the sync limit goes back from 9 and
    // announces it once.
    QSignalSpy unchanged(store.get(), &BotConfigStore::isWomanChanged);
    QSignalSpy changed(store.get(), &BotConfigStore::maxSyncsPerHourChanged);
    QSignalSpy rows(store.get(), &BotConfigStore::priorityItemsChanged);
    store->resetToDefaults();
    EXPECT_EQ(unchanged.size(), 0);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(rows.size(), 1); // a fresh list of rows
}

} // namespace
