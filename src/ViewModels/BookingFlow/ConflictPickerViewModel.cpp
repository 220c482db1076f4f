/*
 * Keeps one optional pick per column and the ids that are grayed in each. Both picks start at the
 * top of their column; after that, the constructor and each accepted selection run updateGrayout,
 * which grays clashing sessions and moves a pick that became grayed. Only the select functions
 * emit changed, so the state reached in the constructor has to be read through the getters.
 */
#include "ViewModels/BookingFlow/ConflictPickerViewModel.h"

#include <algorithm>

namespace {

std::optional<QString> firstId(const QList<ConflictCandidate> &column)
{
    return column.isEmpty() ? std::nullopt : std::optional<QString>(column.first().id());
}

const ConflictCandidate *find(const QList<ConflictCandidate> &column, const QString &id)
{
    const auto found = std::find_if(column.cbegin(), column.cend(),
                                    [&](const ConflictCandidate &c) { return c.id() == id; });
    return found == column.cend() ? nullptr : &*found;
}

// Moves a pick that became grayed to the first free candidate, or to none.
void repair(std::optional<QString> &pick, const QList<ConflictCandidate> &column,
            const QSet<QString> &grayed)
{
    // An empty pick stays empty: a column that lost its pick because all its sessions were grayed
    // is not refilled when some become free again, until one is selected.
    if (!pick || !grayed.contains(*pick))
        return;
    const auto free = std::find_if(column.cbegin(), column.cend(), [&](const ConflictCandidate &c) {
        return !grayed.contains(c.id());
    });
    pick = free == column.cend() ? std::nullopt : std::optional<QString>(free->id());
}

} // namespace

// The first picks are read from the members, since the parameters have been moved from by then;
// this needs the candidate lists declared before the picks.
ConflictPickerViewModel::ConflictPickerViewModel(QList<ConflictCandidate> prevCandidates,
                                                 QList<ConflictCandidate> nextCandidates,
                                                 bool allowBackToBack, QObject *parent)
    : QObject(parent)
    , m_prevCandidates(std::move(prevCandidates))
    , m_nextCandidates(std::move(nextCandidates))
    , m_allowBackToBack(allowBackToBack)
    , m_selectedPrevId(firstId(m_prevCandidates))
    , m_selectedNextId(firstId(m_nextCandidates))
{
    updateGrayout();
}

void ConflictPickerViewModel::selectPrev(const QString &id)
{
    if (m_grayedPrevIds.contains(id))
        return;
    m_selectedPrevId = id;
    updateGrayout();
    Q_EMIT changed();
}

void ConflictPickerViewModel::selectNext(const QString &id)
{
    if (m_grayedNextIds.contains(id))
        return;
    m_selectedNextId = id;
    updateGrayout();
    Q_EMIT changed();
}

bool ConflictPickerViewModel::clashes(const Session &a, const Session &b) const
{
    // Strict comparisons let sessions touch, inclusive ones do not: 10:00–11:00 and 11:00–12:00
    // clash only when back-to-back is not allowed.
    if (m_allowBackToBack)
        return a.startTimestamp < b.endTimestamp && b.startTimestamp < a.endTimestamp;
    return a.startTimestamp <= b.endTimestamp && b.startTimestamp <= a.endTimestamp;
}

QSet<QString> ConflictPickerViewModel::clashingIds(const QList<ConflictCandidate> &column,
                                                   const std::optional<QString> &pickId,
                                                   const QList<ConflictCandidate> &pickColumn) const
{
    QSet<QString> ids;
    // Without a pick, or with an id that is not in the pick's column, nothing is grayed.
    const ConflictCandidate *pick = pickId ? find(pickColumn, *pickId) : nullptr;
    if (!pick)
        return ids;
    for (const ConflictCandidate &candidate : column) {
        if (clashes(candidate.session, pick->session))
            ids.insert(candidate.id());
    }
    return ids;
}

// The order makes the left pick lead. It grays the right column first, and a right pick caught by
// that moves to the first free session; only then does the settled right pick gray the left
// column. As clashes gives the same answer both ways round, a right pick that fits the left one
// does not gray it in return, so picking on the right leaves the left pick where it is.
void ConflictPickerViewModel::updateGrayout()
{
    m_grayedNextIds = clashingIds(m_nextCandidates, m_selectedPrevId, m_prevCandidates);
    repair(m_selectedNextId, m_nextCandidates, m_grayedNextIds);
    m_grayedPrevIds = clashingIds(m_prevCandidates, m_selectedNextId, m_nextCandidates);
    repair(m_selectedPrevId, m_prevCandidates, m_grayedPrevIds);
    repair(m_selectedNextId, m_nextCandidates, m_grayedNextIds);
}

std::optional<QString> ConflictPickerViewModel::waitlistLabel(const Session &session)
{
    // The reservation's number wins whenever it is present, even at 0: with 0 there and 4 in
    // spotsRemaining, no open spots are shown.
    const std::optional<int> spots = session.reservationRemainingSpots
                                         ? session.reservationRemainingSpots
                                         : session.spotsRemaining;
    // Open spots come before a waitlist position, which is shown only when no spot is known to be
    // open.
    if (spots && *spots > 0) {
        return QString::number(*spots) + QStringLiteral(" spot") +
               (*spots == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" open");
    }
    const std::optional<int> total = session.reservationTotalWaitlisted
                                         ? session.reservationTotalWaitlisted
                                         : session.waitlistCount;
    // Without a known total the text ends after the position, as in "Waitlist #3".
    if (session.waitlistPosition) {
        QString text = QStringLiteral("Waitlist #") + QString::number(*session.waitlistPosition);
        if (total)
            text += QStringLiteral(" of ") + QString::number(*total);
        return text;
    }
    // A total of 0 gives no label.
    if (total && *total >= 1)
        return QString::number(*total) + QStringLiteral(" on waitlist");
    return std::nullopt;
}
