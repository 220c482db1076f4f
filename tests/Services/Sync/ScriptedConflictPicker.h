/*
 * Answers the question without any window: show() records its arguments, runs the test's hook,
 * then gives either no choice or the candidates whose ids were scripted. The script fields are
 * read after the hook, so the hook can still change the answer.
 */
#pragma once

#include "Services/Sync/ConflictPickerService.h"

#include <algorithm>
#include <functional>

// Answers the conflict question as the test says (ids per column, or Cancel) and notes what it
// was shown.
class ScriptedConflictPicker final : public ConflictPickerService
{
public:
    struct Shown
    {
        QList<ConflictCandidate> prev;
        QList<ConflictCandidate> next;
        bool allowBackToBack = true;
    };

    QCoro::Task<std::optional<Choice>> show(QList<ConflictCandidate> prevCandidates,
                                            QList<ConflictCandidate> nextCandidates,
                                            bool allowBackToBack,
                                            CancellationToken cancellation) override
    {
        shown.append({prevCandidates, nextCandidates, allowBackToBack});
        // Runs before the cancellation check, so a Stop pressed in the hook makes this same call
        // return no choice.
        if (whileShown)
            whileShown();
        if (cancels || cancellation.isCancelled())
            co_return std::nullopt;
        co_return Choice{find(prevCandidates, prevId), find(nextCandidates, nextId)};
    }

    bool cancels = false;
    // What happens while the question waits (the member pressing Stop).
    std::function<void()> whileShown;
    std::optional<QString> prevId;
    std::optional<QString> nextId;
    QList<Shown> shown;

private:
    static std::optional<ConflictCandidate> find(const QList<ConflictCandidate> &column,
                                                 const std::optional<QString> &id)
    {
        // An unset id, or one missing from the column, leaves that side of the Choice empty;
        // Cancel differs in giving no Choice at all.
        const auto found = std::find_if(column.cbegin(), column.cend(),
                                        [&](const auto &c) { return id && c.id() == *id; });
        return found == column.cend() ? std::nullopt : std::optional<ConflictCandidate>(*found);
    }
};
