/*
 * Drives the real Logs settings page through its menus, buttons, keys and find text, and checks
 * what it shows, what the log store holds and what reaches the clipboard. Entries go into
 * logStore, show() builds a view model over that store and a page over the model, and find text
 * reaches the page through appState. Since the page is null until show() has run, the helpers that
 * read it must come after. A change made from a test is normally followed by settle(), so that
 * queued updates are done before the next check. The parameterised suites at the end repeat the
 * layout checks at several text sizes.
 */
#include "Platform/EventStore/EventStore.h"
#include "Platform/EventStore/FileEventStoreAccess.h"
#include "Services/EventStore/CalendarSyncService.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "Ui/PageFit.h"
#include "Ui/Screenshot.h"
#include "ViewModels/Logs/LogsSettingsViewModel.h"
#include "ViewModels/Shell/ShellFixture.h"
#include "Views/Settings/Logs/LogDetailView.h"
#include "Views/Settings/Logs/LogEntryListModel.h"
#include "Views/Settings/Logs/LogsSettingsView.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QTreeView>

namespace {

// Nine lines that between them exercise the output parser: counts that become pills, added, booked
// and changed sessions, one warning and one error. The HTML tag must survive as literal text and
// the double tildes must vanish from the shown output, so keep both when editing this. The
// rendering test relies on it giving 3 pills and 2 issues.
const QString syncOutput = QStringLiteral("[DUPR] ✅ Updated — Singles: 3.912, Doubles: 4.105\n"
                                          "[Calendar] Done. 2 added, up to date\n"
                                          "[Calendar] Removed 1 cancelled session\n"
                                          "[Reminders] Done. 3 added, 1 removed, 2 skipped\n"
                                          "+ Open Play <b>Advanced</b> (Tue 6 PM)\n"
                                          "✓ Booked Drill Clinic\n"
                                          "✗ Time: ~~5:00 PM~~ → 6:00 PM\n"
                                          "⚠️ [Reminders] Reminder list is read-only\n"
                                          "❌ fetchSchedule HTTP 500: server error");

// The Logs page over the real syncs on the file store of a temporary home.
class LogsPageTest : public ShellFixture
{
protected:
    // The body runs after the members are built, so access already exists here.
    LogsPageTest()
    {
        access.request(EntityType::event);
        access.request(EntityType::reminder);
        // A fixed time keeps entry ages, and the day each entry falls on, the same in every run.
        clock.set(QDateTime(QDate(2025, 1, 15), QTime(19, 0), Qt::UTC));
    }

    // Stores a finished entry and returns it, so that a test can refer to its id and output later.
    // The age is in minutes before the fixed clock: the default 60 gives 18:00 for a clock at
    // 19:00. Entries added with the same age still have an order, the later one coming first.
    LogEntry add(LogCategory category, const QString &summary, const QString &output = {},
                 std::optional<LogUndoPayload> payload = std::nullopt, qint64 minutesAgo = 60)
    {
        const LogEntry entry = LogEntry::make(clock.now().addSecs(-60 * minutesAgo), category,
                                              summary, output, true, payload);
        logStore.add(entry);
        return entry;
    }

    // Builds an undo payload that names events by made-up ids: deletions(2) gives gone-0 and
    // gone-1. No such events are put in the store, so the tests depend on the number of ids, which
    // menu labels repeat as "2 calendar events".
    static LogUndoPayload deletions(int count)
    {
        LogUndoPayload payload;
        for (int index = 0; index < count; ++index)
            payload.calendarItemIdsToDelete.append(QStringLiteral("gone-%1").arg(index));
        return payload;
    }

    // The model is made first because the page takes it in its constructor. Settings that must be
    // in place when the page is built, such as the font size offset, have to be written before
    // this call.
    LogsSettingsView &show()
    {
        model = std::make_shared<LogsSettingsViewModel>(logStore, calendars, reminders, clock);
        page = std::make_unique<LogsSettingsView>(model, appState, config, clock, defaults);
        page->resize(760, 520);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        settle();
        return *page;
    }

    // Handles the events already pending and returns; it does not wait for timers that are still
    // to fire.
    static void settle() { QCoreApplication::processEvents(); }

