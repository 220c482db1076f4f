/*
 * Checks FirstPaint, which runs a step once after the given widgets have first painted and a
 * settling time has passed, or when a time limit ends the wait. Each test counts the runs while
 * the Qt event loop turns.
 */
#include "Views/FirstPaint.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;

namespace {

TEST(FirstPaintTest, WithoutWidgetsTheStepWaitsOnlyToSettle)
{
    int runs = 0;
    FirstPaint waiter(
        {}, [&runs] { ++runs; }, 100ms);
    QTest::qWait(20);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(QTest::qWaitFor([&runs] { return runs == 1; }, 1'000));
}

TEST(FirstPaintTest, TheStepFollowsTheWidgetsFirstPaintOnce)
{
    QLabel icon(QStringLiteral("icon"));
    int runs = 0;
    bool paintedFirst = false;
    FirstPaint waiter({&icon}, [&] {
        ++runs;
        paintedFirst = icon.isVisible();
    });
    // Nothing painted: the settling time alone starts nothing.
    QTest::qWait(300);
    EXPECT_EQ(runs, 0);
    icon.show();
    EXPECT_TRUE(QTest::qWaitFor([&runs] { return runs == 1; }, 1'000));
    EXPECT_TRUE(paintedFirst);
    // Further paints must not start the step a second time.
    icon.update();
    icon.repaint();
    QTest::qWait(50);
    EXPECT_EQ(runs, 1);
}

TEST(FirstPaintTest, AWidgetNeverShownHoldsTheStepOnlyUntilTheLimit)
{
    QLabel icon(QStringLiteral("icon"));
    int runs = 0;
    FirstPaint waiter(
        {&icon}, [&runs] { ++runs; }, 0ms, 100ms);
    EXPECT_TRUE(QTest::qWaitFor([&runs] { return runs == 1; }, 1'000));
    // The limit has already run the step, so a late first paint adds nothing.
    icon.show();
    QTest::qWait(50);
    EXPECT_EQ(runs, 1);
}

TEST(FirstPaintTest, AWidgetDeletedWhileWaitedForLeavesTheLimit)
{
    auto *icon = new QLabel(QStringLiteral("icon"));
    int runs = 0;
    FirstPaint waiter(
        {icon}, [&runs] { ++runs; }, 0ms, 100ms);
    // With its only widget gone no paint can arrive, so the 100 ms limit has to start the step.
    delete icon;
    EXPECT_TRUE(QTest::qWaitFor([&runs] { return runs == 1; }, 1'000));
}

} // namespace
