/*
 * Puts a session conflict to the user and hands the answer to the awaiting coroutine. show() keeps
 * the view model and dialog in its own frame, suspends until the dialog finishes, then maps the
 * chosen ids back to full candidates. A rejected dialog or a cancelled token gives no choice.
 * Meanwhile m_waiting lets other code find the dialog and raise it.
 */
#include "Views/BookingFlow/ConflictPickerAlertService.h"

#include "ViewModels/BookingFlow/ConflictPickerViewModel.h"
#include "Views/BookingFlow/ConflictPickerDialog.h"

#include <QCoroSignal>

#include <algorithm>
#include <memory>

namespace {

// A missing id, or one not in the column, gives nullopt, so a Choice may have either side empty.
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
                                 QList<ConflictCandidate> nextCandidates, bool allowBackToBack,
                                 CancellationToken cancellation)
{
    if (cancellation.isCancelled())
        co_return std::nullopt;
    // Declared before the dialog that uses it, so it is destroyed after it.
    ConflictPickerViewModel model(prevCandidates, nextCandidates, allowBackToBack);
    // Started from the tray, the dialog has no parent window; open() would make it window-modal,
    // which blocks nothing without a parent.
    const auto dialog = std::make_unique<ConflictPickerDialog>(model);
    // reject() emits finished, so a cancellation wakes the await below just as closing the dialog
    // does.
    QObject::connect(cancellation.signal(), &CancellationSignal::cancelled, dialog.get(),
                     &QDialog::reject);
    // A QPointer, so it turns null by itself when the dialog is destroyed with the coroutine
    // frame.
    m_waiting = dialog.get();
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    raiseWaiting();
    QDialog *shown = dialog.get();
    const int result = co_await qCoro(shown, &QDialog::finished);
    if (result != QDialog::Accepted || cancellation.isCancelled())
        co_return std::nullopt;
    const ConflictPickerViewModel::Answer answer = model.answer();
    co_return Choice{pick(prevCandidates, answer.prevId), pick(nextCandidates, answer.nextId)};
}

ConflictPickerDialog *ConflictPickerAlertService::waiting() const
{
    return m_waiting;
}

bool ConflictPickerAlertService::raiseWaiting() const
{
    ConflictPickerDialog *dialog = m_waiting;
    // An answered dialog is hidden before the coroutine frees it, so existing is not enough to
    // count as waiting.
    if (!dialog || !dialog->isVisible())
        return false;
    dialog->raise();
    dialog->activateWindow();
    return true;
}