    // Flattens the row's context menu to its texts, with a dash for a separator, so one list
    // comparison checks items, order and grouping. When disabled is given, the texts of greyed
    // items are appended to it; it is not cleared first. The menu is built anew on each call and
    // so reflects the present state.
    QStringList menuTexts(const QUuid &id, QStringList *disabled = nullptr)
    {
        QStringList texts;
        const std::unique_ptr<QMenu> menu = page->contextMenu(id);
        for (QAction *action : menu->actions()) {
            texts.append(action->isSeparator() ? QStringLiteral("—") : action->text());
            if (disabled && !action->isSeparator() && !action->isEnabled())
                disabled->append(action->text());
        }
        return texts;
    }

    // Picks the item by its exact text, counts included, so "Undo Last Delete (1)" does not match
    // once two deletes can be undone. A missing item is recorded as a failure, but the test goes
    // on.
    void trigger(const QUuid &id, const QString &text)
    {
        const std::unique_ptr<QMenu> menu = page->contextMenu(id);
        for (QAction *action : menu->actions()) {
            if (action->text() == text) {
                action->trigger();
                // Pending events are handled while the menu and its action are still alive, and
                // the loop is left right after.
                settle();
                return;
            }
        }
        ADD_FAILURE() << "no item " << text.toStdString();
    }

    // Index 0 is the empty log and 1 is a find text without matches. The lookup takes the first
    // stacked widget found under the page, so a second one in the page could change what this
    // reads.
    int stateIndex() const { return page->findChild<QStackedWidget *>()->currentIndex(); }

    // Members are built in this order, and the later ones hold the earlier: root feeds access,
    // both feed store, and store feeds the two services. Reordering them would hand out objects
    // that are not built yet.
    QString root = home.filePath(QStringLiteral("Calendars"));
    FileEventStoreAccess access{defaults, root};
    EventStore store{root, access};
    CalendarSyncService calendars{store, defaults, clock};
    ReminderSyncService reminders{store, clock};
    std::shared_ptr<LogsSettingsViewModel> model;
    // Declared last so that it is destroyed first, while the model, services and store are still
    // there.
    std::unique_ptr<LogsSettingsView> page;
};

TEST_F(LogsPageTest, EmptyLogShowsTheEmptyStateAlsoWithAFindText)
{
    show();
    EXPECT_EQ(stateIndex(), 0);
    // The comparison holds for an empty string as well as a null one.
    EXPECT_EQ(page->headerCount(), QString());
    EXPECT_FALSE(page->findChild<QToolButton *>(QStringLiteral("clearButton"))->isVisible());
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("detailPlaceholder"))->isVisible());
    Screenshot::capture(*page, {760, 520}, QStringLiteral("logs-empty"));

    appState.setSettingsFindQuery(QStringLiteral("book"));
    settle();
    // An empty log stays in the empty state even while a find text is set; the "no match" state is
    // for a log that has entries.
    EXPECT_EQ(page->headerCount(), QStringLiteral("0 of 0"));
    EXPECT_EQ(stateIndex(), 0);
}

// The row's visible text drops the outcome after the dash, so the accessible text has to carry the
// full summary or a screen reader would not learn that the run failed.
TEST_F(LogsPageTest, RowsShowTheRunAndTellAssistiveToolsTheOutcome)
{
    const LogEntry failed = add(LogCategory::sync, QStringLiteral("Sync Now — Failed"));
    show();
    const QAbstractItemModel &entries = *page->list().model();
    const QModelIndex row = qobject_cast<const LogEntryListModel *>(&entries)->indexOf(failed.id);
    EXPECT_EQ(entries.data(row, Qt::DisplayRole).toString(), QStringLiteral("Sync Now"));
    EXPECT_EQ(entries.data(row, Qt::AccessibleTextRole).toString(),
              QStringLiteral("Sync Now — Failed"));
}

