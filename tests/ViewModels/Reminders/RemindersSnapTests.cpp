/*
 * Checks the page's snapshot of the settings: when the page counts as changed, what cancel brings
 * back and when settings reach the disk. SetUp fills the config and captures the snapshot; tests
 * then edit the config directly and ask the model whether it is dirty. Priority rows are shared
 * objects that can be altered in place, so the snapshot has to hold their values and not just
 * their pointers. Cancel therefore puts new rows into the config, and leaving the tab is what
 * writes the file.
 */
#include "RemindersPageFixture.h"

#include "Models/Club.h"
#include "SessionClassifier/SessionFamily.h"
#include "ViewModels/Settings/SettingsViewModel.h"

#include <functional>

namespace {

using Rows = BotConfigStore::PriorityList;

// Each call makes new row objects, so two lists with equal contents still differ when their
// pointers are compared.
Rows rows(std::initializer_list<std::pair<const char *, bool>> pairs)
{
    Rows made;
    for (const auto &[key, enabled] : pairs)
        made.append(std::make_shared<PriorityItem>(QString::fromUtf8(key), enabled));
    return made;
}

// Flattens order and flags into one comparable list: an enabled "a" stays "a", a disabled "c"
// becomes "c-".
QStringList keysOf(const Rows &list)
{
    QStringList keys;
    for (const auto &row : list)
        keys.append(row->key() + (row->enabled() ? QString() : QStringLiteral("-")));
    return keys;
}

class RemindersSnapTest : public RemindersPageFixture
{
protected:
    void SetUp() override
    {
        // The model already exists at this point, as it is built with the fixture. The snapshot
        // must be captured after these calls, or every test would start out dirty. Club 7 is
        // listed without priority rows of its own, which the cancel test for a first switch relies
        // on.
        config.setPriorityItems(rows({{"a", true}, {"b", true}, {"c", false}}));
        config.setOtherClubIds({7});
        config.setOtherClubPriorityItems({{5, rows({{"x", true}, {"y", false}})}});
        model->captureSnap();
    }

