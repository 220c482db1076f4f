/*
 * Checks how the menu bar icon's view model turns app state into a busy text, a spinner and a
 * tooltip. The tests write to the fixture's AppStore or fake updater and then read the model built
 * on the same objects, with no refresh call between. A parameterized suite fixes which run
 * supplies the text when several are active, and the single tests follow the spinner phase and the
 * update dot. Spinner steps arrive through the Qt event loop, so those tests wait on a signal.
 */
#include "ViewModels/Shell/ShellFixture.h"

#include "ViewModels/MenuBarIconViewModel.h"

#include <QSignalSpy>

#include <functional>

namespace {

class MenuBarIconViewModelTest : public ShellFixture
{
protected:
    // Base class members exist before this one and outlive it, so the model can hold on to
    // appState and updater for its whole life.
    MenuBarIconViewModel model{appState, updater};
};

struct BusyCase
{
    const char *name;
    std::function<void(AppStore &)> arrange;
    // Empty means idle; the test derives the busy flag, the spinner and the tooltip from this one
    // value.
    std::optional<QString> text;
};

class BusyTextTest : public MenuBarIconViewModelTest, public ::testing::WithParamInterface<BusyCase>
{};

TEST_P(BusyTextTest, TheFirstRunInOrderGivesTheTextAndTheTooltip)
{
    GetParam().arrange(appState);
    EXPECT_EQ(model.activityText(), GetParam().text);
    EXPECT_EQ(model.isBusy(), GetParam().text.has_value());
    EXPECT_EQ(model.isSpinning(), GetParam().text.has_value());
    EXPECT_EQ(model.toolTip(), GetParam().text.value_or(MenuBarIconViewModel::idleToolTip));
}

INSTANTIATE_TEST_SUITE_P(
    Icon, BusyTextTest,
    ::testing::Values(BusyCase{"Idle", [](AppStore &) {}, std::nullopt},
                      BusyCase{"SyncWithoutAPhase", [](AppStore &s) { s.setIsSyncing(true); },
                               QStringLiteral("Syncing…")},
                      BusyCase{"SyncWithAPhase",
                               [](AppStore &s) {
                                   s.setIsSyncing(true);
                                   s.setSyncPhaseLabel(QStringLiteral("Updating Calendar…"));
                               },
                               QStringLiteral("Updating Calendar…")},
                      BusyCase{"SyncBeatsBookMissed",
                               [](AppStore &s) {
                                   // Both runs are active here. With the next case this fixes the
                                   // order: sync first, then missed sessions, then Book Now.
                                   s.setIsBookingMissed(true);
                                   s.setIsSyncing(true);
                               },
                               QStringLiteral("Syncing…")},
                      BusyCase{"BookMissedBeatsBookNow",
                               [](AppStore &s) {
                                   s.setIsBooking(true);
                                   s.setIsBookingMissed(true);
                               },
                               QStringLiteral("Booking missed sessions…")},
                      BusyCase{"BookNowBeforeItsCountdown",
                               [](AppStore &s) { s.setIsBooking(true); },
                               QStringLiteral("Booking…")},
                      BusyCase{"BookNowCountdown",
                               [](AppStore &s) {
                                   s.setIsBooking(true);
                                   s.setBookNowCountdown(QStringLiteral("Booking in 0:42"));
                               },
                               QStringLiteral("Booking in 0:42")}),
    [](const ::testing::TestParamInfo<BusyCase> &param) { return std::string(param.param.name); });

TEST_F(MenuBarIconViewModelTest, TheSpinnerStepsOnlyWhileBusyAndContinuesWhereItStopped)
{
    EXPECT_FALSE(model.isSpinning());
    appState.setIsSyncing(true);
    ASSERT_TRUE(model.isSpinning());
    QSignalSpy steps(&model, &MenuBarIconViewModel::spinnerPhaseChanged);
    // Returns at the first step, or fails after a second without one.
    ASSERT_TRUE(steps.wait(1000));
    const int reached = model.spinnerPhase();
    EXPECT_GT(reached, 0);

    appState.setIsSyncing(false);
    EXPECT_FALSE(model.isSpinning());
    EXPECT_EQ(model.toolTip(), MenuBarIconViewModel::idleToolTip);
    appState.setIsBooking(true);
    // No event loop runs since the phase was read, so no step can slip in; as it is above 0, a
    // reset on the new run would show.
    EXPECT_EQ(model.spinnerPhase(), reached);
    EXPECT_TRUE(model.isSpinning());
}

TEST_F(MenuBarIconViewModelTest, ACountdownTickDoesNotRestartTheSpinner)
{
    appState.setIsBooking(true);
    QSignalSpy steps(&model, &MenuBarIconViewModel::spinnerPhaseChanged);
    ASSERT_TRUE(steps.wait(1000));
    const int reached = model.spinnerPhase();
    // A tick changes the busy text while the run goes on, and that must not set the phase back.
    appState.setBookNowCountdown(QStringLiteral("Booking in 0:41"));
    EXPECT_EQ(model.spinnerPhase(), reached);
    EXPECT_TRUE(model.isSpinning());
}

TEST_F(MenuBarIconViewModelTest, TheUpdateDotChangesTheAccessibleNameButNotTheTooltip)
{
    EXPECT_EQ(model.accessibleName(), QStringLiteral("Ondrel"));
    QSignalSpy changes(&model, &MenuBarIconViewModel::changed);
    updater.setAvailable(true);
    // One change of the updater must give exactly one signal.
    EXPECT_EQ(changes.size(), 1);
    EXPECT_TRUE(model.updateAvailable());
    EXPECT_EQ(model.accessibleName(), QStringLiteral("Ondrel — update available"));
    EXPECT_EQ(model.toolTip(), MenuBarIconViewModel::idleToolTip);
}

} // namespace