TEST_F(LogsPageTest, RowMenusFollowTheEntry)
{
    const LogEntry plain = add(LogCategory::booking, QStringLiteral("Book Now — Booked"));
    const LogEntry undoable =
        add(LogCategory::sync, QStringLiteral("Sync Now — Complete"), {}, deletions(2));
    LogEntry running =
        LogEntry::make(clock.now(), LogCategory::sync, QStringLiteral("Sync Now — Running…"),
                       QStringLiteral("⏳ Starting…"), true);
    // The flag is set on the local entry before it is stored.
    running.isRunning = true;
    logStore.add(running);
    show();

    EXPECT_EQ(menuTexts(plain.id),
              (QStringList{QStringLiteral("Delete"), QStringLiteral("—"),
                           QStringLiteral("Copy to Clipboard"), QStringLiteral("Share…")}));
    // The payload adds a Revert item in a group of its own; the plain entry above has none.
    EXPECT_EQ(menuTexts(undoable.id),
              (QStringList{QStringLiteral("Delete"), QStringLiteral("—"),
                           QStringLiteral("Copy to Clipboard"), QStringLiteral("Share…"),
                           QStringLiteral("—"), QStringLiteral("Revert — 2 calendar events")}));
    // A running entry keeps its Delete item, but greyed, and its other items stay enabled.
    QStringList disabled;
    menuTexts(running.id, &disabled);
    EXPECT_EQ(disabled, QStringList{QStringLiteral("Delete")});

    trigger(undoable.id, QStringLiteral("Delete"));
    // The undo item belongs to the page and not to the deleted row, so it turns up in the menu of
    // another entry.
    EXPECT_EQ(menuTexts(plain.id).last(), QStringLiteral("Undo Last Delete (1)"));

    model->setSelectMode(true);
    model->setCheckedIDs({plain.id, running.id});
    settle();
    // In select mode the menu acts on the ticked entries. The count is 2 although one of them is
    // still running and could not be deleted from its own menu.
    EXPECT_EQ(menuTexts(plain.id),
              (QStringList{QStringLiteral("Delete 2 Selected"), QStringLiteral("—"),
                           QStringLiteral("Copy 2 Selected"), QStringLiteral("Share 2 Selected…"),
                           QStringLiteral("—"), QStringLiteral("Undo Last Delete (1)")}));
}

TEST_F(LogsPageTest, DeletingMovesTheSelectionAndUndoLastDeleteBringsItBack)
{
    const LogEntry older = add(LogCategory::sync, QStringLiteral("Sync Now — Complete"));
    const LogEntry newer = add(LogCategory::sync, QStringLiteral("Launch Sync Now — Complete"));
    show();
    // Both entries have the same age; the one added last is selected without the test choosing it.
    EXPECT_EQ(model->selectedID(), newer.id);

    trigger(newer.id, QStringLiteral("Delete"));
    EXPECT_EQ(model->selectedID(), older.id);
    // The deleted entry is restored through the menu of the remaining one, which brings the store
    // back to 2 entries.
    trigger(older.id, QStringLiteral("Undo Last Delete (1)"));
    EXPECT_EQ(logStore.entries().size(), 2);

    // The key press goes to the list, so the row to delete has to be its current index first.
    page->list().setFocus();
    page->list().setCurrentIndex(
        qobject_cast<LogEntryListModel *>(page->list().model())->indexOf(older.id));
    QTest::keyClick(&page->list(), Qt::Key_Backspace);
    settle();
    EXPECT_EQ(logStore.entries().size(), 1);

    page->findChild<QToolButton *>(QStringLiteral("clearButton"))->click();
    settle();
    EXPECT_TRUE(logStore.entries().isEmpty());
    EXPECT_EQ(stateIndex(), 0);
}

