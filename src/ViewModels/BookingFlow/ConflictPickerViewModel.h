#pragma once

#include "Models/ConflictCandidate.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

// The choice of the Book Now conflict picker: at most one session per column, and a session that
// clashes with the other column's pick cannot be picked. The left pick leads.
class ConflictPickerViewModel : public QObject
{
    Q_OBJECT
public:
    struct Answer
    {
        std::optional<QString> prevId;
        std::optional<QString> nextId;

        bool operator==(const Answer &) const = default;
    };

    // With `allowBackToBack` false, sessions that only touch clash too.
    ConflictPickerViewModel(QList<ConflictCandidate> prevCandidates,
                            QList<ConflictCandidate> nextCandidates, bool allowBackToBack,
                            QObject *parent = nullptr);

    const QList<ConflictCandidate> &prevCandidates() const { return m_prevCandidates; }
    const QList<ConflictCandidate> &nextCandidates() const { return m_nextCandidates; }
    bool allowBackToBack() const { return m_allowBackToBack; }
    const std::optional<QString> &selectedPrevId() const { return m_selectedPrevId; }
    const std::optional<QString> &selectedNextId() const { return m_selectedNextId; }
    const QSet<QString> &grayedPrevIds() const { return m_grayedPrevIds; }
    const QSet<QString> &grayedNextIds() const { return m_grayedNextIds; }
    Answer answer() const { return {m_selectedPrevId, m_selectedNextId}; }

    // A grayed id changes nothing.
    void selectPrev(const QString &id);
    void selectNext(const QString &id);

    // "3 spots open", "Waitlist #3 of 7", "2 on waitlist" or nothing.
    static std::optional<QString> waitlistLabel(const Session &session);

Q_SIGNALS:
    void changed();

private:
    bool clashes(const Session &a, const Session &b) const;
    QSet<QString> clashingIds(const QList<ConflictCandidate> &column,
                              const std::optional<QString> &pickId,
                              const QList<ConflictCandidate> &pickColumn) const;
    void updateGrayout();

    const QList<ConflictCandidate> m_prevCandidates;
    const QList<ConflictCandidate> m_nextCandidates;
    const bool m_allowBackToBack;
    std::optional<QString> m_selectedPrevId;
    std::optional<QString> m_selectedNextId;
    QSet<QString> m_grayedPrevIds;
    QSet<QString> m_grayedNextIds;
};
