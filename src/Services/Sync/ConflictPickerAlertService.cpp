/*
 * Answers at once with an empty choice, whatever candidates it is given.
 */
#include "Services/Sync/ConflictPickerAlertService.h"

QCoro::Task<std::optional<ConflictPickerService::Choice>>
ConflictPickerAlertService::show(QList<ConflictCandidate>, QList<ConflictCandidate>, bool)
{
    co_return std::nullopt;
}