TEST_F(LogsPageTest, CopyAndShareUseTheShareTextOfOneOrTheTickedEntries)
{
    const LogEntry older = add(LogCategory::sync, QStringLiteral("Sync Now — Complete"),
                               QStringLiteral("[Calendar] Done. 1 added"));
    const LogEntry newer =
        add(LogCategory::booking, QStringLiteral("Book Now — Booked"), QStringLiteral("✓ Booked"));
    show();

    trigger(older.id, QStringLiteral("Copy to Clipboard"));
    // The expected text comes from the same function as the share text, so this checks that the
    // right entry is copied and not how the text is worded.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), LogsSettingsViewModel::entryShareText(older));

    model->setSelectMode(true);
    model->setCheckedIDs({older.id, newer.id});
    settle();
    trigger(older.id, QStringLiteral("Share 2 Selected…"));
    // Sharing puts the text on the clipboard and shows a notice. The newer entry comes first
    // although the older one stands first in the ids passed and the menu was opened on it.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              LogsSettingsViewModel::entryShareText(newer) + QStringLiteral("\n\n---\n\n") +
                  LogsSettingsViewModel::entryShareText(older));
    EXPECT_FALSE(page->shareNotice().isEmpty());

    model->setSelectMode(false);
    model->setSelectedID(newer.id);
    settle();
    page->findChild<QToolButton *>(QStringLiteral("copyButton"))->click();
    // The detail's copy button takes the bare output, unlike the menu, which copies the share
    // text.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), newer.output);
}

TEST_F(LogsPageTest, FindCountsFiltersAndStepsThroughEntries)
{
    const LogEntry first = add(LogCategory::sync, QStringLiteral("Sync Now — Complete"),
                               QStringLiteral("booked nothing"), {}, 120);
    add(LogCategory::settings, QStringLiteral("Settings Changed"), {}, {}, 90);
    const LogEntry third = add(LogCategory::booking, QStringLiteral("Book Now — Booked"));
    show();

    // Matching ignores case and covers both summary and output: "BOOK" is found in "booked
    // nothing" of the first entry and "Book Now" of the third, but not in the settings entry,
    // hence 2 of 3.
    appState.setSettingsFindQuery(QStringLiteral("BOOK"));
    settle();
    EXPECT_EQ(page->headerCount(), QStringLiteral("2 of 3"));
    // The matches are published newest first, as upper-case ids without braces. Find steps through
    // them as strings, so this form has to stay the same on both sides.
    const QStringList ordered = *appState.settingsFindOrderedMatches;
    EXPECT_EQ(ordered, (QStringList{third.id.toString(QUuid::WithoutBraces).toUpper(),
                                    first.id.toString(QUuid::WithoutBraces).toUpper()}));

    // Starting from the third entry, the first match, one step forward reaches the 120-minute-old
    // one.
    appState.setSettingsFindCurrentId(ordered.first());
    appState.stepFind(1);
    settle();
    EXPECT_EQ(model->selectedID(), first.id);
    // Text that is not an id leaves the selection where it was.
    appState.setSettingsFindCurrentId(QStringLiteral("not-an-id"));
    EXPECT_EQ(model->selectedID(), first.id);

    // The spaces around the text are kept in the message, which quotes it exactly as entered.
    appState.setSettingsFindQuery(QStringLiteral("  nowhere "));
    settle();
    EXPECT_EQ(stateIndex(), 1);
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("noMatch"))->text(),
              QStringLiteral("No logs contain “  nowhere ”."));

    // The page withdraws its matches when it is destroyed. There is no settle() in between, so
    // this has to happen during destruction.
    page.reset();
    EXPECT_FALSE(appState.settingsFindOrderedMatches);
}

TEST_F(LogsPageTest, TheUndoButtonRevertsAndTheBatchLeavesSelectMode)
{
    const LogEntry a =
        add(LogCategory::sync, QStringLiteral("Sync Now — Complete"), {}, deletions(1), 120);
    const LogEntry b =
        add(LogCategory::sync, QStringLiteral("Sync Now — Complete"), {}, deletions(2), 90);
    const LogEntry c =
        add(LogCategory::booking, QStringLiteral("Book Now — Booked"), {}, deletions(1));
    show();
    model->setSelectedID(a.id);
    settle();
    auto *undo = page->findChild<QToolButton *>(QStringLiteral("undoButton"));
    ASSERT_TRUE(undo);
    // A single deletion gives the singular "event".
    EXPECT_EQ(undo->toolTip(), QStringLiteral("Revert — 1 calendar event"));
    undo->click();
    settle();
    // A revert is logged as an entry of its own, which then stands first in the store.
    EXPECT_EQ(logStore.entries().first().summary, QStringLiteral("Reverted: Sync Now — Complete"));
    // The button is removed from the page and not just hidden, so the undo pointer must not be
    // used from here on. The note takes its place.
    EXPECT_FALSE(page->findChild<QToolButton *>(QStringLiteral("undoButton")));
    EXPECT_TRUE(page->findChild<QLabel *>(QStringLiteral("revertNote")));

    model->setSelectMode(true);
    model->setCheckedIDs({a.id, b.id, c.id});
    settle();
    // Three entries are ticked, but the first was reverted above and no longer counts, which
    // leaves 2.
    EXPECT_TRUE(menuTexts(b.id).contains(QStringLiteral("Revert 2 Selected")));
    trigger(b.id, QStringLiteral("Revert 2 Selected"));
    // A batch writes one entry for the whole group instead of one for each member.
    EXPECT_EQ(logStore.entries().first().summary, QStringLiteral("Reverted: 2 log entries"));
    EXPECT_FALSE(model->isSelectMode());
    EXPECT_TRUE(model->checkedIDs().isEmpty());
}