    std::unique_ptr<RemindersPageModel> model = makeModel(access);
};

// "back" has to restore the exact value held when the snapshot was taken. For settings that SetUp
// leaves alone, that is the config's starting value, such as 14 days of look-ahead.
struct Edit
{
    std::string name;
    std::function<void(BotConfigStore &)> change;
    std::function<void(BotConfigStore &)> back;
};

// Uses WithParamInterface because the fixture already derives from the test base class;
// TestWithParam would bring in that base a second time.
class RemindersSnapEdit : public RemindersSnapTest, public ::testing::WithParamInterface<Edit>
{};

TEST_P(RemindersSnapEdit, ChangingMakesDirtyAndChangingBackMakesClean)
{
    EXPECT_FALSE(model->isDirty());
    GetParam().change(config);
    EXPECT_TRUE(model->isDirty());
    GetParam().back(config);
    EXPECT_FALSE(model->isDirty());
}

DayScheduleEntry monday()
{
    return DayScheduleEntry::defaultWeekdaySchedule().value(QStringLiteral("monday"));
}

void setMonday(BotConfigStore &config, const DayScheduleEntry &entry)
{
    // The schedule is changed as a copy and set as a whole. insert() replaces an existing Monday
    // and also puts back one that was removed.
    auto schedule = config.weekdaySchedule();
    schedule.insert(QStringLiteral("monday"), entry);
    config.setWeekdaySchedule(schedule);
}

// A drag in the home list as shown: every row, in list order.
void drag(BotConfigStore &config, int from, int to)
{
    QStringList shown;
    for (const auto &row : config.priorityItems())
        shown.append(row->key());
    // The target is a gap in the list before the move, not the final index. From a, b, c, moving 0
    // to 2 gives b, a, c; moving 1 to 0 then restores a, b, c.
    config.setPriorityItems(
        BotConfigStore::reorderVisible(config.priorityItems(), shown, {from}, to));
}

// Each case makes one change and undoes it. Some flags are set on the row itself without passing
// through the store, which a snapshot sharing those rows would miss. The untick case uses row 1,
// since "b" is the last enabled row and keeps its place when unticked, so the same index finds it
// again.
INSTANTIATE_TEST_SUITE_P(
    EachSetting, RemindersSnapEdit,
    ::testing::Values(
        Edit{"lookAhead", [](auto &c) { c.setReminderLookAheadDays(30); },
             [](auto &c) { c.setReminderLookAheadDays(14); }},
        Edit{"offset", [](auto &c) { c.setReminderOffsetMinutes(5); },
             [](auto &c) { c.setReminderOffsetMinutes(1); }},
        Edit{"bookedAction",
             [](auto &c) { c.setBookedReminderAction(BookedReminderAction::deleteReminder); },
             [](auto &c) { c.setBookedReminderAction(BookedReminderAction::markComplete); }},
        Edit{"conflictAction",
             [](auto &c) { c.setConflictReminderAction(ConflictReminderAction::markComplete); },
             [](auto &c) { c.setConflictReminderAction(ConflictReminderAction::deleteReminder); }},
        Edit{"isWoman", [](auto &c) { c.setIsWoman(true); }, [](auto &c) { c.setIsWoman(false); }},
        Edit{"maxBookings", [](auto &c) { c.setMaxBookingsPerWeek(0); },
             [](auto &c) { c.setMaxBookingsPerWeek(20); }},
        Edit{"autoResolve", [](auto &c) { c.setAutoResolveConflicts(true); },
             [](auto &c) { c.setAutoResolveConflicts(false); }},
        Edit{"dayEntry",
             [](auto &c) {
                 DayScheduleEntry changed = monday();
                 changed.maxPerDay = 3;
                 setMonday(c, changed);
             },
             [](auto &c) { setMonday(c, monday()); }},
        Edit{"dayKeyRemoved",
             [](auto &c) {
                 auto schedule = c.weekdaySchedule();
                 // Monday would still be displayed with its default values after this, but a
                 // missing key counts as a change all the same.
                 schedule.remove(QStringLiteral("monday"));
                 c.setWeekdaySchedule(schedule);
             },
             [](auto &c) { setMonday(c, monday()); }},
        Edit{"separateSet", [](auto &c) { c.setOtherClubUseSeparatePriorities({5}); },
             [](auto &c) { c.setOtherClubUseSeparatePriorities({}); }},
        Edit{"homeDragAwayAndBack", [](auto &c) { drag(c, 0, 2); }, [](auto &c) { drag(c, 1, 0); }},
        Edit{"homeFlagInPlace", [](auto &c) { c.priorityItems()[0]->setEnabled(false); },
             [](auto &c) { c.priorityItems()[0]->setEnabled(true); }},
        Edit{"untickTickBackInPlace",
             [](auto &c) { c.togglePriorityEnabled(c.priorityItems()[1]); },
             [](auto &c) { c.togglePriorityEnabled(c.priorityItems()[1]); }},
        Edit{"otherClubFlag", [](auto &c) { c.otherClubPriorityItems()[5][1]->setEnabled(true); },
             [](auto &c) { c.otherClubPriorityItems()[5][1]->setEnabled(false); }}),
    [](const auto &param) { return param.param.name; });

TEST_F(RemindersSnapTest, AnUntickThatRegroupsStaysDirtyAfterTheTick)
{
    // Unticking moves "a" behind the enabled rows, and ticking it again leaves it after "b". The
    // flags match the snapshot once more, but the order b, a, c does not, so the page stays dirty.
    config.togglePriorityEnabled(config.priorityItems()[0]);
    EXPECT_EQ(keysOf(config.priorityItems()), texts({"b", "a-", "c-"}));
    const auto a = config.priorityItems()[1];
    config.togglePriorityEnabled(a);
    EXPECT_EQ(keysOf(config.priorityItems()), texts({"b", "a", "c-"}));
    EXPECT_TRUE(model->isDirty());
}

TEST_F(RemindersSnapTest, AFlagFlippedInPlaceIsAnnounced)
{
    QSignalSpy changed(model.get(), &RemindersPageModel::settingsChanged);
    config.priorityItems()[0]->setEnabled(false);
    EXPECT_EQ(changed.count(), 1);
    // Replacing the list is the second signal and the flag on the new row the third. The model
    // therefore has to listen to rows that arrive later, not just to those present when it was
    // built.
    config.setPriorityItems(rows({{"q", true}}));
    config.priorityItems()[0]->setEnabled(false);
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(RemindersSnapTest, CancelDropsAClubSwitchedToSeparateForTheFirstTime)
{
    // Club 7 had no rows when the snapshot was taken, and switching it to separate priorities
    // creates them. Cancel must remove both the switch and the rows, as leftover rows would differ
    // from the snapshot.
    config.setUseSeparatePriorities(true, 7);
    ASSERT_TRUE(config.otherClubPriorityItems().contains(7));
    EXPECT_TRUE(model->isDirty());
    model->cancel();
    EXPECT_FALSE(config.otherClubUseSeparatePriorities().contains(7));
    EXPECT_FALSE(config.otherClubPriorityItems().contains(7));
    EXPECT_FALSE(model->isDirty());
}

TEST_F(RemindersSnapTest, CancelRestoresEverythingAtOnceWithNewRowsAndWritesNothing)
{
    const QByteArray before = configFile();
    // Copying the list copies pointers, so these are the very rows edited below. Holding them also
    // keeps them alive, which stops a new row from reusing an old address and upsetting the
    // pointer comparison.
    const Rows oldHome = config.priorityItems();
    const Rows oldOther = config.otherClubPriorityItems()[5];
    config.setReminderLookAheadDays(90);
    config.setMaxBookingsPerWeek(3);
    config.setIsWoman(true);
    setMonday(config, DayScheduleEntry{false, text("09:00"), text("10:00"), 1});
    config.togglePriorityEnabled(config.priorityItems()[0]);
    config.otherClubPriorityItems()[5][0]->setEnabled(false);
    ASSERT_TRUE(model->isDirty());

    model->cancel();

    EXPECT_FALSE(model->isDirty());
    EXPECT_EQ(config.reminderLookAheadDays(), 14);
    EXPECT_EQ(config.maxBookingsPerWeek(), 20);
    EXPECT_FALSE(config.isWoman());
    EXPECT_EQ(config.weekdaySchedule(), DayScheduleEntry::defaultWeekdaySchedule());
    EXPECT_EQ(keysOf(config.priorityItems()), texts({"a", "b", "c-"}));
    EXPECT_EQ(keysOf(config.otherClubPriorityItems()[5]), texts({"x", "y-"}));
    // The rows must be new objects, so code still holding an old row can't alter the restored
    // settings through it.
    for (qsizetype row = 0; row < oldHome.size(); ++row)
        EXPECT_NE(config.priorityItems()[row], oldHome[row]);
    for (qsizetype row = 0; row < oldOther.size(); ++row)
        EXPECT_NE(config.otherClubPriorityItems()[5][row], oldOther[row]);
    // Neither the edits nor the cancel may touch the file.
    EXPECT_EQ(configFile(), before);
}

TEST_F(RemindersSnapTest, LeavingThePageWritesTheSettings)
{
    SettingsViewModel window(appState, config, defaults);
    // Reminders has to be the selected tab first, since the write is triggered by moving away from
    // it.
    window.select(SettingsTab::reminders);
    config.setMaxBookingsPerWeek(7);
    window.select(SettingsTab::calendar);
    EXPECT_TRUE(configFile().contains("\"maxBookingsPerWeek\": 7"));
}

} // namespace

TEST_F(RemindersSnapTest, KeysTheSchedulesRegisterJoinTheSnapshotAndSurviveCancel)
{
    const Club homeClub = Club::known().first();
    config.setHomeClubId(homeClub.id);
    // Captured again so that the new home club belongs to the baseline and doesn't itself make the
    // page dirty.
    model->captureSnap();
    const QString slug = SessionFamily::clubSlug(homeClub.name);
    const QString ladder = QStringLiteral("program:") + slug + QStringLiteral(":ladder");
    const QString social = QStringLiteral("special:") + slug + QStringLiteral(":social");
    config.registerLocationKeys({ladder, social});
    // Adds the newly registered keys to the snapshot. Without this step they would look like an
    // edit by the member, and cancel would drop them.
    model->adoptLocationKeys();
    // Makes sure the key really arrived, switched off; otherwise the check for a clean page would
    // prove nothing.
    ASSERT_TRUE(keysOf(config.priorityItems()).contains(ladder + QStringLiteral("-")));
    EXPECT_FALSE(model->isDirty());

    // A real edit after the adoption shows that cancel goes back to the extended snapshot: "a"
    // returns to the front and both registered keys stay at the end, still disabled.
    config.togglePriorityEnabled(config.priorityItems().first());
    EXPECT_TRUE(model->isDirty());
    model->cancel();
    EXPECT_EQ(keysOf(config.priorityItems()),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c-"),
                           ladder + QStringLiteral("-"), social + QStringLiteral("-")}));
    EXPECT_FALSE(model->isDirty());
}
