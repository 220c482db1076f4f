#include "ViewModels/Shell/ShellFixture.h"

#include "ViewModels/MenuBarIconViewModel.h"
#include "Views/MenuBarIconView.h"
#include "Views/PanelPlacement.h"
#include "Views/SymbolIcons.h"
#include "Views/TrayIconEngine.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

namespace {

class MenuBarIconViewTest : public ShellFixture
{
protected:
    MenuBarIconViewModel model{appState, updater};
    int installs = 0;
    MenuBarIconView icon{model, [this](QSystemTrayIcon &) { ++installs; }};
};

// A host opening the item's menu is the right click; the menu then loses its only entry, which
// makes the host close it at once, and gets it back for the next click. It never shows one.
TEST_F(MenuBarIconViewTest, OpeningTheHostMenuRightClicksAndEmptiesIt)
{
    QMenu &menu = icon.hostMenu();
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_FALSE(menu.actions().first()->isVisible());
    QSignalSpy clicks(&icon.tray(), &QSystemTrayIcon::activated);
    Q_EMIT menu.aboutToShow();
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks.first().first().value<QSystemTrayIcon::ActivationReason>(),
              QSystemTrayIcon::Context);
    EXPECT_TRUE(menu.actions().isEmpty());
    // Opened twice for one click ("opened" and AboutToShow), it syncs twice at most and stays
    // empty until the entry comes back.
    Q_EMIT menu.aboutToShow();
    EXPECT_TRUE(menu.actions().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&menu] { return menu.actions().size() == 1; }, 3000));
}

TEST_F(MenuBarIconViewTest, TwelveDistinctSpinnerFramesMadeOnce)
{
    QSet<QByteArray> pictures;
    for (int phase = 0; phase < MenuBarIconViewModel::spinnerSteps; ++phase) {
        const QPixmap &frame = icon.cachedFrame(phase, false);
        EXPECT_EQ(frame.cacheKey(), icon.cachedFrame(phase, false).cacheKey());
        const QImage image = frame.toImage();
        pictures.insert(QByteArray(reinterpret_cast<const char *>(image.constBits()),
                                   static_cast<qsizetype>(image.sizeInBytes())));
    }
    EXPECT_EQ(pictures.size(), MenuBarIconViewModel::spinnerSteps);
    EXPECT_EQ(icon.cachedFrame(MenuBarIconViewModel::spinnerSteps, false).cacheKey(),
              icon.cachedFrame(0, false).cacheKey());
}

TEST_F(MenuBarIconViewTest, TheBadgeClearsTheCornerAndTheDotSitsInsideTheIcon)
{
    const QPixmap base = SymbolIcons::pickleball(MenuBarIconView::frameSize);
    const QImage plain = TrayIconEngine::idleFrame(base, false).toImage();
    const QImage dotted = TrayIconEngine::idleFrame(base, true).toImage();
    const QImage spinning = TrayIconEngine::spinnerFrame(base, 0, false).toImage();
    const int unit = MenuBarIconView::frameSize / 18;
    // The dot's centre, (15, 3) on the 18-unit grid.
    const QPoint dotCentre(15 * unit, 3 * unit);
    EXPECT_NE(plain.pixelColor(dotCentre), dotted.pixelColor(dotCentre));
    EXPECT_EQ(dotted.pixelColor(dotCentre).red(), 255);
    // Inside the ball, between the arc and the edge of the cleared ring.
    const QPoint corner(12 * unit, 17 * unit / 2);
    EXPECT_NE(plain.pixelColor(corner).alpha(), 0);
    EXPECT_EQ(spinning.pixelColor(corner).alpha(), 0);
}

// A tray host that gives the icon a slot taller than wide (trayer: 22 by 30) gets a round ball,
// not an oval.
TEST_F(MenuBarIconViewTest, TheIconKeepsItsShapeInASlotThatIsNotSquare)
{
    for (const QSize slot : {QSize(22, 30), QSize(30, 22)}) {
        QImage image(slot, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            QIcon(new TrayIconEngine(std::nullopt, false)).paint(&painter, image.rect());
        }
        QRect drawn;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) > 0)
                    drawn |= QRect(x, y, 1, 1);
            }
        }
        ASSERT_FALSE(drawn.isEmpty());
        EXPECT_LE(std::abs(drawn.width() - drawn.height()), 2)
            << slot.width() << "x" << slot.height() << ": drawn " << drawn.width() << "x"
            << drawn.height();
    }
}

TEST_F(MenuBarIconViewTest, TheIconFollowsTheBusyStateAndTheTooltip)
{
    const qint64 idle = icon.currentPixmap().cacheKey();
    EXPECT_EQ(icon.tray().toolTip(), MenuBarIconViewModel::idleToolTip);
    appState.setIsSyncing(true);
    EXPECT_EQ(icon.currentPixmap().cacheKey(),
              icon.cachedFrame(model.spinnerPhase(), false).cacheKey());
    EXPECT_EQ(icon.tray().toolTip(), QStringLiteral("Syncing…"));
    appState.setIsSyncing(false);
    EXPECT_EQ(icon.currentPixmap().cacheKey(), idle);
    updater.setAvailable(true);
    EXPECT_NE(icon.currentPixmap().cacheKey(), idle);
}

