/*
 * Lists the known clubs as rows of symbol, check box and label, and turns ticks into a new
 * selection. ClubChoices decides what a row may do; this code asks it again before each change and
 * each redraw, so no row state is stored. A tick passes through setTicked, which checks it,
 * updates m_selection, redraws and emits selectionChanged. The setters change the same members
 * from outside and redraw without emitting. Order is kept apart in m_displayOrder, so a redraw
 * alone never moves a row.
 */
#include "Views/Settings/General/ClubChecklistView.h"

#include "Models/Club.h"
#include "ViewModels/General/ClubChoices.h"
#include "Views/AppFont.h"
#include "Views/Settings/Components/TabAccessible.h"
#include "Views/SymbolIcons.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr int symbolSize = 14;

} // namespace

ClubChecklistView::ClubChecklistView(QSet<int> selection, std::optional<int> homeClubId,
                                     std::optional<QList<int>> availableClubIds, int limit,
                                     UserDefaults &defaults, QWidget *parent)
    : QScrollArea(parent)
    , m_selection(std::move(selection))
    , m_homeClubId(homeClubId)
    , m_availableClubIds(std::move(availableClubIds))
    , m_limit(limit)
    , m_list(new QWidget(this))
{
    setFixedSize(listWidth, listHeight);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *layout = new QVBoxLayout(m_list);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(2);
    // Rows are created here once; later changes move and restyle them. The order and the first
    // redraw below both walk m_rows, so they have to come after this loop.
    for (const Club &club : Club::known())
        addRow(club, defaults);
    layout->addStretch(1);
    setWidget(m_list);
    recomputeOrder();
    refreshRows();
}

QList<int> ClubChecklistView::sortedIds(const QSet<int> &selected)
{
    return ClubChoices::sortedIds(selected);
}

// The result points into m_rows and stays good as long as that list is not changed, which happens
// only while the constructor runs. An id without a row gives null.
const ClubChecklistView::Row *ClubChecklistView::row(int clubId) const
{
    for (const Row &candidate : m_rows) {
        if (candidate.clubId == clubId)
            return &candidate;
    }
    return nullptr;
}

void ClubChecklistView::addRow(const Club &club, UserDefaults &defaults)
{
    const int clubId = club.id;
    Row row;
    row.clubId = clubId;
    row.widget = new QWidget(m_list);
    // The three parts belong to the row's widget, so placeRows can move a whole club by moving
    // that one widget.
    auto *layout = new QHBoxLayout(row.widget);
    layout->setContentsMargins(0, 0, 0, 0);
    row.symbol = new QLabel(row.widget);
    row.box = new QCheckBox(row.widget);
    row.label = new QLabel(club.shortLabel(), row.widget);
    row.label->setTextFormat(Qt::PlainText);
    AppFont::apply(*row.label, TextStyle::body, std::nullopt, AppFont::Design::standard, defaults);
    row.label->installEventFilter(this);
    row.box->setAccessibleName(club.shortLabel());
    layout->addWidget(row.symbol, 0, Qt::AlignVCenter);
    layout->addWidget(row.box, 0, Qt::AlignVCenter);
    layout->addWidget(row.label, 1, Qt::AlignVCenter);
    // A screen reader's toggle changes the box without a click: it counts as the member's.
    connect(row.box, &QCheckBox::toggled, this,
            [this, clubId](bool checked) { setTicked(clubId, checked); });
    // The key goes through activate, which works out the direction from the row's state, while the
    // toggled handler above is told the direction by the box.
    TabAccessible::install(*row.box, [this, clubId] { activate(clubId); });
    m_rows.append(row);
}

void ClubChecklistView::setSelection(const QSet<int> &selection)
{
    // An equal set stops here, so handing back the set that was just emitted causes no redraw. A
    // different one redraws but leaves the order alone.
    if (selection == m_selection)
        return;
    m_selection = selection;
    refreshRows();
}

void ClubChecklistView::setHomeClubId(std::optional<int> homeClubId)
{
    if (homeClubId == m_homeClubId)
        return;
    m_homeClubId = homeClubId;
    recomputeOrder();
    refreshRows();
}

void ClubChecklistView::setAvailableClubIds(const std::optional<QList<int>> &availableClubIds)
{
    if (availableClubIds == m_availableClubIds)
        return;
    m_availableClubIds = availableClubIds;
    refreshRows();
}