// A long output is complete for finding and copying, but only the lines in sight are laid out.
TEST_F(LogsPageTest, ALongOutputIsLaidOutOnlyWhereItIsSeen)
{
    // The courts run from 0 to 639, so the find text "court 639" matches the very last line, far
    // from the part shown at first.
    QStringList lines;
    for (int index = 0; index < 640; ++index)
        lines << QStringLiteral("[Calendar] + Open Play 3.0-3.5 at Court %1").arg(index);
    const LogEntry entry = add(LogCategory::sync, QStringLiteral("Sync Now — Complete"),
                               lines.join(QLatin1Char('\n')));
    show();
    model->setSelectedID(entry.id);
    appState.setSettingsFindQuery(QStringLiteral("court 639"));
    settle();

    const auto *output = page->findChild<QPlainTextEdit *>(QStringLiteral("outputText"));
    ASSERT_TRUE(output);
    EXPECT_EQ(output->toPlainText(), entry.output);
    EXPECT_EQ(output->accessibleName(), QStringLiteral("Output"));
    EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("activityList"))->accessibleName(),
              QStringLiteral("Activity"));
    // A text block has no layout lines until it has been laid out, so counting blocks with lines
    // tells how much work was done. The lower bound catches a count that finds nothing at all; the
    // upper one leaves room for a tall view but is far below 640.
    int laidOut = 0;
    for (QTextBlock block = output->document()->begin(); block.isValid(); block = block.next())
        laidOut += block.layout()->lineCount() > 0 ? 1 : 0;
    EXPECT_GT(laidOut, 0);
    EXPECT_LT(laidOut, 100);
    page->findChild<QToolButton *>(QStringLiteral("copyButton"))->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), entry.output);
}

// Errors come before warnings, each in its order, in one text that lays out only what is seen.
TEST_F(LogsPageTest, ManyIssueLinesAreListedInOrderAndLaidOutOnlyWhereSeen)
{
    QStringList lines;
    for (int index = 0; index < 300; ++index)
        lines << QStringLiteral("⚠️ Reminder list %1 is read-only").arg(index);
    // The error goes in the middle, at index 150, which makes 301 lines and lets the test see it
    // move to the front.
    lines.insert(150, QStringLiteral("❌ Calendar write failed"));
    const LogEntry entry = add(LogCategory::sync, QStringLiteral("Sync Now — Complete (warnings)"),
                               lines.join(QLatin1Char('\n')));
    show();
    model->setSelectedID(entry.id);
    settle();

    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("issueCount"))->text(),
              QStringLiteral("301 issues"));
    const auto *issues = page->findChild<QPlainTextEdit *>(QStringLiteral("issueLines"));
    ASSERT_TRUE(issues);
    QStringList expected = lines;
    // Moving index 150 to 0 puts the error first and leaves the warnings 0 to 299 in their order.
    expected.move(150, 0);
    EXPECT_EQ(issues->toPlainText(), expected.join(QLatin1Char('\n')));
    int laidOut = 0;
    for (QTextBlock block = issues->document()->begin(); block.isValid(); block = block.next())
        laidOut += block.layout()->lineCount() > 0 ? 1 : 0;
    EXPECT_LT(laidOut, 100);
}

