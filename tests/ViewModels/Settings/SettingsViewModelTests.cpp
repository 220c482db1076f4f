/*
 * Tests the settings window's logic: page history, loading on first show, the find bar and the
 * font sizes derived from a stored offset. The model shares appState, config and defaults with the
 * fixture, so a test can change state on one side and read it on the other. Find tests register
 * targets, change the query and let pending events run, because the current match is not chosen at
 * the moment the query is set.
 */
#include "ViewModels/Settings/SettingsViewModel.h"
#include "ViewModels/Shell/ShellFixture.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

class SettingsViewModelTest : public ShellFixture
{
protected:
    QString configPath() const { return home.filePath(QStringLiteral("config.json")); }
    // True if a config file was there to delete. Each call thus tells whether a save has happened
    // since the previous one, and clears the trace for the next check.
    bool takeConfigWrite() { return QFile::remove(configPath()); }
    // Registers a searchable block; y is its vertical position, and matches are ordered by it from
    // the smallest up.
    void target(const QString &id, const QString &text, double y)
    {
        appState.settingsFindTargets.insert(id, {{text}, y});
    }
    void typeQuery(const QString &query)
    {
        appState.setSettingsFindQuery(query);
        // Lets the work queued by the query change run, which is what picks the current match.
        // Setting the query without this leaves no match selected.
        QTest::qWait(0);
        QCoreApplication::processEvents();
    }

    SettingsViewModel model{appState, config, defaults};
};

using Tabs = QList<SettingsTab>;

TEST_F(SettingsViewModelTest, HistoryRecordsEachRealChangeAndSavesOnce)
{
    // Removes a file that may be left from the setup, so that the next check sees only the save
    // made by select.
    takeConfigWrite();
    model.select(SettingsTab::calendar);
    EXPECT_TRUE(takeConfigWrite());
    model.select(SettingsTab::logs);
    EXPECT_TRUE(takeConfigWrite());
    // The oldest page comes first, and the shown page, logs, is not on the stack.
    EXPECT_EQ(appState.settingsBackStack(), (Tabs{SettingsTab::general, SettingsTab::calendar}));
    EXPECT_TRUE(model.canGoBack());
    EXPECT_FALSE(model.canGoForward());

    model.goBack();
    EXPECT_TRUE(takeConfigWrite());
    EXPECT_EQ(appState.settingsSelectedTab(), SettingsTab::calendar);
    EXPECT_TRUE(model.canGoForward());

    // Going back left logs ahead. Choosing a new page from there drops that forward history.
    model.select(SettingsTab::contact);
    EXPECT_TRUE(appState.settingsForwardStack().isEmpty());
    EXPECT_TRUE(takeConfigWrite());
}

// General is the page shown at the start. Selecting it again must return early: a real page change
// would save the config, extend the history and empty the query.
TEST_F(SettingsViewModelTest, SelectingTheShownPageWritesAndRecordsNothing)
{
    model.openFind();
    appState.setSettingsFindQuery(QStringLiteral("book"));
    takeConfigWrite();
    model.select(SettingsTab::general);
    EXPECT_FALSE(QFile::exists(configPath()));
    EXPECT_TRUE(appState.settingsBackStack().isEmpty());
    EXPECT_EQ(appState.settingsFindQuery(), QStringLiteral("book"));
}

TEST_F(SettingsViewModelTest, PageChangeEmptiesTheFindFieldButKeepsTheBarOpen)
{
    model.openFind();
    target(QStringLiteral("a"), QStringLiteral("Book Now"), 10);
    typeQuery(QStringLiteral("book"));
    ASSERT_EQ(appState.settingsFindCurrentId(), QStringLiteral("a"));
    model.select(SettingsTab::reminders);
    EXPECT_TRUE(appState.settingsFindVisible());
    EXPECT_TRUE(appState.settingsFindQuery().isEmpty());
    EXPECT_FALSE(appState.settingsFindCurrentId().has_value());
    EXPECT_FALSE(model.findCountText().has_value());
}