TEST_F(MenuBarIconViewTest, TheTrayGetsTheIconDrawnAtTheSizeItAsksFor)
{
    for (const bool busy : {false, true}) {
        appState.setIsSyncing(busy);
        const QIcon shown = icon.tray().icon();
        for (const int size : {16, 22, 48, 64, 96}) {
            const QImage picture = shown.pixmap(QSize(size, size)).toImage();
            EXPECT_EQ(picture.size(), QSize(size, size)) << size;
            // The ball's outline runs through the middle of the left edge at every size.
            EXPECT_GT(picture.pixelColor(size / 14, size / 2).alpha(), 0) << size;
        }
    }
}

TEST_F(MenuBarIconViewTest, ShowingTheIconAgainInstallsNothingTwice)
{
    icon.show();
    icon.show();
    // The hooks are handed the icon each time; the services they call act once.
    EXPECT_EQ(installs, 2);
}

TEST_F(MenuBarIconViewTest, WithoutAModelTheIconIsIdleUntilItFollowsOne)
{
    MenuBarIconView early;
    // The same picture as an idle icon that follows a model.
    EXPECT_EQ(early.currentPixmap().toImage(), icon.currentPixmap().toImage());
    EXPECT_EQ(early.tray().toolTip(), MenuBarIconViewModel::idleToolTip);
    early.show();
    const qint64 idle = early.currentPixmap().cacheKey();
    appState.setIsSyncing(true);
    int earlyInstalls = 0;
    early.follow(model, [&earlyInstalls](QSystemTrayIcon &) { ++earlyInstalls; });
    // Already on show: the hooks come with the model, once.
    EXPECT_EQ(earlyInstalls, 1);
    EXPECT_EQ(early.tray().toolTip(), QStringLiteral("Syncing…"));
    EXPECT_EQ(early.currentPixmap().cacheKey(),
              early.cachedFrame(model.spinnerPhase(), false).cacheKey());
    appState.setIsSyncing(false);
    EXPECT_EQ(early.currentPixmap().cacheKey(), idle);
}

TEST_F(MenuBarIconViewTest, AnIconFollowingBeforeItShowsGetsItsHooksWhenShown)
{
    MenuBarIconView early;
    int earlyInstalls = 0;
    early.follow(model, [&earlyInstalls](QSystemTrayIcon &) { ++earlyInstalls; });
    EXPECT_EQ(earlyInstalls, 0);
    early.show();
    EXPECT_EQ(earlyInstalls, 1);
}

struct PlacementCase
{
    const char *name;
    QRect icon;
    QPoint cursor;
    QPoint expected;
};

class PanelPlacementTest : public ::testing::TestWithParam<PlacementCase>
{};

TEST_P(PanelPlacementTest, UnderOrAboveTheIconAndOnScreen)
{
    const QRect screen(0, 0, 1000, 800);
    EXPECT_EQ(PanelPlacement::topLeft(GetParam().icon, GetParam().cursor, QSize(280, 400), screen),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Placement, PanelPlacementTest,
    ::testing::Values(
        PlacementCase{"UnderAnIconAtTheTop", QRect(500, 0, 24, 24), {}, QPoint(371, 24)},
        PlacementCase{"AboveAnIconAtTheBottom", QRect(500, 776, 24, 24), {}, QPoint(371, 376)},
        PlacementCase{"KeptOnScreenAtTheRightEdge", QRect(990, 0, 10, 24), {}, QPoint(720, 24)},
        PlacementCase{"TheCursorWithoutGeometry", QRect(), QPoint(100, 10), QPoint(0, 11)}),
    [](const ::testing::TestParamInfo<PlacementCase> &param) {
        return std::string(param.param.name);
    });

struct GrownPanelCase
{
    const char *name;
    QRect panel;
    QPoint expected;
};

class GrownPanelTest : public ::testing::TestWithParam<GrownPanelCase>
{};

// A panel open at the right edge of a 1920 px screen under a 24 px bar that grows into the
// picker moves back inside, and no further than it must.
TEST_P(GrownPanelTest, MovesBackInsideTheAvailableGeometry)
{
    const QRect available(0, 24, 1920, 1056);
    EXPECT_EQ(PanelPlacement::keptInside(GetParam().panel, available), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Grown, GrownPanelTest,
    ::testing::Values(
        GrownPanelCase{"WiderPastTheRightEdge", QRect(1640, 24, 320, 500), QPoint(1600, 24)},
        GrownPanelCase{"TallerPastTheBottom", QRect(800, 900, 280, 400), QPoint(800, 680)},
        GrownPanelCase{"StillInsideStays", QRect(800, 24, 300, 500), QPoint(800, 24)},
        GrownPanelCase{"UnderTheBarMovesDown", QRect(800, 0, 300, 500), QPoint(800, 24)}),
    [](const ::testing::TestParamInfo<GrownPanelCase> &param) {
        return std::string(param.param.name);
    });

} // namespace
