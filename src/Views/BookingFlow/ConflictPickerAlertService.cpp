#include "Views/BookingFlow/ConflictPickerAlertService.h"

#include "ViewModels/BookingFlow/ConflictPickerViewModel.h"
#include "Views/BookingFlow/ConflictPickerDialog.h"

#include <QCoroSignal>

#include <algorithm>
#include <memory>

namespace {

std::optional<ConflictCandidate> pick(const QList<ConflictCandidate> &column,
                                      const std::optional<QString> &id)
{
    if (!id)
        return std::nullopt;
    const auto found = std::find_if(column.cbegin(), column.cend(),
                                    [&](const ConflictCandidate &c) { return c.id() == *id; });
    return found == column.cend() ? std::nullopt : std::optional<ConflictCandidate>(*found);
}

} // namespace

QCoro::Task<std::optional<ConflictPickerService::Choice>>
ConflictPickerAlertService::show(QList<ConflictCandidate> prevCandidates,
                                 QList<ConflictCandidate> nextCandidates, bool allowBackToBack)
{
    ConflictPickerViewModel model(prevCandidates, nextCandidates, allowBackToBack);
    // Started from the tray, the dialog has no parent window.
    const auto dialog = std::make_unique<ConflictPickerDialog>(model);
    dialog->open();
    dialog->raise();
    dialog->activateWindow();
    const int result = co_await qCoro(dialog.get(), &QDialog::finished);
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    const ConflictPickerViewModel::Answer answer = model.answer();
    co_return Choice{pick(prevCandidates, answer.prevId), pick(nextCandidates, answer.nextId)};
}
