/*
 * Builds the Logs page, a fixed-width activity list beside a detail pane, both fed by one shared
 * view model. Clicks, menu commands, keys and find changes write to that model or its log store.
 * Their signals come back through scheduleRefresh() or entriesChanged(), and refresh() rebuilds
 * the rows, header buttons and detail pane from the model's state. Find queries arrive from
 * AppStore, and applyFind() hands the matching ids back to it in display order. Reverts run as
 * tasks whose failures go to the debug log.
 */
#include "Views/Settings/Logs/LogsSettingsView.h"

#include "Models/TextFind.h"
#include "Platform/DebugLogService.h"
#include "Platform/KeepingAlive.h"
#include "Platform/SystemClock.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/CalendarSyncService.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "Stores/LogStore.h"
#include "ViewModels/TextSize.h"
#include "Views/AppFont.h"
#include "Views/Settings/Components/BusyIndicator.h"
#include "Views/Settings/Components/TabAccessible.h"
#include "Views/Settings/Logs/LogDetailView.h"
#include "Views/Settings/Logs/LogEntryDelegate.h"
#include "Views/Settings/Logs/LogEntryListModel.h"
#include "Views/Settings/Logs/LogsPalette.h"
#include "Views/SymbolIconEngine.h"
#include "Views/SymbolIcons.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

constexpr int clockTickMs = 30'000;
constexpr int shareNoticeMs = 4'000;

// Ids shared with the find state are upper case without braces, so an id starting with {3f25
// becomes one starting with 3F25. currentFindChanged() reads this form back with
// QUuid::fromString, which accepts either case and needs no braces.
QString findId(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QFrame *divider(Qt::Orientation orientation)
{
    auto *line = new QFrame;
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The plain text format keeps Qt from reading markup in the string. The colour goes into
// WindowText, the role a QLabel draws its text with.
QLabel *secondaryLabel(const QString &text, const QFont &font, const QPalette &palette)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette tinted = label->palette();
    tinted.setColor(QPalette::WindowText, LogsPalette::secondaryText(palette));
    label->setPalette(tinted);
    return label;
}

// The button shows only an icon, so the tip doubles as the name a screen reader speaks.
// StrongFocus lets both Tab and a click give it the focus.
QToolButton *iconButton(const QString &symbol, const QString &tip, const QString &name)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setIcon(SymbolIconEngine::icon(symbol));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// An entry without a running flag counts as not running.
bool isRunning(const LogEntry &entry)
{
    return entry.isRunning.value_or(false);
}

} // namespace

LogsSettingsView::LogsSettingsView(std::shared_ptr<LogsSettingsViewModel> model, AppStore &appState,
                                   BotConfigStore &botConfig, const Clock &clock,
                                   UserDefaults &defaults, QWidget *parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_appState(&appState)
    , m_botConfig(&botConfig)
    , m_clock(clock)
    , m_defaults(defaults)
    , m_tasks([](const QString &what, const QString &error) {
        // The first argument is the description passed to m_tasks.start(), so a failed single
        // revert is logged as "Undo of an activity entry failed: " followed by the error.
        DebugLogService::shared().log(DebugLogService::Level::error, QStringLiteral("app"),
                                      what + QStringLiteral(" failed: ") + error);
    })
    , m_entries(new LogEntryListModel(this))
    , m_delegate(new LogEntryDelegate(*m_model, *m_entries, appState, clock, defaults, this))
    , m_list(new QTreeView)
    , m_states(new QStackedWidget)
    , m_noMatch(new QLabel)
    , m_count(new QLabel)
    , m_shareNotice(new QLabel)
    , m_done(new QToolButton)
    , m_select(iconButton(QStringLiteral("checkmark.circle"),
                          QStringLiteral("Select multiple logs"), QStringLiteral("selectButton")))
    , m_clear(iconButton(QStringLiteral("trash"), QStringLiteral("Clear all logs"),
                         QStringLiteral("clearButton")))
    , m_detail(new LogDetailView(
          *m_model, defaults, [this](QUuid id) { startRevert(id); }, this))
    , m_clockTick(new QTimer(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildListColumn());
    row->addWidget(divider(Qt::Vertical));
    row->addWidget(m_detail, 1);

    connect(m_model.get(), &LogsSettingsViewModel::changed, this,
            &LogsSettingsView::scheduleRefresh);
    connect(&m_model->logStore(), &LogStore::entriesChanged, this,
            &LogsSettingsView::entriesChanged);
    connect(&appState, &AppStore::settingsFindQueryChanged, this,
            [this] { applyFind(m_appState->settingsFindQuery()); });
    connect(&appState, &AppStore::settingsFindCurrentIdChanged, this,
            &LogsSettingsView::currentFindChanged);
    connect(&defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == QStringLiteral("appFontSizeOffset"))
            scheduleRefresh();
    });
    // Repaints the rows every 30 seconds, because their relative times go stale without any change
    // in the model. The rows are not rebuilt for this.
    connect(m_clockTick, &QTimer::timeout, m_list->viewport(), qOverload<>(&QWidget::update));
    m_clockTick->start(clockTickMs);

    // The baseline that entriesChanged() compares later counts with.
    m_entryCount = m_model->logStore().entries().size();
    const auto &entries = m_model->logStore().entries();
    // The page opens on the store's first entry, or with nothing selected when the store is empty.
    m_model->setSelectedID(entries.isEmpty() ? std::nullopt
                                             : std::optional<QUuid>(entries.first().id));
    // A query may have been set before this page existed, and no signal would report it now, so it
    // is applied by hand. refresh() then fills the page at once instead of waiting for the event
    // loop.
    applyFind(appState.settingsFindQuery());
    refresh();
}

