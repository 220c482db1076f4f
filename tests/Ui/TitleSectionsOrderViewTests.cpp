/*
 * Drives the strip of title-section chips with synthetic mouse and drag events. drag() presses and
 * moves on a chip, the strip then calls execDrag, and the test's script runs there, sending enter
 * and drop events to chips while the drag counts as running. The script's return value takes the
 * place of the action the platform would report. Changes announced through sectionsChanged pile up
 * in written, which lets a test tell a reported change from a silent one. Wrapping, visibility
 * toggles and setSections are checked on the same fixture without a drag.
 */
#include "SessionClassifier/TitleSection.h"
#include "Ui/Animations.h"
#include "ViewModels/Settings/TitleSectionOrder.h"
#include "ViewModels/Shell/ShellFixture.h"
#include "Views/Settings/Components/SectionChipView.h"
#include "Views/Settings/Components/TitleSectionsOrderView.h"

#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QSet>
#include <QTest>

#include <functional>

namespace {

using Script = std::function<Qt::DropAction(QDrag &)>;

// Runs a scripted drag in place of the platform's drag loop.
class ScriptedStrip : public TitleSectionsOrderView
{
public:
    using TitleSectionsOrderView::TitleSectionsOrderView;
    // Must be set before a drag starts, because calling an empty std::function throws; drag() does
    // this first.
    Script script;

protected:
    // Runs to its end inside the strip's own drag handling, so the strip still has its dragging
    // state while the script looks at it.
    Qt::DropAction execDrag(QDrag &drag) override { return script(drag); }
};

// Name & rating, then five movable sections; the court is hidden.
QList<TitleSectionConfig> startList()
{
    // The tests rely on the enum order nameRating, date, time, court, location, waitlist, which
    // puts court at index 3.
    QList<TitleSectionConfig> sections;
    for (const TitleSection section : allCases<TitleSection>())
        sections.append({section, section != TitleSection::court});
    return sections;
}

// Reduces a list to its ids, so a comparison covers the order and ignores visibility.
QStringList order(const QList<TitleSectionConfig> &sections)
{
    QStringList ids;
    for (const TitleSectionConfig &config : sections)
        ids.append(TitleSectionOrder::id(config));
    return ids;
}

// Delivers one event straight to the target, aimed at its centre, and returns whether the target
// accepted it. A type other than DragEnter is sent as a plain QDropEvent of that type.
bool sendDrag(QWidget &target, QEvent::Type type, const QMimeData *carried)
{
    const QPointF centre = QRectF(target.rect()).center();
    std::unique_ptr<QDropEvent> event;
    if (type == QEvent::DragEnter)
        event = std::make_unique<QDragEnterEvent>(centre.toPoint(), Qt::MoveAction, carried,
                                                  Qt::LeftButton, Qt::NoModifier);
    else
        event = std::make_unique<QDropEvent>(centre, Qt::MoveAction, carried, Qt::LeftButton,
                                             Qt::NoModifier, type);
    // Starts from refused, so a true result can come only from the target's handling.
    event->setAccepted(false);
    QApplication::sendEvent(&target, event.get());
    return event->isAccepted();
}

// A chip without an opacity effect counts as fully opaque, so it makes no difference whether the
// strip removes the effect after a drag or sets it back to 1.
qreal opacity(const SectionChipView &chip)
{
    const auto *effect = qobject_cast<const QGraphicsOpacityEffect *>(chip.graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

class TitleSectionsTest : public ShellFixture
{
protected:
    TitleSectionsTest()
    {
        QObject::connect(
            &strip, &TitleSectionsOrderView::sectionsChanged,
            [this](const QList<TitleSectionConfig> &sections) { written.append(sections); });
        // Wide enough for the chips to share one row, which the position checks and the
        // narrow-strip comparison depend on.
        strip.resize(700, 60);
        strip.show();
        // Chip positions are read and clicked right after this, so the window has to be shown and
        // laid out first.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&strip));
    }
    // Presses on a chip and moves the pointer far enough to start its drag.
    void drag(const QString &id, Script script)
    {
        strip.script = std::move(script);
        SectionChipView *chip = strip.chip(id);
        // Pressing on the name keeps the press off the visibility toggle, which would take it as a
        // click.
        const QPointF start = QRectF(chip->nameLabel()->geometry()).center();
        QMouseEvent press(QEvent::MouseButtonPress, start, chip->mapToGlobal(start), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(chip, &press);
        // Two pixels past Qt's threshold: with a drag distance of 10 the pointer moves 12, which
        // counts as a drag and not as a shaky click.
        const QPointF moved = start + QPointF(QApplication::startDragDistance() + 2, 0);
        // A move event has no button of its own; the held left button is passed in the buttons
        // state instead.
        QMouseEvent move(QEvent::MouseMove, moved, chip->mapToGlobal(moved), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(chip, &move);
        QCoreApplication::processEvents();
    }

    ScriptedStrip strip{startList(), defaults};
    // One entry per sectionsChanged signal, oldest first, each holding the full list that was
    // sent.
    QList<QList<TitleSectionConfig>> written;
};

// One scripted drag: dragged is picked up, the entered chips are visited in order, and dropped
// says whether it ends in a drop on the last of them. An empty expected list means that the order
// stays as it was and nothing is reported.
struct MoveCase
{
    const char *name;
    QString dragged;
    QStringList entered;
    bool dropped;
    QStringList expected;
};

// In the sweep case date first passes time, giving time, date, court, and then passes court,
// giving time, court, date. It ends without a drop and the new order still stands, because
// entering a chip is what moves the section.
const MoveCase moveCases[] = {
    {"FirstMovableOntoLast",
     QStringLiteral("date"),
     {QStringLiteral("waitlist")},
     true,
     {QStringLiteral("nameRating"), QStringLiteral("time"), QStringLiteral("court"),
      QStringLiteral("location"), QStringLiteral("waitlist"), QStringLiteral("date")}},
    {"LastOntoFirstMovable",
     QStringLiteral("waitlist"),
     {QStringLiteral("date")},
     true,
     {QStringLiteral("nameRating"), QStringLiteral("waitlist"), QStringLiteral("date"),
      QStringLiteral("time"), QStringLiteral("court"), QStringLiteral("location")}},
    {"SweepMovesOncePerChipEntered",
     QStringLiteral("date"),
     {QStringLiteral("time"), QStringLiteral("court")},
     false,
     {QStringLiteral("nameRating"), QStringLiteral("time"), QStringLiteral("court"),
      QStringLiteral("date"), QStringLiteral("location"), QStringLiteral("waitlist")}},
    {"HiddenSectionMovesLikeAny",
     QStringLiteral("court"),
     {QStringLiteral("date")},
     true,
     {QStringLiteral("nameRating"), QStringLiteral("court"), QStringLiteral("date"),
      QStringLiteral("time"), QStringLiteral("location"), QStringLiteral("waitlist")}},
    {"LockedChipMovesNothing",
     QStringLiteral("nameRating"),
     {QStringLiteral("date"), QStringLiteral("waitlist")},
     true,
     {}},
    {"NothingMovesOntoTheLockedChip",
     QStringLiteral("time"),
     {QStringLiteral("nameRating")},
     false,
     {}},
    {"OverItselfNothingMoves", QStringLiteral("court"), {QStringLiteral("court")}, true, {}},
};

// The order is new at once; the chips that changed places slide there over 0.15 s.
TEST_F(TitleSectionsTest, MovedChipsSlideToTheirNewPlaces)
{
    // Taken before the drag, since these two places are what the swapped chips are measured
    // against.
    const QPoint dateBefore = strip.chip(QStringLiteral("date"))->pos();
    const QPoint timeBefore = strip.chip(QStringLiteral("time"))->pos();
    drag(QStringLiteral("date"), [&](QDrag &running) {
        EXPECT_TRUE(
            sendDrag(*strip.chip(QStringLiteral("time")), QEvent::DragEnter, running.mimeData()));
        return Qt::IgnoreAction;
    });
    // Index 0 is the locked name chip, so the swapped pair sits at 1 and 2.
    ASSERT_EQ(order(strip.sections()).mid(1, 2),
              (QStringList{QStringLiteral("time"), QStringLiteral("date")}));
    // The animation is looked up as a child of the chip while the slide is still under way.
    const auto *slide = strip.chip(QStringLiteral("time"))->findChild<QPropertyAnimation *>();
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->duration(), 150);
    EXPECT_EQ(slide->easingCurve().type(), QEasingCurve::InOutQuad);
    EXPECT_EQ(slide->endValue().toPoint(), dateBefore);
    // location lies after the swapped pair, so its place is unchanged and it gets no animation.
    EXPECT_EQ(strip.chip(QStringLiteral("location"))->findChild<QPropertyAnimation *>(), nullptr);

    // Chips are still on their way until the animations end, so final positions can be compared
    // only after this.
    finishAnimations(strip);
    EXPECT_EQ(strip.chip(QStringLiteral("time"))->pos(), dateBefore);
    EXPECT_GT(strip.chip(QStringLiteral("date"))->x(), strip.chip(QStringLiteral("time"))->x());
    // The chips may differ in width, so right edges are compared. With date 60 wide at 100, a gap
    // of 8 and time 80 wide at 168, the pair ends at 248; swapped, date starts at 188 and ends at
    // 248 again.
    EXPECT_EQ(strip.chip(QStringLiteral("date"))->x() + strip.chip(QStringLiteral("date"))->width(),
              timeBefore.x() + strip.chip(QStringLiteral("time"))->width());
}

TEST_F(TitleSectionsTest, ANarrowStripWrapsItsChipsOntoMoreRows)
{
    const int oneRow = strip.heightForWidth(700);
    // The height for the new width is set as well, since a bare resize would not apply
    // heightForWidth to a top-level widget.
    strip.resize(260, strip.heightForWidth(260));
    QCoreApplication::processEvents();
    EXPECT_GT(strip.height(), oneRow);
    QSet<int> rows;
    for (const SectionChipView *chip : strip.chips()) {
        // QRect::right() is x + width - 1, so the last column inside the strip is width() - 1;
        // bottom() works the same way.
        EXPECT_LE(chip->geometry().right(), strip.width() - 1) << chip->id().toStdString();
        EXPECT_LE(chip->geometry().bottom(), strip.height() - 1) << chip->id().toStdString();
        // Chips in one row share a y, so the number of distinct values is the number of rows.
        rows.insert(chip->y());
    }
    EXPECT_GT(rows.size(), 1);
    // Strip order still reads left to right, row by row.
    const QList<SectionChipView *> chips = strip.chips();
    for (qsizetype index = 1; index < chips.size(); ++index) {
        const QPoint before = chips.at(index - 1)->pos();
        const QPoint after = chips.at(index)->pos();
        // A chip is either on a lower row than the one before it, or on the same row and further
        // right.
        EXPECT_TRUE(after.y() > before.y() || (after.y() == before.y() && after.x() > before.x()));
    }
}

class TitleSectionMoveTest : public TitleSectionsTest,
                             public ::testing::WithParamInterface<MoveCase>
{};

TEST_P(TitleSectionMoveTest, EnteringChipsMovesTheDraggedSection)
{
    const MoveCase &move = GetParam();
    const QStringList expected = move.expected.isEmpty() ? order(startList()) : move.expected;
    // Set inside the script and checked after it, so the test also fails if the drag never
    // started.
    bool dimmedWhileDragging = false;
    drag(move.dragged, [&](QDrag &running) {
        dimmedWhileDragging =
            strip.draggingId() == move.dragged &&
            opacity(*strip.chip(move.dragged)) == TitleSectionsOrderView::draggedOpacity;
        // Entering is accepted even in the cases where nothing moves, such as a locked chip being
        // dragged or entered; refusal is kept for foreign data.
        for (const QString &target : move.entered)
            EXPECT_TRUE(sendDrag(*strip.chip(target), QEvent::DragEnter, running.mimeData()));
        if (move.dropped) {
            EXPECT_TRUE(
                sendDrag(*strip.chip(move.entered.last()), QEvent::Drop, running.mimeData()));
        }
        return move.dropped ? Qt::MoveAction : Qt::IgnoreAction;
    });
    EXPECT_TRUE(dimmedWhileDragging);
    EXPECT_EQ(order(strip.sections()), expected);
    // A change must be reported exactly when the order changed, so the cases with an empty
    // expected list must leave written empty.
    EXPECT_EQ(written.isEmpty(), move.expected.isEmpty());
    QStringList shown;
    for (const SectionChipView *chip : strip.chips()) {
        shown.append(chip->id());
        // The dragged chip has to lose its dimming once the drag ends, with or without a drop.
        EXPECT_EQ(opacity(*chip), 1.0) << chip->id().toStdString();
    }
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(strip.draggingId());
    // Moving a section must not touch its visibility, not even when court itself is dragged.
    EXPECT_FALSE(strip.chip(QStringLiteral("court"))->config().visible);
}

INSTANTIATE_TEST_SUITE_P(Moves, TitleSectionMoveTest, ::testing::ValuesIn(moveCases),
                         [](const auto &testInfo) { return std::string(testInfo.param.name); });

TEST_F(TitleSectionsTest, OnlyTheStripsOwnDragIsTakenAsADrop)
{
    QMimeData plainText;
    plainText.setText(QStringLiteral("date"));
    EXPECT_FALSE(sendDrag(*strip.chip(QStringLiteral("waitlist")), QEvent::DragEnter, &plainText));

    // Here a real drag of date is running, so the refusals come from the data and not from the
    // lack of a drag. The forged data has the right type and names a real section, but its random
    // id does not belong to this drag.
    drag(QStringLiteral("date"), [&](QDrag &) {
        QMimeData forged;
        forged.setData(TitleSectionsOrderView::mimeType(),
                       QUuid::createUuid().toByteArray() + " date");
        EXPECT_FALSE(sendDrag(*strip.chip(QStringLiteral("waitlist")), QEvent::DragEnter, &forged));
        EXPECT_FALSE(
            sendDrag(*strip.chip(QStringLiteral("waitlist")), QEvent::DragEnter, &plainText));
        return Qt::IgnoreAction;
    });
    EXPECT_EQ(order(strip.sections()), order(startList()));
    EXPECT_TRUE(written.isEmpty());
}

TEST_F(TitleSectionsTest, VisibilityTogglesExceptOnTheLockedChip)
{
    SectionChipView *locked = strip.chip(QStringLiteral("nameRating"));
    SectionChipView *court = strip.chip(QStringLiteral("court"));
    EXPECT_FALSE(locked->visibilityToggle()->isEnabled());
    EXPECT_EQ(court->nameLabel()->foregroundRole(), QPalette::PlaceholderText);
    EXPECT_EQ(court->toolTip(), tooltip(TitleSection::court));

    // Key and mouse are both tried on the disabled toggle; the count of two writes further down
    // shows that neither reported a change.
    QTest::keyClick(locked->visibilityToggle(), Qt::Key_Return);
    QTest::mouseClick(locked->visibilityToggle(), Qt::LeftButton);
    EXPECT_TRUE(strip.sections().first().visible);

    QTest::mouseClick(court->visibilityToggle(), Qt::LeftButton);
    EXPECT_TRUE(court->config().visible);
    EXPECT_EQ(court->nameLabel()->foregroundRole(), QPalette::WindowText);
    QTest::keyClick(court->visibilityToggle(), Qt::Key_Return);
    EXPECT_FALSE(court->config().visible);
    ASSERT_EQ(written.size(), 2);
    // Index 3 is court: the first report has it shown, and the second, after toggling back, equals
    // the starting list.
    EXPECT_TRUE(written.first().at(3).visible);
    EXPECT_EQ(written.last(), startList());
}

TEST_F(TitleSectionsTest, ChangesFromOutsideRearrangeTheChipsQuietly)
{
    QList<TitleSectionConfig> reversed = startList();
    // The locked first section stays in place and the rest turn round, so date goes from second to
    // last.
    std::reverse(reversed.begin() + 1, reversed.end());
    SectionChipView *before = strip.chip(QStringLiteral("date"));
    strip.setSections(reversed);
    // The same pointer shows that the chip was moved and not rebuilt.
    EXPECT_EQ(strip.chip(QStringLiteral("date")), before);
    EXPECT_EQ(strip.chips().last(), before);
    // Lists set from outside are not reported back, which keeps a caller that writes on
    // sectionsChanged from answering its own update.
    EXPECT_TRUE(written.isEmpty());
    strip.setSections(reversed.mid(0, 3));
    EXPECT_EQ(strip.chips().size(), 3);
}

} // namespace