// Checks the page in four states and captures a picture of each, with the select-mode menu as a
// separate one.
TEST_F(LogsPageTest, RendersTheListDetailSelectModeAndARunningEntry)
{
    // Thirty hours before 19:00 on the 15th is 13:00 on the 14th, and the 26 hours below give
    // 17:00 that day. The sync entry, 5 minutes old, falls on the 15th, so the list spans two
    // days.
    add(LogCategory::settings, QStringLiteral("Settings Changed: Title Format"),
        QStringLiteral("Separator: ~~bar~~ → comma"), {}, 60 * 30);
    add(LogCategory::booking, QStringLiteral("Book Now — Booked"), QStringLiteral("✓ Booked"), {},
        60 * 26);
    const LogEntry sync = add(LogCategory::sync, QStringLiteral("Sync Now — Complete (warnings)"),
                              syncOutput, deletions(2), 5);
    show();
    model->setSelectedID(sync.id);
    appState.setSettingsFindQuery(QStringLiteral("open"));
    settle();
    EXPECT_EQ(LogDetailView::pills(LogsSettingsViewModel::parseSummary(sync.output)).size(), 3);
    // The issues are the warning and the error line; the changed session marked with ✗ is not one.
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("issueCount"))->text(),
              QStringLiteral("2 issues"));
    const QString shown =
        page->findChild<QPlainTextEdit *>(QStringLiteral("outputText"))->toPlainText();
    // The tag is shown as typed, so output is not read as rich text, while the strike-through
    // tildes are taken out.
    EXPECT_TRUE(shown.contains(QStringLiteral("<b>Advanced</b>")));
    EXPECT_FALSE(shown.contains(QStringLiteral("~~")));
    Screenshot::capture(*page, {760, 520}, QStringLiteral("logs-detail"));

    appState.setSettingsFindQuery({});
    model->setSelectMode(true);
    model->setCheckedIDs({sync.id});
    settle();
    Screenshot::capture(*page, {760, 520}, QStringLiteral("logs-selectmode"));
    const std::unique_ptr<QMenu> menu = page->contextMenu(sync.id);
    // The menu has not been laid out on screen, so its size hint supplies the picture's size.
    Screenshot::capture(*menu, menu->sizeHint(), QStringLiteral("logs-selectmenu"));
    menu->hide();

    model->setSelectMode(false);
    LogEntry running =
        LogEntry::make(clock.now(), LogCategory::sync, QStringLiteral("Sync Now — Running…"),
                       QStringLiteral("[DUPR] ✅ Updated\n⏳ Updating Calendar…"), true);
    running.isRunning = true;
    logStore.add(running);
    settle();
    // A new running entry does not take the selection away from the one being read. The spinner is
    // expected already at this point, before the running entry is selected.
    EXPECT_EQ(model->selectedID(), sync.id);
    EXPECT_TRUE(page->findChild<QWidget *>(QStringLiteral("runningSpinner")));
    model->setSelectedID(running.id);
    settle();
    Screenshot::capture(*page, {760, 520}, QStringLiteral("logs-running"));
}

// Shown whole: as wide and as tall as its text needs, and inside the pane that holds it.
void expectWhole(const QLabel *label, const QWidget &pane)
{
    ASSERT_TRUE(label);
    const std::string name = label->objectName().toStdString();
    // For a wrapped label the minimum width is governed by the text that cannot be broken, so a
    // narrower label would cut it off.
    EXPECT_LE(label->minimumSizeHint().width(), label->width()) << name;
    // A wrapped label's height depends on the width it was given, so its plain size hint, worked
    // out for another width, would be the wrong measure.
    const int needed =
        label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
    EXPECT_GE(label->height(), needed) << name;
    // The label's corner is mapped into the pane's coordinates, which requires the label to be a
    // descendant of the pane.
    const QRect shown(label->mapTo(&pane, QPoint(0, 0)), label->size());
    EXPECT_TRUE(pane.rect().contains(shown)) << name;
}

class LogsHeaderTest : public LogsPageTest, public ::testing::WithParamInterface<int>
{};