LogsSettingsView::~LogsSettingsView()
{
    // Withdraws the match order this page published, so the find state keeps no ids for a page
    // that is gone.
    if (m_appState)
        m_appState->settingsFindOrderedMatches.reset();
}

QWidget *LogsSettingsView::buildListColumn()
{
    auto *column = new QWidget;
    column->setFixedWidth(listWidth);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(buildHeader());
    stack->addWidget(divider(Qt::Horizontal));

    m_list->setObjectName(QStringLiteral("activityList"));
    m_list->setAccessibleName(QStringLiteral("Activity"));
    m_list->setModel(m_entries);
    m_list->setItemDelegate(m_delegate);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setIndentation(0);
    // The view holds no selection of its own; selectedID and checkedIDs in the model do that. The
    // current index still exists, and the Delete key and refresh() work from it.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter() see the list's key presses before the list handles them.
    m_list->installEventFilter(this);
    connect(m_list, &QTreeView::clicked, this, &LogsSettingsView::rowClicked);
    connect(m_list, &QTreeView::customContextMenuRequested, this,
            &LogsSettingsView::showContextMenu);

    m_noMatch->setObjectName(QStringLiteral("noMatch"));
    // The message contains the user's query, and plain text shows it as typed, so a query such as
    // <b> is not taken as markup.
    m_noMatch->setTextFormat(Qt::PlainText);
    m_noMatch->setWordWrap(true);
    m_noMatch->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_noMatch->setContentsMargins(8, 8, 8, 8);
    m_noMatch->setFont(AppFont::font(TextStyle::caption, TextSize::storedOffset(m_defaults)));
    QPalette secondary = m_noMatch->palette();
    secondary.setColor(QPalette::WindowText, LogsPalette::secondaryText(palette()));
    m_noMatch->setPalette(secondary);

    // The order matters: refresh() picks these pages by number, 0 for an empty store, 1 for a
    // query without matches and 2 for the list.
    m_states->addWidget(buildEmptyState());
    m_states->addWidget(m_noMatch);
    m_states->addWidget(m_list);
    stack->addWidget(m_states, 1);

    m_shareNotice->setObjectName(QStringLiteral("shareNotice"));
    m_shareNotice->setTextFormat(Qt::PlainText);
    m_shareNotice->setWordWrap(true);
    m_shareNotice->setContentsMargins(12, 4, 12, 6);
    m_shareNotice->setPalette(secondary);
    m_shareNotice->hide();
    stack->addWidget(m_shareNotice);
    return column;
}

