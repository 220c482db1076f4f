/*
 * Changes values in the settings store, as the page's fields would, and checks what the page model
 * then counts as an unsaved change and what Cancel puts back. The table-driven test lets
 * appeared() take a snapshot, runs one edit per case and compares the store, the config file and
 * the log with their state before the edit. The other tests cover a page without a snapshot, the
 * stored password after Cancel, and settingsReplaced(), which makes the current values the new
 * snapshot. Where a value is to be restored, appeared() has to run before the edit.
 */
#include "GeneralPageFixture.h"

#include "SessionClassifier/TitleSection.h"
#include "SessionClassifier/TitleSeparator.h"

#include <QSignalSpy>

#include <functional>

namespace {

// The flag is what isDirty() must return right after the edit. It can be false although the edit
// changed a value. The name becomes part of the test name, so it must be unique and hold only
// characters that gtest accepts there.
struct EditCase
{
    const char *name;
    std::function<void(BotConfigStore &)> edit;
    bool dirty;
};

class SnapEdit : public GeneralPageFixture, public ::testing::WithParamInterface<EditCase>
{
protected:
    // A removed club without a reminder list then leaves no entry.
    void SetUp() override { access.request(EntityType::reminder); }
};

// Each edit the page can make: whether it counts, and that Cancel brings every value back without
// a write or an entry.
TEST_P(SnapEdit, CancelRestoresEveryValueAndWritesNothing)
{
    // The look-up date and the player name are filled in as well, so that the checks at the end
    // can tell a restored value from an empty one.
    config.setDuprDoubles(QStringLiteral("3.100"));
    config.setDuprPlayerInput(QStringLiteral("dm4qx7"));
    config.applyLookedUpRatings(3.1, 3.2, clock.now());
    config.setDuprPlayerName(QStringLiteral("Demo Member"));
    signIn();
    // A snapshot of the test's own, so that the comparison at the end does not rest on the one the
    // page holds.
    const SettingsSnapshot before = config.snapshot(BotConfigStore::Page::general);
    const BotConfigStore::OptionalDate lookedUpAt = config.duprRatingsLookedUpAt();
    page->appeared();
    // With the file deleted here, its absence at the end shows that neither the edit nor Cancel
    // saved. The entries are counted after appeared(), so earlier ones play no part.
    QFile::remove(configPath());
    const qsizetype entries = logStore.entries().size();

    GetParam().edit(config);
    EXPECT_EQ(page->isDirty(), GetParam().dirty);
    page->cancel();
    // Removals that a club edit can set off are awaited first, since one could otherwise log its
    // entry after the count is compared.
    waitForRemovals();

    EXPECT_FALSE(page->isDirty());
    EXPECT_FALSE(config.differsFrom(before));
    // The date and the name are compared directly, because a change to one of them alone does not
    // make the page dirty and could slip past the checks above.
    EXPECT_EQ(config.duprRatingsLookedUpAt(), lookedUpAt);
    EXPECT_EQ(config.duprPlayerName(), QStringLiteral("Demo Member"));
    EXPECT_FALSE(QFile::exists(configPath()));
    EXPECT_EQ(logStore.entries().size(), entries);
}

// The default format with its second and third calendar sections swapped: the same sections in
// another order already count as a different format.
TitleFormatConfig reordered()
{
    TitleFormatConfig format = TitleFormatConfig::defaultFormat();
    format.calendarSections.swapItemsAt(1, 2);
    return format;
}

// The cases with false mark the limits of what counts as a change: a look-up date or player name
// alone, a blank after the email, equal ratings looked up again, and a reorder that is taken back.
// Cancel has to restore the old values in these cases too.
INSTANTIATE_TEST_SUITE_P(
    Fields, SnapEdit,
    ::testing::Values(
        EditCase{"HomeClub",
                 [](BotConfigStore &c) { c.setHomeClubId(GeneralPageFixture::nettleholt); }, true},
        EditCase{"OtherClubs",
                 [](BotConfigStore &c) { c.setOtherClubIds({GeneralPageFixture::rundelvale}); },
                 true},
        EditCase{"GroupCalendars", [](BotConfigStore &c) { c.setGroupCalendarsByLocation(false); },
                 true},
        EditCase{"TitleFormat", [](BotConfigStore &c) { c.setTitleFormat(reordered()); }, true},
        EditCase{"SyncOnLaunch", [](BotConfigStore &c) { c.setSyncOnLaunch(true); }, true},
        EditCase{"MaxSyncs", [](BotConfigStore &c) { c.setMaxSyncsPerHour(7); }, true},
        EditCase{"BackgroundSync", [](BotConfigStore &c) { c.setBackgroundSyncEnabled(true); },
                 true},
        EditCase{"Interval", [](BotConfigStore &c) { c.setBackgroundSyncInterval(240); }, true},
        EditCase{"Doubles", [](BotConfigStore &c) { c.setDuprDoubles(QStringLiteral("4.0")); },
                 true},
        EditCase{"Singles", [](BotConfigStore &c) { c.setDuprSingles(QStringLiteral("2.5")); },
                 true},
        EditCase{"LookUpDateOnly",
                 [](BotConfigStore &c) { c.setDuprRatingsLookedUpAt(std::nullopt); }, false},
        EditCase{"Source", [](BotConfigStore &c) { c.setDuprSource(DUPRSource::manual); }, true},
        EditCase{"PlayerInput",
                 [](BotConfigStore &c) { c.setDuprPlayerInput(QStringLiteral("AL7K2M")); }, true},
        EditCase{"PlayerNameOnly",
                 [](BotConfigStore &c) { c.setDuprPlayerName(QStringLiteral("Someone")); }, false},
        EditCase{"SameRatingsLookedUpAgain",
                 [](BotConfigStore &c) {
                     // Name and ratings equal those the test set up, so the look-up time is all
                     // that can differ.
                     c.setDuprPlayerName(QStringLiteral("Demo Member"));
                     c.applyLookedUpRatings(3.1, 3.2, QDateTime::currentDateTimeUtc());
                 },
                 false},
        EditCase{"NewRatingsLookedUp",
                 [](BotConfigStore &c) {
                     // Here the ratings themselves move, from 3.1 to 4.5 and from 3.2 to 4.25, and
                     // that makes the page dirty.
                     c.applyLookedUpRatings(4.5, 4.25, QDateTime::currentDateTimeUtc());
                 },
                 true},
        EditCase{"Remember", [](BotConfigStore &c) { c.setRememberDUPRId(false); }, true},
        EditCase{"Email",
                 [](BotConfigStore &c) { c.setVelocourEmail(QStringLiteral("other@example.com")); },
                 true},
        EditCase{
            "EmailTrailingBlankOnly",
            [](BotConfigStore &c) { c.setVelocourEmail(QStringLiteral("member@example.com ")); },
            false},
        EditCase{"Password", [](BotConfigStore &c) { c.setVelocourPassword(QStringLiteral("x")); },
                 true},
        EditCase{"ReorderedAndBack",
                 [](BotConfigStore &c) {
                     // The page compares values and does not count edits, so two edits that end at
                     // the starting format leave it clean.
                     c.setTitleFormat(reordered());
                     c.setTitleFormat(TitleFormatConfig::defaultFormat());
                 },
                 false}),
    [](const ::testing::TestParamInfo<EditCase> &param) { return param.param.name; });

TEST_F(GeneralPageFixture, NoSnapshotMeansCleanAndCancelDoesNothing)
{
    // appeared() has not run, so there is nothing to compare with or to go back to, and the edit
    // survives Cancel.
    config.setSyncOnLaunch(true);
    EXPECT_FALSE(page->isDirty());
    page->cancel();
    EXPECT_TRUE(config.syncOnLaunch());
}

TEST_F(GeneralPageFixture, CancelStoresTheLoginAgain)
{
    signIn();
    page->appeared();
    config.setVelocourPassword(QStringLiteral("changed"));
    // Taking the password out of the keychain shows that Cancel stores it there again and does not
    // merely reset the value held by the settings.
    keychain.remove(BotConfigStore::passwordAccount);
    page->cancel();
    EXPECT_EQ(keychain.load(BotConfigStore::passwordAccount), QStringLiteral("secret"));
}

TEST_F(GeneralPageFixture, ReplacedSettingsBecomeTheNewSnapshotAndReadTheLoginItem)
{
    page->appeared();
    QSignalSpy dirty(page.get(), &GeneralSettingsPageModel::dirtyChanged);
    config.setSyncOnLaunch(true);
    ASSERT_TRUE(page->isDirty());
    // Registered without the page's knowledge. The page goes on showing the value it had until
    // settingsReplaced() reads the login item again.
    ASSERT_EQ(loginItems.registerItem(), std::nullopt);
    EXPECT_FALSE(page->launchAtLogin());

    page->settingsReplaced();
    EXPECT_FALSE(page->isDirty());
    EXPECT_TRUE(page->launchAtLogin());
    // One signal when the edit makes the page dirty and one when the new snapshot makes it clean.
    EXPECT_EQ(dirty.size(), 2);
    page->cancel();
    EXPECT_TRUE(config.syncOnLaunch());
}

} // namespace