TEST_P(LogsHeaderTest, TheHeaderShowsTheSummaryClubsAndRevertNoteWhole)
{
    const int offset = GetParam();
    // Written before show(), so that the page is built with this text size.
    defaults.setInteger(QStringLiteral("appFontSizeOffset"), offset);
    const LogEntry undo = add(LogCategory::sync, QStringLiteral("Reverted: Sync Now — Complete"),
                              {}, std::nullopt, 10);
    // Made by hand instead of through add(), because the club labels and the link to the reverting
    // entry must be set before it is stored. The long summary and four other clubs are there to
    // force wrapping.
    LogEntry entry = LogEntry::make(
        clock.now().addSecs(-3600), LogCategory::sync,
        QStringLiteral("Sync Now — Complete with warnings for the home club and four other "
                       "clubs, two sessions moved and one reminder list read-only"),
        syncOutput, true, std::nullopt);
    entry.homeClubLabel = QStringLiteral("Elmstead Racquet Club");
    entry.otherClubLabels = QStringList{
        QStringLiteral("Northgate Paddle Centre"), QStringLiteral("Riverside Courts"),
        QStringLiteral("Harbour View Pickleball"), QStringLiteral("Old Mill Sports Hall")};
    // Points to the stored "Reverted" entry, and the revert note is expected in the header as a
    // result.
    entry.revertedByEntryId = undo.id;
    logStore.add(entry);
    show();
    model->setSelectedID(entry.id);
    settle();
    Screenshot::capture(*page, {760, 520}, QStringLiteral("logs-header-offset%1").arg(offset));

    const auto *pane = page->findChild<QWidget *>(QStringLiteral("logDetail"));
    ASSERT_TRUE(pane);
    const auto *summary = pane->findChild<QLabel *>(QStringLiteral("detailSummary"));
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->text(), entry.summary);
    expectWhole(summary, *pane);
    expectWhole(pane->findChild<QLabel *>(QStringLiteral("otherClubs")), *pane);
    expectWhole(pane->findChild<QLabel *>(QStringLiteral("revertNote")), *pane);
    const auto *badge = pane->findChild<QLabel *>(QStringLiteral("categoryCapsule"));
    ASSERT_TRUE(badge);
    // The badge must keep exactly its natural height and not stretch beside a summary of several
    // lines.
    EXPECT_EQ(badge->height(), badge->sizeHint().height());
    PageFit::expectTextFollows(*pane, offset);
}

// Runs the test once for each offset that PageFit lists, named by offset so that a failure shows
// its text size.
INSTANTIATE_TEST_SUITE_P(TextSizes, LogsHeaderTest, ::testing::ValuesIn(PageFit::offsets()),
                         PageFit::offsetName);

class LogsPageSizeTest : public LogsPageTest, public ::testing::WithParamInterface<int>
{};

// Does not call show(): PageFit::check builds the page through the function passed to it. The page
// member stays null, so helpers that read it cannot be used here.
TEST_P(LogsPageSizeTest, FitsTheWindowAtTheTextSize)
{
    add(LogCategory::booking, QStringLiteral("Book Now — Booked"), QStringLiteral("✓ Booked"), {},
        60 * 26);
    add(LogCategory::sync, QStringLiteral("Sync Now — Complete (warnings)"), syncOutput,
        deletions(2), 5);
    model = std::make_shared<LogsSettingsViewModel>(logStore, calendars, reminders, clock);
    PageFit::check(
        {appState, config, defaults}, SettingsTab::logs,
        [this](AppStore &state, BotConfigStore &settings) {
            // The page uses the state and settings handed in by the check, while the model, clock
            // and defaults are the fixture's own. The model is kept in a member and so outlives
            // the call.
            return new LogsSettingsView(model, state, settings, clock, defaults);
        },
        GetParam(), QStringLiteral("logs-window"));
}

// Parameters belong to one suite, so this class needs its own instantiation even though the values
// equal those above.
INSTANTIATE_TEST_SUITE_P(TextSizes, LogsPageSizeTest, ::testing::ValuesIn(PageFit::offsets()),
                         PageFit::offsetName);

} // namespace
