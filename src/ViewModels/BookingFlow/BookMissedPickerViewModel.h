#pragma once

#include "Models/ConflictCandidate.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The choice of the Book Missed picker: open sessions to book now, ticked at first as the most
// wanted ones that fit together, and sessions opening soon to wait for instead. A candidate that
// clashes with a ticked candidate or with a session waited for is grayed.
class BookMissedPickerViewModel : public QObject
{
    Q_OBJECT
public:
    // `minBreakMinutes` counts only when back-to-back sessions are not allowed.
    BookMissedPickerViewModel(QList<ConflictCandidate> candidates,
                              QList<ConflictCandidate> upcomingConflicts, bool allowBackToBack,
                              int minBreakMinutes, QObject *parent = nullptr);

    const QList<ConflictCandidate> &candidates() const { return m_candidates; }
    const QList<ConflictCandidate> &upcomingConflicts() const { return m_upcomingConflicts; }
    const QSet<QString> &checkedIds() const { return m_checkedIds; }
    const QSet<QString> &grayedIds() const { return m_grayedIds; }
    const QSet<QString> &waitForIds() const { return m_waitForIds; }

    QString headerNote() const;
    int selectedCount() const;
    bool canBook() const { return selectedCount() > 0; }
    QString bookButtonTitle() const;
    // "conflicts with a checked session" for a grayed candidate.
    std::optional<QString> candidateSubtitle(const QString &id) const;
    // "opens in 2h 5m", "opening now", or empty without a known opening.
    static QString openingText(const Session &session, const QDateTime &now);

    // Runs when the picker comes on screen and after every click.
    void recomputeGrayed();
    void clickCandidate(const QString &id);
    void clickUpcoming(const QString &id);
    void cancel();
    // Hands over the ticked ids in the given list orders; nothing while none is ticked.
    void book();

Q_SIGNALS:
    void changed();
    void cancelled();
    void bookRequested(const QStringList &selectedIds, const QStringList &waitForIds);

private:
    bool clashes(const Session &a, const Session &b) const;
    bool clashesWithAny(const Session &session, const QList<const Session *> &others) const;
    QSet<QString> initialChoice() const;
    static QStringList idsIn(const QList<ConflictCandidate> &list, const QSet<QString> &ids);

    const QList<ConflictCandidate> m_candidates;
    const QList<ConflictCandidate> m_upcomingConflicts;
    const bool m_allowBackToBack;
    const int m_minBreakMinutes;
    QSet<QString> m_checkedIds;
    QSet<QString> m_grayedIds;
    QSet<QString> m_waitForIds;
};
