/*
 * Tests the session priorities section from its tabs and status line down to single rows, the chip
 * layout and drag reordering. Section tests store settings in config, build the section and, where
 * a load matters, wait until the model has no running tasks before they read the widgets. Row
 * tests take a loaded catalog and build one row without a section. Drag tests send drop events to
 * a list and then compare the key order stored in config, which is the final proof that a move was
 * applied or refused.
 */
#include "Screenshot.h"
#include "SessionPrioritiesUiFixture.h"

#include "SessionClassifier/SessionFamily.h"
#include "ViewModels/Reminders/SessionColors.h"
#include "Views/Settings/Components/BusyIndicator.h"
#include "Views/Settings/Components/FlowLayout.h"
#include "Views/Settings/Components/WholeRowToggleStyle.h"
#include "Views/Settings/Reminders/Priorities/OtherClubPriorityView.h"
#include "Views/Settings/Reminders/Priorities/PrioritiesCatalogStatusView.h"
#include "Views/Settings/Reminders/Priorities/SessionBadge.h"
#include "Views/Settings/Reminders/Priorities/SessionChip.h"
#include "Views/Settings/Reminders/Priorities/SessionPrioritiesSection.h"
#include "Views/Settings/Reminders/Priorities/SessionPriorityListModel.h"
#include "Views/Settings/Reminders/Priorities/SessionPriorityRowView.h"
#include "Views/Settings/Reminders/SessionCalendarView.h"
#include "Views/Settings/Reminders/SessionPriorityInfoView.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

using Kind = PrioritiesTexts::CatalogStatus::Kind;

QStringList keysOf(const BotConfigStore::PriorityList &items)
{
    QStringList keys;
    for (const BotConfigStore::PriorityRow &item : items)
        keys.append(item->key());
    return keys;
}

BotConfigStore::PriorityList rowsOf(const QStringList &keys)
{
    BotConfigStore::PriorityList rows;
    for (const QString &key : keys)
        rows.append(std::make_shared<PriorityItem>(key, true));
    return rows;
}

// Brings the data over the list's viewport and drops it there: on the top half of `row`, or
// below the last row. Whether the list took the data in.
bool drop(SessionPriorityListView &list, const QMimeData *data, int row)
{
    // Pass the row count to aim 4 pixels below the last row; that case needs at least one row to
    // measure from. A smaller row is hit 2 pixels below its top edge, inside the top half, so the
    // drop lands before it.
    const int rows = list.listModel().rowCount();
    const QPoint position =
        row < rows ? list.visualRect(list.listModel().index(row)).topLeft() + QPoint(10, 2)
                   : list.visualRect(list.listModel().index(rows - 1)).bottomLeft() + QPoint(10, 4);
    // The drop is sent even if the enter event was refused, so the drop handling must hold by
    // itself. The return value tells about the enter event; whether a move took place is for the
    // caller to check in moves or config.
    QDragEnterEvent enter(position, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &enter);
    QDropEvent event(QPointF(position), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &event);
    return enter.isAccepted();
}

// Starts a drag by asking the model for the row's data, as a view does. The model ties drops to
// that drag: once it is finished or ended, the same data is refused. The caller owns the data and
// must keep it alive through the drop.
std::unique_ptr<QMimeData> dragOf(SessionPriorityListView &list, int row)
{
    return std::unique_ptr<QMimeData>(list.listModel().mimeData({list.listModel().index(row)}));
}

} // namespace

// MARK: tabs and status

class PrioritiesSectionTest : public SessionPrioritiesUiTest
{
protected:
    // The section is shown because isVisible is false for a child of a hidden window, whatever its
    // own state. Settings that shape the first load must be in config before this call.
    std::unique_ptr<SessionPrioritiesSection> makeSection()
    {
        auto section = std::make_unique<SessionPrioritiesSection>(context());
        section->resize(640, 900);
        section->show();
        QCoreApplication::processEvents();
        return section;
    }

    // A club of the table other than the first (the test's home club) with this name part.
    static Club otherClub(int position) { return Club::known().at(position); }
};