TEST_F(SettingsViewModelTest, FirstShowLoadsTheStoredSettingsBeforeTheInstall)
{
    // Stores 4 and then sets 9 in memory without saving. Seeing 4 inside the callback shows that
    // the stored settings were loaded before the install ran.
    config.setMaxSyncsPerHour(4);
    config.save(true);
    config.setMaxSyncsPerHour(9);
    int installs = 0;
    int seenAtInstall = 0;
    const auto install = [&] {
        ++installs;
        seenAtInstall = config.maxSyncsPerHour();
    };
    model.contentFirstShown(install);
    // The second call must not install again.
    model.contentFirstShown(install);
    EXPECT_EQ(installs, 1);
    EXPECT_EQ(seenAtInstall, 4);
}

// The targets are registered out of order on purpose. By position the matches are top (10), mid
// (120) and low (300); "Logs" does not match, and "booking" does because part of a word is enough.
TEST_F(SettingsViewModelTest, CountStepsAndWrapsThroughThreeMatches)
{
    model.openFind();
    target(QStringLiteral("low"), QStringLiteral("Book Missed"), 300);
    target(QStringLiteral("top"), QStringLiteral("Book Now"), 10);
    target(QStringLiteral("mid"), QStringLiteral("booking"), 120);
    target(QStringLiteral("other"), QStringLiteral("Logs"), 50);
    typeQuery(QStringLiteral("book"));
    EXPECT_EQ(appState.settingsFindCurrentId(), QStringLiteral("top"));
    EXPECT_EQ(model.findCountText(), QStringLiteral("1 of 3"));
    const QStringList forward = {QStringLiteral("2 of 3"), QStringLiteral("3 of 3"),
                                 QStringLiteral("1 of 3")};
    for (const QString &expected : forward) {
        model.findStep(1);
        EXPECT_EQ(model.findCountText(), expected);
    }
    // Stepping back from the first match wraps to the last.
    model.findStep(-1);
    EXPECT_EQ(model.findCountText(), QStringLiteral("3 of 3"));

    // When the current id is no longer among the matches, the count gives only the total. A step
    // back then starts from the end, at low.
    appState.setSettingsFindCurrentId(QStringLiteral("gone"));
    EXPECT_EQ(model.findCountText(), QStringLiteral("3 found"));
    model.findStep(-1);
    EXPECT_EQ(appState.settingsFindCurrentId(), QStringLiteral("low"));
}

// A page that rebuilds its blocks for the new query (What's New opening the matching releases)
// registers them after the query changed: the first of them becomes the current match then.
TEST_F(SettingsViewModelTest, BlocksRegisteredAfterTheQueryBringTheirMatch)
{
    typeQuery(QStringLiteral("widget"));
    EXPECT_EQ(model.findCountText(), QStringLiteral("No matches"));
    target(QStringLiteral("release:1.4"), QStringLiteral("New widget for the menu"), 40);
    target(QStringLiteral("release:1.3"), QStringLiteral("Widget fixes"), 90);
    // The targets were inserted straight into the map, so this announcement is what makes the
    // model look for matches again.
    appState.announceSettingsFindTargetsChanged();
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(appState.settingsFindCurrentId(), QStringLiteral("release:1.4"));
    EXPECT_EQ(model.findCountText(), QStringLiteral("1 of 2"));

    // A current match that is still there stays current.
    appState.stepFind(1);
    // The step moved to the second match; announcing again must not jump back to the first.
    appState.announceSettingsFindTargetsChanged();
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.findCountText(), QStringLiteral("2 of 2"));
}

TEST_F(SettingsViewModelTest, CountTextForBlankAndUnmatchedQueries)
{
    model.openFind();
    target(QStringLiteral("a"), QStringLiteral("Book Now"), 10);
    // A query of only white space counts as no query, so there is no count text, unlike the "No
    // matches" for zebra.
    typeQuery(QStringLiteral("  \t"));
    EXPECT_FALSE(model.findCountText().has_value());
    EXPECT_FALSE(appState.settingsFindCurrentId().has_value());
    typeQuery(QStringLiteral("zebra"));
    EXPECT_EQ(model.findCountText(), QStringLiteral("No matches"));
    EXPECT_TRUE(model.findMatches().isEmpty());
    model.findStep(1);
    EXPECT_FALSE(appState.settingsFindCurrentId().has_value());
}

