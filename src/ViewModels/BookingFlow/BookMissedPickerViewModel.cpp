/*
 * Keeps the picker's state as sets of ids over two fixed lists. The constructor ticks a first
 * choice; each accepted click changes the ticked or the waited-for set and then calls
 * recomputeGrayed, which derives the grayed ids and emits changed. The grayed set is empty until
 * that function has run once, so it must also run before the picker is first shown. Booking itself
 * happens elsewhere: book only emits the chosen ids.
 */
#include "ViewModels/BookingFlow/BookMissedPickerViewModel.h"

#include <algorithm>

// initialChoice reads the candidates and both break settings, so m_checkedIds must stay declared
// after them in the header; members are initialised in declaration order, not in the order written
// here.
BookMissedPickerViewModel::BookMissedPickerViewModel(QList<ConflictCandidate> candidates,
                                                     QList<ConflictCandidate> upcomingConflicts,
                                                     bool allowBackToBack, int minBreakMinutes,
                                                     QObject *parent)
    : QObject(parent)
    , m_candidates(std::move(candidates))
    , m_upcomingConflicts(std::move(upcomingConflicts))
    , m_allowBackToBack(allowBackToBack)
    , m_minBreakMinutes(minBreakMinutes)
    , m_checkedIds(initialChoice())
{}

QString BookMissedPickerViewModel::headerNote() const
{
    if (m_allowBackToBack)
        return QStringLiteral("Back-to-back sessions are allowed.");
    return QStringLiteral("Sessions need %1+ min gap between them.").arg(m_minBreakMinutes);
}

int BookMissedPickerViewModel::selectedCount() const
{
    return static_cast<int>(m_checkedIds.size() + m_waitForIds.size());
}

QString BookMissedPickerViewModel::bookButtonTitle() const
{
    return QStringLiteral("Book Selected (%1)").arg(selectedCount());
}

std::optional<QString> BookMissedPickerViewModel::candidateSubtitle(const QString &id) const
{
    if (!m_grayedIds.contains(id))
        return std::nullopt;
    return QStringLiteral("conflicts with a checked session");
}

QString BookMissedPickerViewModel::openingText(const Session &session, const QDateTime &now)
{
    const std::optional<QDateTime> opens = session.bookingOpensDate();
    if (!opens)
        return {};
    const qint64 seconds = now.secsTo(*opens);
    // Compared in milliseconds because secsTo drops the fraction: an opening half a second away
    // would otherwise count as reached.
    if (now.msecsTo(*opens) <= 0)
        return QStringLiteral("opening now");
    // Whole minutes, rounded down: 7,559 seconds give 2 hours and 359 / 60 = 5 minutes, shown as
    // "opens in 2h 5m".
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds % 3600 / 60;
    if (hours < 1)
        return QStringLiteral("opens in %1m").arg(minutes);
    return QStringLiteral("opens in %1h %2m").arg(hours).arg(minutes);
}

void BookMissedPickerViewModel::recomputeGrayed()
{
    QList<const Session *> ticked;
    for (const ConflictCandidate &candidate : m_candidates) {
        if (m_checkedIds.contains(candidate.id()))
            ticked.append(&candidate.session);
    }
    // Ticked candidates are left out of this pass, so a ticked session is not grayed by another
    // ticked one.
    QSet<QString> grayed;
    for (const ConflictCandidate &candidate : m_candidates) {
        if (!m_checkedIds.contains(candidate.id()) && clashesWithAny(candidate.session, ticked))
            grayed.insert(candidate.id());
    }
    QList<const Session *> waiting;
    for (const ConflictCandidate &upcoming : m_upcomingConflicts) {
        if (m_waitForIds.contains(upcoming.id()))
            waiting.append(&upcoming.session);
    }
    // A session waited for wins over a tick: the clashing candidate is grayed and loses its tick.
    // Dropping the wait later frees the candidate but does not tick it again.
    for (const ConflictCandidate &candidate : m_candidates) {
        if (clashesWithAny(candidate.session, waiting)) {
            grayed.insert(candidate.id());
            m_checkedIds.remove(candidate.id());
        }
    }
    m_grayedIds = grayed;
    Q_EMIT changed();
}

void BookMissedPickerViewModel::clickCandidate(const QString &id)
{
    if (m_grayedIds.contains(id))
        return;
    // remove tells whether the id was in the set, so one click unticks a ticked candidate and
    // ticks any other.
    if (!m_checkedIds.remove(id))
        m_checkedIds.insert(id);
    recomputeGrayed();
}

void BookMissedPickerViewModel::clickUpcoming(const QString &id)
{
    // Upcoming sessions are never grayed, so there is no check here; a clash shows up on the
    // candidates instead.
    if (!m_waitForIds.remove(id))
        m_waitForIds.insert(id);
    recomputeGrayed();
}

void BookMissedPickerViewModel::cancel()
{
    Q_EMIT cancelled();
}

void BookMissedPickerViewModel::book()
{
    if (!canBook())
        return;
    Q_EMIT bookRequested(idsIn(m_candidates, m_checkedIds),
                         idsIn(m_upcomingConflicts, m_waitForIds));
}

bool BookMissedPickerViewModel::clashes(const Session &a, const Session &b) const
{
    // Timestamps are in milliseconds, hence 60'000 per minute. With a 15 minute break, 10:00–11:00
    // clashes with a session starting at 11:10, as 10:55 is before 11:00, but not with one
    // starting at 11:15. With a gap of 0, sessions that only touch do not clash.
    const qint64 gap = m_allowBackToBack ? 0 : qint64{m_minBreakMinutes} * 60'000;
    return a.startTimestamp < b.endTimestamp + gap && b.startTimestamp - gap < a.endTimestamp;
}

bool BookMissedPickerViewModel::clashesWithAny(const Session &session,
                                               const QList<const Session *> &others) const
{
    return std::any_of(others.cbegin(), others.cend(),
                       [&](const Session *other) { return clashes(session, *other); });
}

// Goes through the candidates from the lowest priorityRank up and keeps each one that fits with
// those already kept. If rank 2 clashes with ranks 1 and 3, which do not clash with each other, 1
// and 3 are ticked. The stable sort lets list order settle equal ranks.
QSet<QString> BookMissedPickerViewModel::initialChoice() const
{
    QList<ConflictCandidate> sorted = m_candidates;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ConflictCandidate &a, const ConflictCandidate &b) {
                         return a.priorityRank < b.priorityRank;
                     });
    QSet<QString> checked;
    QList<const Session *> kept;
    // The kept pointers refer into the sorted copy, which must not change from here on.
    for (const ConflictCandidate &candidate : sorted) {
        if (clashesWithAny(candidate.session, kept))
            continue;
        checked.insert(candidate.id());
        kept.append(&candidate.session);
    }
    return checked;
}

// Walks the list instead of the set, because a QSet has no order to hand over.
QStringList BookMissedPickerViewModel::idsIn(const QList<ConflictCandidate> &list,
                                             const QSet<QString> &ids)
{
    QStringList result;
    for (const ConflictCandidate &candidate : list) {
        if (ids.contains(candidate.id()))
            result.append(candidate.id());
    }
    return result;
}
