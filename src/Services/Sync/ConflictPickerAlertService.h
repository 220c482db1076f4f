#pragma once

#include "Services/Sync/ConflictPickerService.h"

// Until the picker window is built every question is answered as cancelled.
class ConflictPickerAlertService final : public ConflictPickerService
{
public:
    QCoro::Task<std::optional<Choice>> show(QList<ConflictCandidate> prevCandidates,
                                            QList<ConflictCandidate> nextCandidates,
                                            bool allowBackToBack) override;
};