TEST_F(SettingsViewModelTest, APageSuppliedOrderWinsOverPositions)
{
    model.openFind();
    target(QStringLiteral("a"), QStringLiteral("Book"), 10);
    target(QStringLiteral("b"), QStringLiteral("Book"), 20);
    // By position a (10) would come before b (20); the list given by the page puts b first.
    appState.settingsFindOrderedMatches = QStringList{QStringLiteral("b"), QStringLiteral("a")};
    typeQuery(QStringLiteral("book"));
    EXPECT_EQ(appState.settingsFindCurrentId(), QStringLiteral("b"));
    EXPECT_EQ(model.findCountText(), QStringLiteral("1 of 2"));
}

// The query is set directly and the bar is closed. The first step only opens it and emits the
// focus request with true; although "Book" matches, it is not made current yet.
TEST_F(SettingsViewModelTest, StepWhileClosedOnlyOpensAndAsksForFocus)
{
    target(QStringLiteral("a"), QStringLiteral("Book"), 10);
    appState.setSettingsFindQuery(QStringLiteral("book"));
    QSignalSpy focus(&model, &SettingsViewModel::findFocusRequested);
    model.findStep(1);
    EXPECT_TRUE(appState.settingsFindVisible());
    ASSERT_EQ(focus.size(), 1);
    EXPECT_TRUE(focus.at(0).at(0).toBool());
    EXPECT_FALSE(appState.settingsFindCurrentId().has_value());
}

TEST_F(SettingsViewModelTest, CloseFindEmptiesTheStateAndDropsTheFocus)
{
    model.openFind();
    target(QStringLiteral("a"), QStringLiteral("Book"), 10);
    typeQuery(QStringLiteral("book"));
    // Created after openFind, so it records only what closeFind emits: one request with false,
    // which gives the focus up.
    QSignalSpy focus(&model, &SettingsViewModel::findFocusRequested);
    model.closeFind();
    EXPECT_FALSE(appState.settingsFindVisible());
    EXPECT_TRUE(appState.settingsFindQuery().isEmpty());
    EXPECT_FALSE(appState.settingsFindCurrentId().has_value());
    ASSERT_EQ(focus.size(), 1);
    EXPECT_FALSE(focus.at(0).at(0).toBool());
}

TEST_F(SettingsViewModelTest, PlaceholderNamesTheShownPage)
{
    model.select(SettingsTab::whatsNew);
    EXPECT_EQ(model.findPlaceholder(), QStringLiteral("Find in What's New"));
}

struct FontCase
{
    const char *name;
    qint64 offset;
    int rootSize;
    int dynamicTypeIndex;
};

class SettingsFontTest : public ::testing::TestWithParam<FontCase>
{};

// The root size is 13 plus the offset, with a floor of 1: 8 gives 21, while -40 would give -27 and
// yields 1. The index is 3 plus the offset, held between 0 and 6, so -2 gives 1 and 8 stops at 6.
TEST_P(SettingsFontTest, RootSizeUsesTheOffsetUnclampedAndDynamicTypeClamps)
{
    EXPECT_EQ(SettingsFonts::rootPixelSize(GetParam().offset), GetParam().rootSize);
    EXPECT_EQ(SettingsFonts::dynamicTypeSizeIndex(GetParam().offset), GetParam().dynamicTypeIndex);
}

INSTANTIATE_TEST_SUITE_P(Offsets, SettingsFontTest,
                         ::testing::Values(FontCase{"StoredMinusFive", -5, 8, 0},
                                           FontCase{"MinusTwo", -2, 11, 1},
                                           FontCase{"Zero", 0, 13, 3}, FontCase{"Two", 2, 15, 5},
                                           FontCase{"Eight", 8, 21, 6},
                                           FontCase{"Absurd", -40, 1, 0}),
                         [](const auto &testInfo) { return std::string(testInfo.param.name); });

} // namespace