QWidget *LogsSettingsView::buildHeader()
{
    const qint64 offset = TextSize::storedOffset(m_defaults);
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 12, 8);
    auto *title = new QLabel(QStringLiteral("Activity"));
    title->setFont(AppFont::font(TextStyle::headline, offset));
    row->addWidget(title);
    m_count->setObjectName(QStringLiteral("headerCount"));
    m_count->setFont(AppFont::font(TextStyle::caption, offset));
    QPalette secondary = m_count->palette();
    secondary.setColor(QPalette::WindowText, LogsPalette::secondaryText(palette()));
    m_count->setPalette(secondary);
    row->addWidget(m_count);
    row->addStretch();

    m_done->setObjectName(QStringLiteral("doneButton"));
    m_done->setText(QStringLiteral("Done"));
    m_done->setAutoRaise(true);
    m_done->setFocusPolicy(Qt::StrongFocus);
    m_done->setFont(AppFont::font(TextStyle::caption, offset, QFont::DemiBold));
    QPalette accent = m_done->palette();
    accent.setColor(QPalette::ButtonText, palette().color(QPalette::Highlight));
    m_done->setPalette(accent);
    // Ticks are dropped both here and on entering select mode, so each round starts with none.
    connect(m_done, &QToolButton::clicked, this, [this] {
        m_model->setSelectMode(false);
        m_model->setCheckedIDs({});
    });
    connect(m_select, &QToolButton::clicked, this, [this] {
        m_model->setSelectMode(true);
        m_model->setCheckedIDs({});
    });
    connect(m_clear, &QToolButton::clicked, this, [this] {
        // The selection goes first, so the model does not point at an entry that clear() is about
        // to remove.
        m_model->setSelectedID(std::nullopt);
        m_model->logStore().clear();
    });
    TabAccessible::install(*m_done, [this] { m_done->click(); });
    TabAccessible::install(*m_select, [this] { m_select->click(); });
    TabAccessible::installNoReturn(*m_clear);
    row->addWidget(m_done);
    row->addWidget(m_select);
    row->addWidget(m_clear);
    return header;
}

QWidget *LogsSettingsView::buildEmptyState()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("emptyState"));
    auto *column = new QVBoxLayout(box);
    column->setSpacing(10);
    // This stretch and the one at the end centre the content vertically.
    column->addStretch();
    auto *symbol = new QLabel;
    symbol->setPixmap(SymbolIcons::pixmap(QStringLiteral("clock.arrow.circlepath"), 36,
                                          LogsPalette::secondaryText(palette())));
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol);
    const qint64 offset = TextSize::storedOffset(m_defaults);
    QLabel *title = secondaryLabel(QStringLiteral("No activity yet"),
                                   AppFont::font(TextStyle::body, offset), palette());
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    QLabel *hint = secondaryLabel(QStringLiteral("Logs appear here after a sync or booking runs."),
                                  AppFont::font(TextStyle::caption, offset), palette());
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    hint->setContentsMargins(20, 0, 20, 0);
    column->addWidget(hint);
    column->addStretch();
    return box;
}

// Folds a burst of changes into one rebuild on a later pass of the event loop: three changed
// signals from one handler lead to one refresh(). The delay also keeps the rows, and the entry
// pointers taken from them, valid until a handler such as rowClicked() has returned. The view is
// the timer's context, so nothing fires after it is destroyed.
void LogsSettingsView::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void LogsSettingsView::refresh()
{
    // Cleared first, so a change made during this rebuild can queue another one. When refresh() is
    // called directly, a timer queued earlier still fires and simply rebuilds from the model
    // again.
    m_refreshPending = false;
    const LogsSettingsViewModel &model = *m_model;
    const auto &entries = model.logStore().entries();
    const QList<LogEntry> visible = model.visibleEntries();
    const bool hasQuery = !TextFind::isBlank(model.findQuery());
    // The count, such as "3 of 40", sets the matches against the whole store and shows only while
    // there is a query.
    m_count->setVisible(hasQuery);
    m_count->setText(QString::number(visible.size()) + QStringLiteral(" of ") +
                     QString::number(entries.size()));
    // With entries present, either Done or the pair of Select and Clear is shown; with an empty
    // store, none of the three.
    m_done->setVisible(!entries.isEmpty() && model.isSelectMode());
    m_select->setVisible(!entries.isEmpty() && !model.isSelectMode());
    m_clear->setVisible(!entries.isEmpty() && !model.isSelectMode());
    m_noMatch->setText(QStringLiteral("No logs contain “") + model.findQuery() +
                       QStringLiteral("”."));
    if (entries.isEmpty())
        m_states->setCurrentIndex(0);
    else if (visible.isEmpty())
        m_states->setCurrentIndex(1);
    else
        m_states->setCurrentIndex(2);
    // setGroups() resets the model and with it the current index, so the current entry is
    // remembered by id and looked up again afterwards. A group row, or no current row, yields no
    // id. An entry that is no longer listed yields an invalid index, which leaves no row current.
    const QModelIndex current = m_list->currentIndex();
    const QVariant currentId = current.data(LogEntryListModel::EntryIdRole);
    m_entries->setGroups(model.groupedEntries());
    // A reset collapses the tree, and since items are not expandable by the user, the entries
    // would stay hidden without this.
    m_list->expandAll();
    if (!model.isSelectMode())
        showSpinners();
    if (currentId.isValid())
        m_list->setCurrentIndex(m_entries->indexOf(currentId.toUuid()));
    m_detail->refresh();
}

