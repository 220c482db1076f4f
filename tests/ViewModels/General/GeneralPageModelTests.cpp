/*
 * The General page's model is tested for what it does when settings change: focus and borders for
 * a missing login, location and zone for a new home club, and removal of the reminders of clubs
 * that are no longer tracked. The club tests call appeared() first, then change the config and let
 * the removal tasks finish before they read the stores. The launch-at-login tests look at the
 * entry file on disk, while the launcher path and Exec quoting are checked through static
 * functions.
 */
#include "GeneralPageFixture.h"

#include "SessionClassifier/ReminderNotes.h"
#include "Stores/LogEntry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>

namespace {

using Field = GeneralSettingsPageModel::Field;
using Highlight = AppStore::SettingsHighlight;

struct FocusCase
{
    const char *name;
    QString email;
    // Must hold a value, since the test dereferences it without asking.
    std::optional<Field> focused;
};

class LoginFocus : public GeneralPageFixture, public ::testing::WithParamInterface<FocusCase>
{};

TEST_P(LoginFocus, AMissingLoginBringsTheKeyboardAfterTheDelay)
{
    config.setVelocourEmail(GetParam().email);
    appState.setSettingsHighlight(Highlight::velocourCredentials);
    QSignalSpy focus(page.get(), &GeneralSettingsPageModel::focusRequested);
    QElapsedTimer elapsed;
    elapsed.start();
    page->appeared();
    EXPECT_TRUE(page->showsLoginBanner());
    // The email border depends on the field being empty. The password is empty in both cases, so
    // its border shows in both.
    EXPECT_EQ(page->highlightsEmail(), GetParam().email.isEmpty());
    EXPECT_TRUE(page->highlightsPassword());

    ASSERT_TRUE(focus.wait(2000));
    // Ten milliseconds of slack allow for a timer that fires slightly early.
    EXPECT_GE(elapsed.elapsed(), GeneralSettingsPageModel::focusDelayMs - 10);
    EXPECT_EQ(focus.takeFirst().at(0).value<Field>(), *GetParam().focused);
}

INSTANTIATE_TEST_SUITE_P(Emails, LoginFocus,
                         ::testing::Values(FocusCase{"EmptyEmail", QString(), Field::velocourEmail},
                                           FocusCase{"FilledEmail", QStringLiteral("m@example.com"),
                                                     Field::velocourPassword}),
                         [](const ::testing::TestParamInfo<FocusCase> &param) {
                             return param.param.name;
                         });

TEST_F(GeneralPageFixture, OtherHighlightsMoveNoFocusAndFillingAFieldDropsItsBorder)
{
    appState.setSettingsHighlight(Highlight::homeClub);
    QSignalSpy focus(page.get(), &GeneralSettingsPageModel::focusRequested);
    page->appeared();
    EXPECT_TRUE(page->showsHomeClubBanner());
    EXPECT_FALSE(page->showsLoginBanner());
    EXPECT_FALSE(page->highlightsEmail());
    // Waits past the full delay; false means that the time ran out without a signal.
    EXPECT_FALSE(focus.wait(GeneralSettingsPageModel::focusDelayMs + 200));

    // The page is already showing, so a new highlight has to start the focus step without another
    // appeared().
    appState.setSettingsHighlight(Highlight::velocourCredentials);
    ASSERT_TRUE(focus.wait(2000));
    // One letter is enough to drop the email border, while the banner stays up.
    config.setVelocourEmail(QStringLiteral("m"));
    EXPECT_FALSE(page->highlightsEmail());
    EXPECT_TRUE(page->showsLoginBanner());
}

TEST_F(GeneralPageFixture, NoFocusStepRunsAfterThePageIsGone)
{
    appState.setSettingsHighlight(Highlight::velocourCredentials);
    page->appeared();
    page.reset();
    // Waits until a leftover timer would have come due. There is no check: a step that still used
    // the destroyed page would show up as a crash or in a memory checker.
    QTest::qWait(GeneralSettingsPageModel::focusDelayMs + 100);
}

// The new home club, followed by the location, zone and other clubs expected after the change.
struct HomeCase
{
    const char *name;
    std::optional<int> home;
    QString location;
    QString timezone;
    QSet<int> others;
};

class HomeClubChange : public GeneralPageFixture, public ::testing::WithParamInterface<HomeCase>
{};

TEST_P(HomeClubChange, TheHomeClubSetsLocationZoneAndLeavesTheOtherClubs)
{
    config.setHomeClubId(larrowvale);
    config.setHomeLocation(QStringLiteral("Somewhere"));
    config.setHomeTimezone(QStringLiteral("Europe/Vienna"));
    // 99'999 is an id that the program doesn't know. It is listed so that the unknown home club
    // can be taken out of the set as well.
    config.setOtherClubIds({nettleholt, rundelvale, 99'999});
    page->appeared();
    config.setHomeClubId(GetParam().home);
    // Known clubs that leave the set start a removal, which has to end before the fixture is taken
    // down.
    waitForRemovals();
    EXPECT_EQ(config.homeLocation(), GetParam().location);
    EXPECT_EQ(config.homeTimezone(), GetParam().timezone);
    EXPECT_EQ(config.otherClubIds(), GetParam().others);
}

// A known club brings its own location and zone. An unknown one clears the location but keeps
// Europe/Vienna, as there is no zone to take. In both cases the new home leaves the other clubs:
// 1496, 951 and 99'999 become 951 and 99'999 when 1496 is chosen. With no home club the set stays
// whole.
INSTANTIATE_TEST_SUITE_P(
    Clubs, HomeClubChange,
    ::testing::Values(HomeCase{"Known",
                               GeneralPageFixture::nettleholt,
                               QStringLiteral("Nettleholt"),
                               QStringLiteral("America/Denver"),
                               {GeneralPageFixture::rundelvale, 99'999}},
                      HomeCase{"Unknown",
                               99'999,
                               QString(),
                               QStringLiteral("Europe/Vienna"),
                               {GeneralPageFixture::nettleholt, GeneralPageFixture::rundelvale}},
                      HomeCase{"NotSet",
                               std::nullopt,
                               QString(),
                               QStringLiteral("Europe/Vienna"),
                               {GeneralPageFixture::nettleholt, GeneralPageFixture::rundelvale,
                                99'999}}),
    [](const ::testing::TestParamInfo<HomeCase> &param) { return param.param.name; });

// The program's reminders in a club's list, as a sync would have left them.
class ClubRemoval : public GeneralPageFixture
{
protected:
    // Removals need access to reminders; a test further down shows how they fail without it.
    void SetUp() override { access.request(EntityType::reminder); }

    // Puts the reminders in the list that the sync service itself finds or creates for the club,
    // so a removal looks in the same place.
    void addReminders(const QString &clubName, int count)
    {
        const StoreCalendar list = QCoro::waitFor(reminderSync.getOrCreateList(clubName));
        for (int index = 0; index < count; ++index) {
            StoreReminder reminder = store.makeReminder();
            reminder.title = QStringLiteral("Book: Open Play ") + QString::number(index);
            reminder.calendarId = list.identifier;
            // The club name with the index keeps the notes of the reminders apart.
            reminder.notes = ReminderNotes::makeNotes(QStringLiteral("Fri 1/10 5:00 PM"),
                                                      QStringLiteral("Fri 1/3 3:00 AM"),
                                                      clubName + QString::number(index));
            store.save(reminder, true);
        }
    }

    // Counts through the list's title, such as "Pickleball @ Nettleholt", and leaves out a
    // reminder whose list no longer exists.
    int remindersIn(const QString &title)
    {
        int count = 0;
        for (const StoreReminder &reminder : store.reminders(store.predicateForReminders({}))) {
            const std::optional<StoreCalendar> list =
                store.calendar(reminder.calendarId.value_or(QString()));
            // The list is tested before its title is read, and the result adds 0 or 1.
            count += list && list->title == title;
        }
        return count;
    }
};

TEST_F(ClubRemoval, UntickingAClubRemovesItsRemindersWithOneUndoableEntry)
{
    addReminders(QStringLiteral("Nettleholt"), 3);
    config.setOtherClubIds({nettleholt, rundelvale});
    page->appeared();
    config.setOtherClubIds({});
    waitForRemovals();

    EXPECT_EQ(remindersIn(QStringLiteral("Pickleball @ Nettleholt")), 0);
    // Two clubs were unticked, but Rundelvale has no reminders and so leaves no entry.
    ASSERT_EQ(logStore.entries().size(), 1);
    const LogEntry entry = logStore.entries().first();
    EXPECT_EQ(entry.summary, QStringLiteral("Other Club Removed: Nettleholt"));
    EXPECT_EQ(entry.output, QStringLiteral("Removed 3 reminder(s) for Nettleholt (no longer "
                                           "tracked as an Other Club)."));
    EXPECT_TRUE(entry.success);
    EXPECT_EQ(entry.category, LogCategory::settings);
    ASSERT_TRUE(entry.undoPayload);
    ASSERT_EQ(entry.undoPayload->reminderSnapshots.size(), 3);

    // The snapshots in the entry must be enough to bring the three reminders back.
    QCoro::waitFor(reminderSync.restoreReminderSnapshots(entry.undoPayload->reminderSnapshots));
    EXPECT_EQ(remindersIn(QStringLiteral("Pickleball @ Nettleholt")), 3);
}

TEST_F(ClubRemoval, ARemovalOutlivesThePageAndUnknownIdsLeaveNoTrace)
{
    addReminders(QStringLiteral("Rundelvale"), 1);
    config.setOtherClubIds({rundelvale, 99'999});
    page->appeared();
    config.setOtherClubIds({});
    // The test lets go of page and view model while the removal is under way. The removal must
    // hold what it still needs, because the wait below expects it to finish and log.
    page.reset();
    viewModel.reset();
    waitForRemovals();
    ASSERT_EQ(logStore.entries().size(), 1);
    EXPECT_EQ(logStore.entries().first().summary, QStringLiteral("Other Club Removed: Rundelvale"));
}

TEST_F(GeneralPageFixture, WithoutAccessEveryClubGetsAFailedEntryAndStaysRemoved)
{
    config.setOtherClubIds({nettleholt, rundelvale});
    page->appeared();
    // Access was never requested in this test, so both removals fail and each club gets its own
    // entry.
    config.setOtherClubIds({});
    waitForRemovals();

    ASSERT_EQ(logStore.entries().size(), 2);
    QStringList summaries;
    for (const LogEntry &entry : logStore.entries()) {
        summaries.append(entry.summary);
        EXPECT_FALSE(entry.success);
        EXPECT_EQ(entry.output, QStringLiteral("Reminders access not granted. Enable it in "
                                               "Settings → Reminders."));
        EXPECT_FALSE(entry.undoPayload);
    }
    // The clubs come from an unordered set, so the entries may arrive in either order.
    summaries.sort();
    EXPECT_EQ(summaries, (QStringList{QStringLiteral("Other Club Removed: Nettleholt — Failed"),
                                      QStringLiteral("Other Club Removed: Rundelvale — Failed")}));
    // The failure doesn't put the clubs back; just their reminders are left behind.
    EXPECT_TRUE(config.otherClubIds().isEmpty());
}

TEST_F(ClubRemoval, CancelTakesAnAddedClubOutAgainAndAnEmptyListGivesNoEntry)
{
    page->appeared();
    config.setOtherClubIds({nettleholt});
    // Goes back to the settings as they were when the page appeared, here no other clubs. That
    // takes the added club out like an unticking, but with no reminders there is nothing to log.
    page->cancel();
    waitForRemovals();
    EXPECT_TRUE(config.otherClubIds().isEmpty());
    EXPECT_TRUE(logStore.entries().isEmpty());
}

TEST_F(ClubRemoval, ChoosingAnOtherClubAsHomeRemovesItsReminders)
{
    addReminders(QStringLiteral("Nettleholt"), 2);
    config.setOtherClubIds({nettleholt});
    page->appeared();
    // The new home leaves the other clubs, and that change starts the same removal as an
    // unticking.
    config.setHomeClubId(nettleholt);
    waitForRemovals();
    ASSERT_EQ(logStore.entries().size(), 1);
    EXPECT_TRUE(logStore.entries().first().output.startsWith(QStringLiteral("Removed 2 ")));
}

TEST_F(GeneralPageFixture, LaunchAtLoginWritesAQuotedEntryAndRemovesIt)
{
    EXPECT_FALSE(page->launchAtLogin());
    page->setLaunchAtLogin(true);
    EXPECT_TRUE(page->launchAtLogin());
    EXPECT_EQ(page->launchAtLoginError(), std::nullopt);
    QFile entry(loginItems.entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    // The line breaks on both sides make sure that this is the whole line. Without the quotes the
    // path would be split at its space.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"/opt/On drel/bin/ondrel\"\n")))
        << text.toStdString();
    // This key marks the entry as the program's own; an entry without it doesn't count as switched
    // on.
    EXPECT_TRUE(text.contains(QStringLiteral("X-Ondrel-Autostart=true")));
    EXPECT_TRUE(loginItems.isEnabled());

    page->setLaunchAtLogin(false);
    EXPECT_FALSE(page->launchAtLogin());
    // Switching off deletes the entry instead of marking it as disabled.
    EXPECT_FALSE(QFile::exists(loginItems.entryPath()));
}

// The Startup section reads and writes its four settings through the page model only, so the
// model passes on every change of them, whoever made it.
TEST_F(GeneralPageFixture, TheStartupSettingsGoThroughThePageModel)
{
    QSignalSpy syncOnLaunch(page.get(), &GeneralSettingsPageModel::syncOnLaunchChanged);
    QSignalSpy maxSyncs(page.get(), &GeneralSettingsPageModel::maxSyncsPerHourChanged);
    QSignalSpy background(page.get(), &GeneralSettingsPageModel::backgroundSyncEnabledChanged);
    QSignalSpy interval(page.get(), &GeneralSettingsPageModel::backgroundSyncIntervalChanged);

    // Inverting the current value makes this a real change, whatever the default is.
    page->setSyncOnLaunch(!config.syncOnLaunch());
    page->setMaxSyncsPerHour(7);
    page->setBackgroundSyncEnabled(!config.backgroundSyncEnabled());
    page->setBackgroundSyncInterval(30);
    EXPECT_EQ(page->syncOnLaunch(), config.syncOnLaunch());
    EXPECT_EQ(config.maxSyncsPerHour(), 7);
    EXPECT_EQ(page->backgroundSyncEnabled(), config.backgroundSyncEnabled());
    EXPECT_EQ(config.backgroundSyncInterval(), 30);

    // This change goes past the page, yet the page must announce it: the spy counts two, one for 7
    // and one for 3.
    config.setMaxSyncsPerHour(3);
    EXPECT_EQ(page->maxSyncsPerHour(), 3);
    EXPECT_EQ(syncOnLaunch.count(), 1);
    EXPECT_EQ(maxSyncs.count(), 2);
    EXPECT_EQ(background.count(), 1);
    EXPECT_EQ(interval.count(), 1);
}

TEST_F(GeneralPageFixture, AnUnusableAutostartFolderShowsWhyAndTheToggleGoesBack)
{
    // An ordinary file takes the place of the autostart folder, so the entry can't be written.
    QFile blocker(home.filePath(QStringLiteral("autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSignalSpy changed(page.get(), &GeneralSettingsPageModel::launchAtLoginChanged);
    page->setLaunchAtLogin(true);
    EXPECT_FALSE(page->launchAtLogin());
    ASSERT_TRUE(page->launchAtLoginError());
    EXPECT_FALSE(page->launchAtLoginError()->isEmpty());
    // The value is false before and after, but the signal still has to come, or a toggle already
    // moved by the user would stay on.
    EXPECT_EQ(changed.size(), 1);

    QFile::remove(home.filePath(QStringLiteral("autostart")));
    // With the blocker gone the same call creates the folder, and its success clears the earlier
    // error.
    page->setLaunchAtLogin(true);
    EXPECT_TRUE(page->launchAtLogin());
    EXPECT_EQ(page->launchAtLoginError(), std::nullopt);
}

struct EntryCase
{
    const char *name;
    QString contents;
    bool enabled;
};

class LoginItemState : public GeneralPageFixture, public ::testing::WithParamInterface<EntryCase>
{};

TEST_P(LoginItemState, OnlyOurOwnSwitchedOnEntryCounts)
{
    // Nothing has been switched on yet, so the test has to make the folder itself.
    QDir().mkpath(home.filePath(QStringLiteral("autostart")));
    QFile entry(loginItems.entryPath());
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write(GetParam().contents.toUtf8());
    // Closing writes the contents out before the service reads the file.
    entry.close();
    EXPECT_EQ(loginItems.isEnabled(), GetParam().enabled);
}

// An entry counts when it carries the program's key and isn't switched off. Hidden=true and
// X-GNOME-Autostart-enabled=false each turn it off, even with the key present.
INSTANTIATE_TEST_SUITE_P(
    Entries, LoginItemState,
    ::testing::Values(
        EntryCase{"Ours", QStringLiteral("[Desktop Entry]\nExec=x\nX-Ondrel-Autostart=true\n"),
                  true},
        EntryCase{"Foreign", QStringLiteral("[Desktop Entry]\nExec=x\n"), false},
        EntryCase{"Hidden",
                  QStringLiteral("[Desktop Entry]\nX-Ondrel-Autostart=true\nHidden=true\n"), false},
        EntryCase{"SwitchedOff",
                  QStringLiteral("[Desktop Entry]\nX-Ondrel-Autostart=true\n"
                                 "X-GNOME-Autostart-enabled=false\n"),
                  false}),
    [](const ::testing::TestParamInfo<EntryCase> &param) { return param.param.name; });

struct LauncherCase
{
    const char *name;
    QString running;
    QString launcher;
};

class Launcher : public ::testing::TestWithParam<LauncherCase>
{};

TEST_P(Launcher, TheInstallLayoutStartsTheCurrentBuild)
{
    EXPECT_EQ(LoginItemService::launcherPath(GetParam().running, QStringLiteral("/home/m")),
              GetParam().launcher);
}

// The folder between the install root and bin/ondrel is replaced by "current", so 42/bin/ondrel
// becomes current/bin/ondrel and the login entry doesn't stay tied to one build. The replacement
// needs exactly one folder there: 42/x/bin/ondrel and a path outside the root are left alone.
INSTANTIATE_TEST_SUITE_P(
    Paths, Launcher,
    ::testing::Values(LauncherCase{"Installed",
                                   QStringLiteral("/home/m/.local/opt/Ondrel/42/bin/ondrel"),
                                   QStringLiteral("/home/m/.local/opt/Ondrel/current/bin/ondrel")},
                      LauncherCase{"Current",
                                   QStringLiteral("/home/m/.local/opt/Ondrel/current/bin/ondrel"),
                                   QStringLiteral("/home/m/.local/opt/Ondrel/current/bin/ondrel")},
                      LauncherCase{"BuildTree", QStringLiteral("/work/build/src/ondrel"),
                                   QStringLiteral("/work/build/src/ondrel")},
                      LauncherCase{"DeeperInsideTheRoot",
                                   QStringLiteral("/home/m/.local/opt/Ondrel/42/x/bin/ondrel"),
                                   QStringLiteral("/home/m/.local/opt/Ondrel/42/x/bin/ondrel")}),
    [](const ::testing::TestParamInfo<LauncherCase> &param) { return param.param.name; });

TEST(LoginItemExec, ReservedCharactersAreQuotedAndEscaped)
{
    // Two layers of escaping add up. Inside the quotes $, ` and " get a backslash, and the desktop
    // file's own string rules double it, so $ becomes \\$. A single backslash is doubled twice and
    // ends as four. A percent sign is written as %% because a lone one would start a field code.
    EXPECT_EQ(LoginItemService::execValue(QStringLiteral("/a b/$x`\"%\\y")),
              QStringLiteral("\"/a b/\\\\$x\\\\`\\\\\"%%\\\\\\\\y\""));
}

// A section writes through the page, so a setting the page does not edit never changes behind its
// Cancel: such a key reads as nothing and its write is refused.
TEST_F(GeneralPageFixture, OnlyTheSettingsThePageEditsGoThroughIt)
{
    page->appeared();
    QSignalSpy announced(page.get(), &GeneralSettingsPageModel::settingChanged);

    page->setValue(QStringLiteral("isWoman"), true);
    EXPECT_FALSE(config.isWoman());
    EXPECT_FALSE(page->value(QStringLiteral("isWoman")).isValid());
    // A refused write must not leave the page with something to cancel.
    EXPECT_FALSE(page->isDirty());

    page->setValue(QStringLiteral("groupCalendarsByLocation"), false);
    EXPECT_FALSE(config.groupCalendarsByLocation());
    // A setting that the page edits reads as a valid variant even when it is false, so false and
    // "not edited here" can be told apart.
    EXPECT_EQ(page->value(QStringLiteral("groupCalendarsByLocation")), QVariant(false));
    EXPECT_TRUE(page->isDirty());
    // The spy was attached before both writes, so one signal means that the refused one stayed
    // silent.
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced.first().first().toString(), QStringLiteral("groupCalendarsByLocation"));
}

} // namespace