// Unticking is tried first, so a selected club that could not be ticked again can still be taken
// out. If neither is allowed, the click does nothing.
void ClubChecklistView::activate(int clubId)
{
    const ClubChoices::RowState state =
        ClubChoices::rowState(clubId, m_selection, m_homeClubId, m_availableClubIds, m_limit);
    if (state.canUntick())
        setTicked(clubId, false);
    else if (state.canTick())
        setTicked(clubId, true);
}

void ClubChecklistView::setTicked(int clubId, bool ticked)
{
    const ClubChoices::RowState state =
        ClubChoices::rowState(clubId, m_selection, m_homeClubId, m_availableClubIds, m_limit);
    // By the time a toggle arrives here, the box has already changed. A refused tick therefore
    // needs the redraw: it sets the box back from m_selection, with signals blocked, and nothing
    // is emitted.
    if (ticked ? !state.canTick() : !state.canUntick()) {
        refreshRows();
        return;
    }
    if (ticked)
        m_selection.insert(clubId);
    else
        m_selection.remove(clubId);
    // Only a tick sorts again. After an untick the row stays under the pointer, so a second click
    // hits the same club.
    if (ticked)
        recomputeOrder();
    refreshRows();
    Q_EMIT selectionChanged(m_selection);
}

void ClubChecklistView::recomputeOrder()
{
    m_displayOrder = sortedIds(m_selection);
    placeRows();
}

void ClubChecklistView::placeRows()
{
    auto *layout = qobject_cast<QVBoxLayout *>(m_list->layout());
    // All rows leave the layout first, while the stretch stays. Inserting from index 0 upwards
    // then keeps the stretch last, below the rows.
    for (const Row &row : std::as_const(m_rows))
        layout->removeWidget(row.widget);
    int index = 0;
    // An id without a row uses up no index: for ids 4, 9, 2 with no row for 9, club 4 goes to
    // index 0 and club 2 to index 1.
    for (const int clubId : std::as_const(m_displayOrder)) {
        if (const Row *found = row(clubId))
            layout->insertWidget(index++, found->widget);
    }
}

void ClubChecklistView::refreshRows()
{
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    const QPixmap house = SymbolIcons::pixmap(QStringLiteral("house.fill"), symbolSize, secondary);
    const QPixmap lock = SymbolIcons::pixmap(QStringLiteral("lock.fill"), symbolSize, secondary);
    for (const Row &row : std::as_const(m_rows)) {
        const ClubChoices::RowState state = ClubChoices::rowState(
            row.clubId, m_selection, m_homeClubId, m_availableClubIds, m_limit);
        const bool showsSymbol = state.home || state.locked;
        // Home wins over locked when both hold. If neither does, the old picture and tooltip stay
        // on the label, which is hidden below.
        if (state.home) {
            row.symbol->setPixmap(house);
            row.symbol->setToolTip(QStringLiteral("Your current Home Club"));
        } else if (state.locked) {
            row.symbol->setPixmap(lock);
            row.symbol->setToolTip(QStringLiteral("Not available on your Velocour membership"));
        }
        row.symbol->setVisible(showsSymbol);
        // A club that is selected though it may not be ticked keeps a box, so it can be taken out.
        row.box->setVisible(!showsSymbol || state.selected);
        {
            // This line mirrors m_selection. Unblocked, the change would run setTicked and come
            // back here as if the member had clicked.
            const QSignalBlocker quiet(row.box);
            row.box->setChecked(state.selected);
        }
        // A selected club keeps an enabled box even when no more may be ticked; otherwise the
        // member could not make room for another.
        row.box->setEnabled(state.selected || state.canTick());
        row.box->setToolTip(state.atLimit ? ClubChoices::limitTooltip(m_limit) : QString());
        // Both colours are set on every redraw, so a label greyed at the limit gets its normal
        // colour back once the limit no longer applies.
        QPalette labelPalette = row.label->palette();
        labelPalette.setColor(QPalette::WindowText, showsSymbol || state.atLimit
                                                        ? secondary
                                                        : palette().color(QPalette::WindowText));
        row.label->setPalette(labelPalette);
    }
}

bool ClubChecklistView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // The filter is installed on the labels, so the watched label tells which club was
        // clicked. The check boxes handle their own clicks.
        for (const Row &row : std::as_const(m_rows)) {
            if (row.label == watched) {
                activate(row.clubId);
                return true;
            }
        }
    }
    return QScrollArea::eventFilter(watched, event);
}