// Running rows get the shared spinner over their trailing mark; the model's reset dropped the
// earlier ones.
void LogsSettingsView::showSpinners()
{
    for (const LogsSettingsViewModel::DayGroup &group : m_entries->groups()) {
        for (const LogEntry &entry : group.entries) {
            if (!isRunning(entry))
                continue;
            auto *overlay = new QWidget;
            // The overlay lies over the row, so mouse events must pass through it for the row to
            // stay clickable.
            overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
            auto *row = new QHBoxLayout(overlay);
            row->setContentsMargins(0, 0, 4, 0);
            // Pushes the spinner to the right end of the row, 4 pixels from the edge.
            row->addStretch();
            auto *spinner = new BusyIndicator(overlay, LogEntryDelegate::markWidth);
            spinner->setObjectName(QStringLiteral("runningSpinner"));
            row->addWidget(spinner);
            // The view takes ownership of the overlay, so no pointer is kept here.
            m_list->setIndexWidget(m_entries->indexOf(entry.id), overlay);
        }
    }
}

// Acts only when the number of entries has changed; an update that leaves the count alone returns
// early. The find is applied again because an added or removed entry can change the matches and
// their order.
void LogsSettingsView::entriesChanged()
{
    const qsizetype count = m_model->logStore().entries().size();
    if (count == m_entryCount)
        return;
    m_entryCount = count;
    m_model->entryCountChanged();
    if (m_appState)
        applyFind(m_appState->settingsFindQuery());
}

// Filters the model, then gives AppStore the matching ids group by group, in the order the rows
// are shown. A blank query resets that list, which differs from a query without matches: the
// latter publishes an empty list.
void LogsSettingsView::applyFind(const QString &query)
{
    m_model->applyFind(query);
    if (!m_appState)
        return;
    if (TextFind::isBlank(query)) {
        m_appState->settingsFindOrderedMatches.reset();
        return;
    }
    QStringList ordered;
    for (const LogsSettingsViewModel::DayGroup &group : m_model->groupedEntries()) {
        for (const LogEntry &entry : group.entries)
            ordered.append(findId(entry.id));
    }
    m_appState->settingsFindOrderedMatches = ordered;
}

void LogsSettingsView::currentFindChanged()
{
    if (!m_appState || !m_appState->settingsFindCurrentId())
        return;
    // An id that does not parse becomes a null uuid and leaves the selection alone.
    const QUuid id = QUuid::fromString(*m_appState->settingsFindCurrentId());
    if (id.isNull())
        return;
    m_model->setSelectedID(id);
    // Runs at once and not through scheduleRefresh(): the rows may still be those of an earlier
    // query, and indexOf() could then miss the entry.
    refresh();
    const QModelIndex index = m_entries->indexOf(id);
    if (index.isValid()) {
        m_list->setCurrentIndex(index);
        m_list->scrollTo(index);
    }
}

void LogsSettingsView::rowClicked(const QModelIndex &index)
{
    const LogEntry *entry = m_entries->entryAt(index);
    // Group headings can be clicked too but have no entry.
    if (!entry)
        return;
    m_list->setCurrentIndex(index);
    if (m_model->isSelectMode()) {
        // Toggles one tick on a copy of the set, since remove() returns false when the id was not
        // there. With A and B ticked, a click on B leaves A, and a click on C gives A, B and C.
        QSet<QUuid> ticks = m_model->checkedIDs();
        if (!ticks.remove(entry->id))
            ticks.insert(entry->id);
        m_model->setCheckedIDs(ticks);
    } else {
        m_model->setSelectedID(entry->id);
    }
}

