#pragma once

#include "Services/Sync/ConflictPickerService.h"

// Asks with the application-modal conflict dialog: opened, raised and activated, and awaited
// until the member answers.
class ConflictPickerAlertService final : public ConflictPickerService
{
public:
    QCoro::Task<std::optional<Choice>> show(QList<ConflictCandidate> prevCandidates,
                                            QList<ConflictCandidate> nextCandidates,
                                            bool allowBackToBack) override;
};