TEST_F(PrioritiesSectionTest, TabsNameTheHomeClubThenTheKnownOtherClubsByName)
{
    config.setHomeClubId(club.id);
    auto section = makeSection();
    EXPECT_FALSE(section->tabs()->isVisible()) << "no other clubs, no tabs";

    const Club first = otherClub(1);
    const Club second = otherClub(2);
    // The third id belongs to no known club and must not get a tab, so two other clubs and the
    // home tab remain.
    config.setOtherClubIds({first.id, second.id, 987'654});
    QStringList expected{first.name, second.name};
    std::sort(expected.begin(), expected.end());
    expected.prepend(QStringLiteral("Home Club – ") + club.name);
    EXPECT_TRUE(section->tabs()->isVisible());
    EXPECT_EQ(section->tabTitles(), expected);

    // The location is replaced too, so that neither the id nor the location names a club and the
    // title falls back to the bare "Home Club".
    config.setHomeClubId(std::nullopt);
    config.setHomeLocation(QStringLiteral("nowhere at all"));
    EXPECT_EQ(section->tabTitles().first(), QStringLiteral("Home Club"));
}

TEST_F(PrioritiesSectionTest, ChoosingATabShowsTheClubAndLosingItReturnsHome)
{
    config.setHomeClubId(club.id);
    const Club other = otherClub(1);
    config.setOtherClubIds({other.id});
    auto section = makeSection();
    EXPECT_EQ(section->homeContent(), section->homeList()->parentWidget());
    EXPECT_TRUE(section->homeList()->isVisible());

    section->tabs()->setCurrentIndex(1);
    ASSERT_TRUE(section->otherClubView());
    EXPECT_EQ(section->otherClubView()->club().id, other.id);
    EXPECT_TRUE(section->otherClubView()->isVisible());
    EXPECT_FALSE(section->autoResolveToggle()->isVisible());
    EXPECT_TRUE(section->womanToggle()->isVisible());

    // Removing the club whose tab is open must not leave the section on a club that is gone: an
    // empty selectedClubId stands for home.
    config.setOtherClubIds({});
    EXPECT_FALSE(section->selectedClubId());
    EXPECT_TRUE(section->homeList()->isVisible());
}

TEST_F(PrioritiesSectionTest, ATabChangeLeavesTheEarlierLoadRunning)
{
    config.setHomeClubId(club.id);
    const Club other = otherClub(1);
    config.setOtherClubIds({other.id});
    signIn();
    auto section = makeSection();
    // The tab changes right after the section opens, with no wait for the home club's load. Both
    // catalogs must be there at the end, so the switch may not cancel the first load or drop its
    // result.
    section->tabs()->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitFor([this] { return model.runningTasks() == 0; }, 10'000));

    EXPECT_TRUE(model.catalogs().contains(club.id));
    EXPECT_TRUE(model.catalogs().contains(other.id));
    // The text after << is evaluated on failure alone, so first() isn't called on an empty list.
    EXPECT_TRUE(model.errors().isEmpty()) << model.errors().first().toStdString();
}

TEST_F(PrioritiesSectionTest, StatusLineFollowsTheLoadWithRefreshDisabledWhileLoading)
{
    config.setHomeClubId(club.id);
    signIn();
    listWeeks();
    struct Seen
    {
        bool spinner;
        bool warning;
        bool refreshEnabled;
        QString text;
    };
    QList<Seen> seen;
    auto section = std::make_unique<SessionPrioritiesSection>(context());
    PrioritiesCatalogStatusView *status = section->status();
    // Connected before show so that the first change of the load is seen. isHidden is used here in
    // place of isVisible because it reports the widget's own hidden state, also while its window
    // isn't on screen yet.
    QObject::connect(&model, &SessionPrioritiesViewModel::changed, status, [&] {
        seen.append({!status->spinner()->isHidden(), !status->warningSymbol()->isHidden(),
                     status->refreshButton()->isEnabled(), status->text()->text()});
    });
    section->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return model.runningTasks() == 0; }, 10'000));

    ASSERT_GE(seen.size(), 2);
    EXPECT_TRUE(seen.first().spinner);
    EXPECT_FALSE(seen.first().refreshEnabled);
    EXPECT_EQ(seen.first().text,
              QStringLiteral("Loading ") + club.name + QStringLiteral("'s upcoming sessions…"));
    EXPECT_FALSE(status->spinner()->isVisible());
    EXPECT_TRUE(status->refreshButton()->isEnabled());
    EXPECT_EQ(status->text()->text(),
              QStringLiteral("Based on ") + club.name +
                  QStringLiteral("'s published schedule at DUPR 3.5 doubles / 3.0 singles."));
    config.setDuprSingles(QStringLiteral("3.25"));
    EXPECT_TRUE(status->text()->text().endsWith(QStringLiteral("3.5 doubles / 3.25 singles.")));
    Screenshot::capture(*section, QSize(640, 1000), QStringLiteral("priorities-home"));

    // The second half refreshes while the schedule request fails. Old snapshots are cleared so
    // that first() is the start of this refresh, for which either loading text is accepted.
    // Refresh must be enabled again after the failure, or the user could not try once more.
    seen.clear();
    scheduleStatus = 500;
    status->refreshButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return model.runningTasks() == 0; }, 10'000));
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_TRUE(seen.first().spinner);
    EXPECT_FALSE(seen.first().refreshEnabled);
    EXPECT_TRUE(
        seen.first().text.startsWith(QStringLiteral("Refreshing… showing sessions as of ")) ||
        seen.first().text.startsWith(QStringLiteral("Loading ")))
        << seen.first().text.toStdString();
    EXPECT_TRUE(status->warningSymbol()->isVisible());
    EXPECT_TRUE(status->text()->text().startsWith(SessionPrioritiesViewModel::loadFailedPrefix));
    EXPECT_TRUE(status->refreshButton()->isEnabled());
}

TEST_F(PrioritiesSectionTest, WithoutALoginTheMessageShowsAsPlainText)
{
    config.setHomeClubId(club.id);
    auto section = makeSection();
    ASSERT_TRUE(QTest::qWaitFor([this] { return model.runningTasks() == 0; }, 10'000));
    PrioritiesCatalogStatusView *status = section->status();
    EXPECT_TRUE(status->warningSymbol()->isVisible());
    EXPECT_EQ(status->text()->text(), SessionPrioritiesViewModel::loginMissingMessage);
    EXPECT_EQ(status->text()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(status->refreshButton()->isEnabled());
}

TEST_F(PrioritiesSectionTest, NoHomeClubShowsNoStatusAndLoadsNothing)
{
    config.setHomeClubId(std::nullopt);
    config.setHomeLocation(QStringLiteral("nowhere at all"));
    auto section = makeSection();
    EXPECT_FALSE(section->status()->isVisible());
    EXPECT_EQ(model.runningTasks(), 0);
    EXPECT_TRUE(http.requests().isEmpty());
}

// The conflict switch under the home list and the player switch show the stored choices, and a
// click on either row reaches the settings.
TEST_F(PrioritiesSectionTest, ConflictAndPlayerSwitchesShowAndChangeTheSettings)
{
    config.setHomeClubId(club.id);
    config.setAutoResolveConflicts(true);
    config.setIsWoman(false);
    auto section = makeSection();
    // Finds a switch row by its label, or gives null, so that the test goes by the words a user
    // sees and not by the section's accessors.
    const auto toggle = [&section](const QString &title) -> WholeRowToggleStyle * {
        for (auto *candidate : section->findChildren<WholeRowToggleStyle *>()) {
            if (candidate->label() && candidate->label()->text() == title)
                return candidate;
        }
        return nullptr;
    };
    auto *autoResolve = toggle(QStringLiteral("Auto-resolve scheduling conflicts by priority"));
    auto *woman = toggle(QStringLiteral("Female (include women-only sessions)"));
    ASSERT_NE(autoResolve, nullptr);
    ASSERT_NE(woman, nullptr);
    EXPECT_TRUE(autoResolve->isOn());
    EXPECT_FALSE(woman->isOn());

    // The click goes to the label side to prove that the row reacts away from the switch as well.
    // The starting values are opposite, so one click on each must turn true to false and false to
    // true.
    QTest::mouseClick(autoResolve->labelSide(), Qt::LeftButton);
    QTest::mouseClick(woman->labelSide(), Qt::LeftButton);

    EXPECT_FALSE(config.autoResolveConflicts());
    EXPECT_TRUE(config.isWoman());
}

TEST_F(PrioritiesSectionTest, OtherClubTabRendersItsOwnStatusAndList)
{
    config.setHomeClubId(club.id);
    const Club other = otherClub(1);
    config.setOtherClubIds({other.id});
    signIn();
    listWeeks();
    auto section = makeSection();
    section->tabs()->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitFor([this] { return model.runningTasks() == 0; }, 10'000));
    ASSERT_TRUE(section->otherClubView());
    EXPECT_TRUE(section->status()->text()->text().contains(other.name));
    EXPECT_EQ(section->otherClubView()->caption()->text(),
              QStringLiteral("Using the same priorities as Home Club. Session types only ") +
                  other.name +
                  QStringLiteral(" runs are listed here; their order follows the Home Club list."));
    Screenshot::capture(*section, QSize(640, 600), QStringLiteral("priorities-otherclub"));
}

TEST_F(PrioritiesSectionTest, ARowOpensItsDatesSheetAndItsInfoPopover)
{
    config.setHomeClubId(club.id);
    signIn();
    listWeeks();
    auto section = makeSection();
    ASSERT_TRUE(QTest::qWaitFor([this] { return model.runningTasks() == 0; }, 10'000));
    // Which types have dates depends on the listed schedule, so the first row with an enabled
    // button is taken. It is looked up again for each click rather than kept, so the test doesn't
    // rely on the list keeping the same row widgets.
    const auto withDates = [&section]() -> SessionPriorityRowView * {
        for (SessionPriorityRowView *row : section->homeList()->rows()) {
            if (row->datesButton()->isEnabled())
                return row;
        }
        return nullptr;
    };
    ASSERT_TRUE(withDates());
    withDates()->datesButton()->click();
    ASSERT_TRUE(section->calendarSheet());
    EXPECT_TRUE(section->calendarSheet()->isVisible());
    EXPECT_EQ(section->calendarSheet()->windowModality(), Qt::WindowModal);
    // calendarSheet need not be null right after reject, so the test gives the event loop time to
    // get rid of the sheet.
    section->calendarSheet()->reject();
    ASSERT_TRUE(QTest::qWaitFor([&section] { return !section->calendarSheet(); }, 5'000));

    withDates()->infoButton()->click();
    const auto popovers = section->findChildren<SessionPriorityInfoView *>();
    ASSERT_EQ(popovers.size(), 1);
    EXPECT_TRUE(popovers.first()->isVisible());
    popovers.first()->close();
}

// Every interface under `node`, depth first.
void collect(QAccessibleInterface *node, QList<QAccessibleInterface *> &found)
{
    // The root itself isn't added, and positions without an interface are skipped. A parent comes
    // before its children, so the first match in the result is the outermost one on its branch.
    for (int index = 0; index < node->childCount(); ++index) {
        QAccessibleInterface *child = node->child(index);
        if (!child)
            continue;
        found.append(child);
        collect(child, found);
    }
}

// A screen reader walking down from the list reaches each row's check box and both buttons, each
// named for its session type, and the check box's toggle asks the owner as a click does.
TEST_F(PrioritiesSectionTest, TheListsRowsAndTheirControlsAreNamedOnTheAccessibilityTree)
{
    config.setHomeClubId(club.id);
    signIn();
    listWeeks();
    auto section = makeSection();
    ASSERT_TRUE(QTest::qWaitFor([this] { return model.runningTasks() == 0; }, 10'000));
    SessionPriorityListView *list = section->homeList();
    ASSERT_FALSE(list->rows().isEmpty());
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(QAccessible::Name), QStringLiteral("Session Priorities"));
    QList<QAccessibleInterface *> found;
    collect(root, found);
    // Gives the first match or null. The role narrows the search where a name may not be unique,
    // as when a row's label and its check box both carry the session type's name.
    const auto named = [&found](const QString &name, std::optional<QAccessible::Role> role =
                                                         std::nullopt) -> QAccessibleInterface * {
        for (QAccessibleInterface *node : found) {
            if (node->text(QAccessible::Name) == name && (!role || node->role() == *role))
                return node;
        }
        return nullptr;
    };
    for (SessionPriorityRowView *row : list->rows()) {
        const QString name = row->item()->info().displayName;
        SCOPED_TRACE(name.toStdString());
        EXPECT_NE(named(QStringLiteral("Dates of ") + name), nullptr);
        EXPECT_NE(named(QStringLiteral("About ") + name), nullptr);
        EXPECT_NE(named(name, QAccessible::CheckBox), nullptr);
    }
    // The item and its state are taken before the toggle: the shared pointer keeps the item alive
    // even if the list rebuilds its rows. The flag must change on this very object, which shows
    // that the request got through to the stored item and not just to the check box.
    const BotConfigStore::PriorityRow item = list->rows().first()->item();
    const bool wasOn = item->enabled();
    QAccessibleInterface *box = named(item->info().displayName, QAccessible::CheckBox);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->actionInterface(), nullptr);
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_NE(item->enabled(), wasOn);
}

// MARK: rows, chips and badges

class PriorityRowTest : public SessionPrioritiesUiTest
{
protected:
    // The key of the loaded catalog with the most chips.
    QString richestKey() const
    {
        // most starts at -1 so that a key without chips is still taken when there is nothing
        // better. On a tie the key met first stays, and a catalog without keys gives an empty
        // string.
        QString best;
        int most = -1;
        for (auto it = catalog->sessionsByKey.cbegin(); it != catalog->sessionsByKey.cend(); ++it) {
            const int chips = int(catalog->chips(it.key()).size());
            if (chips > most) {
                most = chips;
                best = it.key();
            }
        }
        return best;
    }

    std::unique_ptr<SessionPriorityRowView> row(const QString &key, bool withCatalog = true,
                                                bool enabled = true)
    {
        // Passing no catalog puts the row in the state before a load. The view is shown at its own
        // height hint so that clicks hit laid-out children.
        auto view = std::make_unique<SessionPriorityRowView>(
            std::make_shared<PriorityItem>(key, enabled), withCatalog ? catalog : std::nullopt,
            clock.now(), defaults);
        view->resize(560, view->sizeHint().height());
        view->show();
        return view;
    }

    static QStringList badgeTexts(const SessionPriorityRowView &view)
    {
        QStringList texts;
        for (const SessionBadge *badge : view.badges())
            texts.append(badge->text());
        return texts;
    }

    void SetUp() override
    {
        // Runs for each row test, also for those that then leave the catalog out. With no catalog
        // loaded the assertion fails here and the test body doesn't run, so the tests may
        // dereference catalog freely.
        loadListed();
        catalog = model.catalog(club.id);
        ASSERT_TRUE(catalog);
    }

    std::optional<SessionCatalog> catalog;
};

TEST_F(PriorityRowTest, ChipsTakeThePaletteByRankAndPricesBecomeABadge)
{
    const QString key = richestKey();
    const QStringList chips = catalog->chips(key);
    // Two chips are the least that can show that colours follow the order. The comparison below
    // indexes the palette directly, which holds for up to ten chips; after that the colours
    // repeat.
    ASSERT_GE(chips.size(), 2) << key.toStdString();
    auto view = row(key);

    ASSERT_EQ(view->chips().size(), chips.size());
    for (int index = 0; index < chips.size(); ++index) {
        EXPECT_EQ(view->chips().at(index)->text(), chips.at(index));
        EXPECT_EQ(view->chips().at(index)->color(), SessionColors::palette().at(index));
    }
    EXPECT_EQ(view->detailLabel(), nullptr);
    EXPECT_TRUE(
        badgeTexts(*view).contains(*SessionCatalog::priceText(catalog->sessionsByKey.value(key))));
    for (const SessionBadge *badge : view->badges()) {
        if (badge->text() != QStringLiteral("DUPR")) {
            EXPECT_EQ(badge->toolTip(), QStringLiteral("Paid session, not free"));
        }
    }
    EXPECT_TRUE(view->datesButton()->isEnabled());
    EXPECT_EQ(view->datesButton()->toolTip(), QStringLiteral("Show dates for this session type"));
    EXPECT_EQ(view->infoButton()->toolTip(), QStringLiteral("About this session type"));
    EXPECT_FALSE(view->summaryLabel()->toolTip().isEmpty());

    QSignalSpy asked(view.get(), &SessionPriorityRowView::calendarRequested);
    QTest::mouseClick(view->middleBlock(), Qt::LeftButton, {}, QPoint(2, 2));
    view->datesButton()->click();
    EXPECT_EQ(asked.size(), 2);
}

struct RowCase
{
    const char *name;
    const char *key;
    bool withCatalog;
    bool dupr;
    const char *detail; // empty: the type's own description
};

class PriorityRowCases : public PriorityRowTest, public ::testing::WithParamInterface<RowCase>
{};

TEST_P(PriorityRowCases, WithoutChipsTheDetailShowsAndTheDatesStayShut)
{
    const RowCase &param = GetParam();
    auto view = row(QString::fromUtf8(param.key), param.withCatalog);
    EXPECT_TRUE(view->chips().isEmpty());
    ASSERT_TRUE(view->detailLabel());
    const QString expected =
        *param.detail ? QString::fromUtf8(param.detail) : view->item()->info().detail;
    EXPECT_EQ(view->detailLabel()->text(), expected);
    EXPECT_EQ(view->detailLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(badgeTexts(*view).contains(QStringLiteral("DUPR")), param.dupr);
    EXPECT_FALSE(view->datesButton()->isEnabled());
    // The row's body must agree with the dates button: with no dates to show, a click on it asks
    // for nothing either.
    QSignalSpy asked(view.get(), &SessionPriorityRowView::calendarRequested);
    QTest::mouseClick(view->middleBlock(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(asked.isEmpty());
}

// There are two ways to have no chips: with no catalog the row describes the type, and with a
// catalog that has no session for the key it says so.
INSTANTIATE_TEST_SUITE_P(
    Rows, PriorityRowCases,
    ::testing::Values(RowCase{"MandatoryWithoutCatalog", "mandatorySmall", false, true, ""},
                      RowCase{"SinglesMandatoryWithoutCatalog", "singleMandatory", false, true, ""},
                      RowCase{"LoadedButNoSessions", "byopDrill", true, false,
                              "No upcoming sessions at your rating"}),
    [](const ::testing::TestParamInfo<RowCase> &row) { return std::string(row.param.name); });

TEST_F(PriorityRowTest, ADisabledRowGreysItsNameAndTheToggleOnlyAsks)
{
    auto view = row(richestKey(), true, false);
    EXPECT_EQ(view->nameLabel()->foregroundRole(), QPalette::PlaceholderText);
    QSignalSpy asked(view.get(), &SessionPriorityRowView::toggleRequested);
    // The click by itself changes nothing on show. The check mark and the name's colour follow the
    // item's flag, so they turn after setEnabled, and a request the owner ignores leaves nothing
    // to undo.
    view->toggle()->click();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_FALSE(view->toggle()->isChecked()) << "the owner flips the flag";
    view->item()->setEnabled(true);
    EXPECT_TRUE(view->toggle()->isChecked());
    EXPECT_EQ(view->nameLabel()->foregroundRole(), QPalette::WindowText);
}

TEST(SessionColorsPalette, TwelveChipsWrapAfterTenAndAMissingChipIsBlue)
{
    QStringList chips;
    for (int index = 0; index < 12; ++index)
        chips.append(QStringLiteral("chip %1").arg(index));
    // Chips 0 to 9 take the palette in order; chip 10 is back at entry 0 and chip 11 at entry 1. A
    // label that isn't in the list gets the first entry.
    for (int index = 0; index < 12; ++index)
        EXPECT_EQ(SessionColors::color(chips.at(index), chips),
                  SessionColors::palette().at(index % 10));
    EXPECT_EQ(SessionColors::color(QStringLiteral("elsewhere"), chips),
              SessionColors::palette().first());
}

// MARK: flow layout

struct FlowCase
{
    const char *name;
    QList<QSize> items;
    int width;
    int expectedLines;
    int expectedHeight;
};

class FlowLayoutCases : public ::testing::TestWithParam<FlowCase>
{};

TEST_P(FlowLayoutCases, BreaksLinesOnlyWhenTheNextItemWouldNotFit)
{
    const FlowCase &param = GetParam();
    QWidget box;
    auto *flow = new FlowLayout(4, &box);
    for (const QSize &size : param.items) {
        auto *item = new QWidget(&box);
        item->setFixedSize(size);
        flow->addWidget(item);
    }
    EXPECT_EQ(flow->arrange(param.width).size(), param.expectedLines);
    EXPECT_EQ(flow->heightForWidth(param.width), param.expectedHeight);

    // The geometry is set by hand so that the positions don't depend on when Qt activates the
    // layout. The empty case expects height 0, and the box is still given 1 pixel.
    box.resize(param.width, std::max(param.expectedHeight, 1));
    box.show();
    flow->setGeometry(QRect(0, 0, param.width, param.expectedHeight));
    if (!param.items.isEmpty()) {
        const QWidget *first = flow->itemAt(0)->widget();
        EXPECT_EQ(first->geometry().topLeft(), QPoint(0, 0));
        EXPECT_EQ(first->size(), param.items.first()) << "never shrunk";
    }
}

// With a gap of 4, three items of 40 need 3 * 40 + 2 * 4 = 128, which just fits. At 127 two stay
// (84) and the third wraps, so the height is 18 + 4 + 20 = 42. An item of 300 in a line of 100
// would fit on no line, so it gets one to itself and isn't shrunk.
INSTANTIATE_TEST_SUITE_P(
    Flow, FlowLayoutCases,
    ::testing::Values(FlowCase{"Empty", {}, 100, 0, 0},
                      FlowCase{
                          "ExactFitStaysOnOneLine", {{40, 18}, {40, 18}, {40, 18}}, 128, 1, 18},
                      FlowCase{"OnePointLessWraps", {{40, 18}, {40, 18}, {40, 20}}, 127, 2, 42},
                      FlowCase{"WiderThanTheLineKeepsItsWidth", {{300, 18}}, 100, 1, 18}),
    [](const ::testing::TestParamInfo<FlowCase> &flow) { return std::string(flow.param.name); });

TEST(FlowLayoutSizing, AnOpenWidthIsOneLine)
{
    QWidget box;
    auto *flow = new FlowLayout(4, &box);
    for (int index = 0; index < 3; ++index) {
        auto *item = new QWidget(&box);
        item->setFixedSize(40, 18);
        flow->addWidget(item);
    }
    EXPECT_EQ(flow->sizeHint(), QSize(128, 18));
}

// MARK: dragging

class PriorityDragTest : public SessionPrioritiesUiTest
{
protected:
    PriorityDragTest()
    {
        config.setHomeClubId(club.id);
        // The club's slug inside a key decides which club's list shows it. The stored order is
        // optionalMedium, ownA, foreign, byopDrill, ownB; foreign belongs to another club, so the
        // home list hides it and shows the other four, stored at places 0, 1, 3 and 4.
        const QString slug = SessionFamily::clubSlug(club.name);
        ownA = QStringLiteral("program:") + slug + QStringLiteral(":ladder");
        ownB = QStringLiteral("program:") + slug + QStringLiteral(":drills");
        foreign = QStringLiteral("special:") + SessionFamily::clubSlug(Club::known().at(1).name) +
                  QStringLiteral(":social");
        config.setPriorityItems(rowsOf(
            {QStringLiteral("optionalMedium"), ownA, foreign, QStringLiteral("byopDrill"), ownB}));
    }

    std::unique_ptr<SessionPriorityListView> makeList()
    {
        auto list = std::make_unique<SessionPriorityListView>(context());
        // The move handler notes the call and then applies it to config, so tests can check both
        // the arguments and the stored order.
        list->setHandlers([](const BotConfigStore::PriorityRow &) {},
                          [this](const QStringList &visible, const QList<int> &from, int to) {
                              moves.append({visible, from, to});
                              config.moveVisiblePriority(visible, from, to);
                          });
        list->setContent(config.priorityItems(), club, std::nullopt);
        list->resize(560, list->height());
        list->show();
        QCoreApplication::processEvents();
        return list;
    }

    // from and to count in visible, not in the stored list, so the receiver needs all three to
    // place the rows.
    struct Move
    {
        QStringList visible;
        QList<int> from;
        int to;
    };

    QString ownA;
    QString ownB;
    QString foreign;
    QList<Move> moves;
};

TEST_F(PriorityDragTest, ADropMovesOnceWithTheVisibleKeysAndHiddenRowsKeepTheirSlots)
{
    auto list = makeList();
    const QStringList visible{QStringLiteral("optionalMedium"), ownA, QStringLiteral("byopDrill"),
                              ownB};
    ASSERT_EQ(list->visibleKeys(), visible);

    // Visible row 3 is ownB. Dropped before row 0 it makes the visible order ownB, optionalMedium,
    // ownA, byopDrill, and these fill stored places 0, 1, 3 and 4 again while foreign keeps place
    // 2.
    const auto data = dragOf(*list, 3);
    EXPECT_TRUE(drop(*list, data.get(), 0));
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves.first().visible, visible);
    EXPECT_EQ(moves.first().from, QList<int>{3});
    EXPECT_EQ(moves.first().to, 0);
    EXPECT_EQ(keysOf(config.priorityItems()),
              (QStringList{ownB, QStringLiteral("optionalMedium"), foreign, ownA,
                           QStringLiteral("byopDrill")}));
    EXPECT_FALSE(list->listModel().hasPendingDrag());

    EXPECT_FALSE(drop(*list, data.get(), 0));
    // The model is asked directly as well, since it must refuse used data by itself and not lean
    // on the view's check.
    EXPECT_FALSE(list->listModel().dropMimeData(data.get(), Qt::MoveAction, 0, 0, {}));
    EXPECT_EQ(moves.size(), 1) << "a finished drag's data drops nowhere again";
}

TEST_F(PriorityDragTest, DropsFromElsewhereAreRefusedAndAnAbortedDragChangesNothing)
{
    auto list = makeList();
    auto other = makeList();
    const QStringList before = keysOf(config.priorityItems());

    // Both lists show the same rows from the same config, so the list can't refuse this by its
    // content, only by the drag it came from.
    const auto fromOther = dragOf(*other, 0);
    EXPECT_FALSE(drop(*list, fromOther.get(), 3));

    QMimeData text;
    text.setText(QStringLiteral("optionalMedium"));
    EXPECT_FALSE(drop(*list, &text, 0));

    // This has the right type and a valid key, and a real drag of the list is started meanwhile,
    // yet it isn't the data that drag handed out. Neither the type nor the content may be enough
    // for a drop.
    QMimeData forged;
    forged.setData(SessionPriorityListModel::mimeType, QByteArray("optionalMedium"));
    const auto started = dragOf(*list, 1);
    EXPECT_FALSE(drop(*list, &forged, 0));
    EXPECT_FALSE(list->listModel().dropMimeData(&forged, Qt::MoveAction, 0, 0, {}));

    const auto aborted = dragOf(*list, 2);
    list->listModel().endDrag();
    EXPECT_FALSE(drop(*list, aborted.get(), 0));
    EXPECT_FALSE(list->listModel().dropMimeData(aborted.get(), Qt::MoveAction, 0, 0, {}));

    EXPECT_TRUE(moves.isEmpty());
    EXPECT_EQ(keysOf(config.priorityItems()), before);
    EXPECT_FALSE(list->listModel().hasPendingDrag());
}

TEST_F(PriorityDragTest, SharedModeReordersTheHomeList)
{
    // No handlers are set here: the move travels through the view's own wiring to the stored home
    // order. The list shows just ownA and ownB, stored at places 1 and 4, so swapping them leaves
    // optionalMedium, foreign and byopDrill where they are.
    OtherClubPriorityView view(context(), club);
    view.resize(560, 400);
    view.show();
    QCoreApplication::processEvents();
    SessionPriorityListView *list = view.list();
    ASSERT_EQ(list->visibleKeys(), (QStringList{ownA, ownB}));

    const auto data = dragOf(*list, 1);
    drop(*list, data.get(), 0);
    EXPECT_EQ(keysOf(config.priorityItems()),
              (QStringList{QStringLiteral("optionalMedium"), ownB, foreign,
                           QStringLiteral("byopDrill"), ownA}));
}