// Walks the store and not the set of ticks, so the result is in store order whatever order the
// ticks were made in. Ticked ids the store no longer holds drop out.
QList<LogEntry> LogsSettingsView::checkedEntries() const
{
    QList<LogEntry> ticked;
    for (const LogEntry &entry : m_model->logStore().entries()) {
        if (m_model->checkedIDs().contains(entry.id))
            ticked.append(entry);
    }
    return ticked;
}

QList<QUuid> LogsSettingsView::revertibleChecked() const
{
    QList<QUuid> ids;
    for (const LogEntry &entry : checkedEntries()) {
        if (m_model->isRevertible(entry))
            ids.append(entry.id);
    }
    return ids;
}

// Returns null when the store has no entry with this id; otherwise the caller owns the menu. In
// select mode with at least one tick, the commands act on the ticked entries and not on the row
// under the pointer. In other cases they act on the given entry alone.
std::unique_ptr<QMenu> LogsSettingsView::contextMenu(const QUuid &entryId)
{
    const auto &entries = m_model->logStore().entries();
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const LogEntry &entry) { return entry.id == entryId; });
    if (found == entries.end())
        return nullptr;
    // A copy, because the actions below run later, when the store may have changed and the
    // iterator may no longer be valid.
    const LogEntry entry = *found;
    auto menu = std::make_unique<QMenu>();
    const qsizetype deletedCount = m_model->logStore().recentlyDeleted().size();
    // Shared by both forms of the menu; it adds nothing while there is no recent deletion to
    // restore.
    const auto addUndoLastDelete = [&] {
        if (deletedCount >= 1) {
            menu->addAction(SymbolIconEngine::icon(QStringLiteral("arrow.uturn.backward")),
                            QStringLiteral("Undo Last Delete (") + QString::number(deletedCount) +
                                QLatin1Char(')'),
                            this, [this] { m_model->logStore().restoreRecentlyDeleted(); });
        }
    };
    if (m_model->isSelectMode() && !m_model->checkedIDs().isEmpty()) {
        const QString count = QString::number(m_model->checkedIDs().size());
        const qsizetype revertible = revertibleChecked().size();
        // The numbers in the labels are fixed when the menu is built, but the actions read the
        // ticks again when they are chosen.
        menu->addAction(SymbolIconEngine::icon(QStringLiteral("trash")),
                        QStringLiteral("Delete ") + count + QStringLiteral(" Selected"), this,
                        [this] { deleteChecked(); });
        menu->addSeparator();
        menu->addAction(SymbolIconEngine::icon(QStringLiteral("doc.on.doc")),
                        QStringLiteral("Copy ") + count + QStringLiteral(" Selected"), this,
                        [this] { copy(textOf(checkedEntries())); });
        menu->addAction(SymbolIconEngine::icon(QStringLiteral("square.and.arrow.up")),
                        QStringLiteral("Share ") + count + QStringLiteral(" Selected…"), this,
                        [this] { share(textOf(checkedEntries())); });
        // Added only when a revert or undo command follows, so the menu never ends in a separator.
        if (revertible >= 1 || deletedCount >= 1)
            menu->addSeparator();
        if (revertible >= 1) {
            menu->addAction(SymbolIconEngine::icon(QStringLiteral("arrow.uturn.backward")),
                            QStringLiteral("Revert ") + QString::number(revertible) +
                                QStringLiteral(" Selected"),
                            this, [this] { startBatchRevert(); });
        }
        addUndoLastDelete();
        return menu;
    }
    QAction *remove =
        menu->addAction(SymbolIconEngine::icon(QStringLiteral("trash")), QStringLiteral("Delete"),
                        this, [this, entryId] { deleteEntry(entryId); });
    // The Delete key applies the same rule to a running entry in eventFilter().
    remove->setEnabled(!isRunning(entry));
    menu->addSeparator();
    menu->addAction(SymbolIconEngine::icon(QStringLiteral("doc.on.doc")),
                    QStringLiteral("Copy to Clipboard"), this,
                    [this, entry] { copy(textOf({entry})); });
    menu->addAction(SymbolIconEngine::icon(QStringLiteral("square.and.arrow.up")),
                    QStringLiteral("Share…"), this, [this, entry] { share(textOf({entry})); });
    const bool revertible = m_model->isRevertible(entry);
    if (revertible || deletedCount >= 1)
        menu->addSeparator();
    if (revertible) {
        menu->addAction(SymbolIconEngine::icon(QStringLiteral("arrow.uturn.backward")),
                        LogsSettingsViewModel::revertLabel(entry), this,
                        [this, entryId] { startRevert(entryId); });
    }
    addUndoLastDelete();
    return menu;
}

