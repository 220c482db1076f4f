/*
 * Builds a column of row buttons for either side that has candidates, then keeps their looks in
 * step with the model. A click goes to the model, and the model's changed signal leads to refresh,
 * which sets the look of both columns from the model's state; the view itself stores no selection.
 * Rows are made once and matched to candidates by index, so the candidate lists must keep their
 * length and order for the view's lifetime.
 */
#include "Views/BookingFlow/ConflictPickerView.h"

#include "Models/SessionShortName.h"
#include "ViewModels/BookingFlow/ConflictPickerViewModel.h"
#include "Views/BookingFlow/PickerStyle.h"
#include "Views/BookingFlow/SessionRowButton.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ConflictPickerView::ConflictPickerView(ConflictPickerViewModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(12, 8, 12, 8);
    root->setSpacing(0);
    if (!m_model.prevCandidates().isEmpty())
        root->addLayout(column(Column::previous), 1);
    // The divider needs a column on both sides; with one side empty the other takes the whole
    // width.
    if (!m_model.prevCandidates().isEmpty() && !m_model.nextCandidates().isEmpty()) {
        auto *divider = new QFrame(this);
        divider->setFrameShape(QFrame::VLine);
        divider->setFrameShadow(QFrame::Plain);
        divider->setForegroundRole(QPalette::Mid);
        root->addSpacing(8);
        root->addWidget(divider);
        root->addSpacing(8);
    }
    if (!m_model.nextCandidates().isEmpty())
        root->addLayout(column(Column::next), 1);
    // Connected after the columns exist. The direct call then gives the rows their first look, as
    // column leaves them blank.
    connect(&m_model, &ConflictPickerViewModel::changed, this, &ConflictPickerView::refresh);
    refresh();
}

// The layout is returned without a parent and gets its owner when the constructor adds it to root,
// while the header and rows are children of the view itself.
QVBoxLayout *ConflictPickerView::column(Column side)
{
    auto *layout = new QVBoxLayout;
    layout->setSpacing(6);
    auto *header =
        new QLabel(side == Column::previous ? QStringLiteral("⬅️ Previous (book now)")
                                            : QStringLiteral("➡️ Next (upcoming)"),
                   this);
    header->setFont(PickerStyle::font(PickerStyle::Text::subheadline, QFont::DemiBold));
    header->setContentsMargins(0, 0, 0, 2);
    layout->addWidget(header);
    QList<SessionRowButton *> &rows = side == Column::previous ? m_prevRows : m_nextRows;
    for (const ConflictCandidate &candidate : candidates(side)) {
        auto *row = new SessionRowButton(8, QMargins(), this);
        // The click handler keeps the id by value because candidate ends with the loop pass, and
        // it asks for the column's size at click time.
        const QString id = candidate.id();
        connect(row, &SessionRowButton::clicked, this, [this, side, id] {
            // A column of one has nothing to choose between.
            if (candidates(side).size() < 2)
                return;
            if (side == Column::previous)
                m_model.selectPrev(id);
            else
                m_model.selectNext(id);
        });
        rows.append(row);
        layout->addWidget(row);
    }
    layout->addStretch(1);
    return layout;
}

void ConflictPickerView::refresh()
{
    refreshColumn(Column::previous);
    refreshColumn(Column::next);
}

void ConflictPickerView::refreshColumn(Column side)
{
    const QList<ConflictCandidate> &list = candidates(side);
    const QList<SessionRowButton *> &rows = side == Column::previous ? m_prevRows : m_nextRows;
    const std::optional<QString> &selected =
        side == Column::previous ? m_model.selectedPrevId() : m_model.selectedNextId();
    const QSet<QString> &grayed =
        side == Column::previous ? m_model.grayedPrevIds() : m_model.grayedNextIds();
    const QPalette &colors = palette();
    for (qsizetype index = 0; index < list.size(); ++index) {
        const ConflictCandidate &candidate = list.at(index);
        const bool isGrayed = grayed.contains(candidate.id());
        // With no pick the optional is empty and equals no id, so the column shows no filled mark.
        const bool isPicked = selected == candidate.id();
        SessionRowButton::Look look;
        if (list.size() >= 2) {
            look.mark = isPicked ? QStringLiteral("◉") : QStringLiteral("○");
            // Graying wins over picking: a row that is both keeps the filled mark, but in faded
            // gray. It also still takes clicks, since just its look changes.
            look.markColor = isGrayed   ? PickerStyle::withOpacity(Qt::gray, 0.3)
                             : isPicked ? PickerStyle::accent(colors)
                                        : QColor(Qt::gray);
        }
        // Ranks count from 0, so rank 0 reads "#1".
        look.badge = QStringLiteral("#%1").arg(candidate.priorityRank + 1);
        look.badgeColor =
            isGrayed ? PickerStyle::withOpacity(Qt::gray, 0.5) : PickerStyle::accent(colors);
        look.title = SessionShortName::of(candidate.session.name);
        look.titleColor = isGrayed ? PickerStyle::secondary(colors) : PickerStyle::primary(colors);
        look.timeRange = candidate.session.displayTimeRange();
        look.timeColor =
            isGrayed ? PickerStyle::quaternary(colors) : PickerStyle::secondary(colors);
        look.detail = ConflictPickerViewModel::waitlistLabel(candidate.session);
        look.detailColor = look.timeColor;
        if (isGrayed)
            look.note = QStringLiteral("conflicts");
        look.noteColor = PickerStyle::orange();
        rows.at(index)->setLook(look);
    }
}

const QList<ConflictCandidate> &ConflictPickerView::candidates(Column side) const
{
    return side == Column::previous ? m_model.prevCandidates() : m_model.nextCandidates();
}
