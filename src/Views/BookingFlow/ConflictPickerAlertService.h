#pragma once

#include "Services/Sync/ConflictPickerService.h"

#include <QPointer>

class ConflictPickerDialog;

// Asks with the application-modal conflict dialog: shown, raised and activated, and awaited
// until the member answers or the run is stopped.
class ConflictPickerAlertService final : public ConflictPickerService
{
public:
    QCoro::Task<std::optional<Choice>> show(QList<ConflictCandidate> prevCandidates,
                                            QList<ConflictCandidate> nextCandidates,
                                            bool allowBackToBack,
                                            CancellationToken cancellation) override;

    // The question now waiting for an answer, if any.
    ConflictPickerDialog *waiting() const;
    // Brings a waiting question back to the front (the member clicked the icon or the panel);
    // false when none waits.
    bool raiseWaiting() const;

private:
    QPointer<ConflictPickerDialog> m_waiting;
};