void LogsSettingsView::showContextMenu(const QPoint &position)
{
    const LogEntry *entry = m_entries->entryAt(m_list->indexAt(position));
    // Empty space and group headings have no entry and so open no menu.
    if (!entry)
        return;
    std::unique_ptr<QMenu> menu = contextMenu(entry->id);
    // The position is relative to the viewport, hence the mapping. exec() runs its own event loop,
    // in which refresh() may replace the rows, so the entry pointer must not be used after this
    // call.
    if (menu)
        menu->exec(m_list->viewport()->mapToGlobal(position));
}

void LogsSettingsView::deleteEntry(const QUuid &id)
{
    // Deselects the entry before it is removed, so the model does not keep the id of a deleted
    // entry.
    if (m_model->selectedID() == id)
        m_model->setSelectedID(std::nullopt);
    m_model->logStore().deleteEntry(id);
}

void LogsSettingsView::deleteChecked()
{
    // The set is copied first, so the deletion works on the same ids even if the model's ticks
    // change on the way. As with a single entry, the selection is cleared before the store is
    // touched.
    const QSet<QUuid> ticked = m_model->checkedIDs();
    if (m_model->selectedID() && ticked.contains(*m_model->selectedID()))
        m_model->setSelectedID(std::nullopt);
    m_model->logStore().deleteMultiple(ticked);
    m_model->setCheckedIDs({});
}

QString LogsSettingsView::textOf(const QList<LogEntry> &entries) const
{
    QStringList texts;
    for (const LogEntry &entry : entries)
        texts.append(LogsSettingsViewModel::entryShareText(entry));
    // The separator stands only between entries, so a single entry yields just its own text.
    return texts.join(QStringLiteral("\n\n---\n\n"));
}

void LogsSettingsView::copy(const QString &text)
{
    QGuiApplication::clipboard()->clear();
    QGuiApplication::clipboard()->setText(text);
}

void LogsSettingsView::share(const QString &text)
{
    copy(text);
    m_shareNotice->setText(QStringLiteral("Copied to the clipboard, ready to paste where you "
                                          "want to share it."));
    m_shareNotice->show();
    // Hides the notice after 4 seconds. The label is the timer's context, so the call is dropped
    // if the label is destroyed earlier.
    QTimer::singleShot(shareNoticeMs, m_shareNotice, &QWidget::hide);
}

QString LogsSettingsView::headerCount() const
{
    // isVisibleTo() asks whether the label would show if this view were shown, so the answer is
    // right even while the page itself is hidden. A hidden count gives an empty string.
    return m_count->isVisibleTo(this) ? m_count->text() : QString();
}

QString LogsSettingsView::shareNotice() const
{
    return m_shareNotice->isVisibleTo(this) ? m_shareNotice->text() : QString();
}

// Starts the revert and returns without waiting for it. The shared pointer to the model is handed
// over along with the task, and the text names the job in the failure log.
void LogsSettingsView::startRevert(const QUuid &id)
{
    m_tasks.start(keepingAlive(m_model, m_model->performRevert(id, m_botConfig)),
                  QStringLiteral("Undo of an activity entry"));
}

void LogsSettingsView::startBatchRevert()
{
    // The ids are worked out when the command is chosen, so entries that are no longer ticked or
    // revertible by then are left out.
    m_tasks.start(
        keepingAlive(m_model, m_model->performBatchRevert(revertibleChecked(), m_botConfig)),
        QStringLiteral("Undo of activity entries"));
}

bool LogsSettingsView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) {
            // Without a current entry, for instance on a group heading, the key goes on to the
            // list as usual.
            if (const LogEntry *entry = m_entries->entryAt(m_list->currentIndex())) {
                if (!isRunning(*entry))
                    deleteEntry(entry->id);
                // The key counts as handled even for a running entry, which is left in place.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
