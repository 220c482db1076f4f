/*
 * Turns the first cancel into one notification and lets running code stop by exception.
 */
#include "Platform/CancellationToken.h"

void CancellationSignal::cancel()
{
    if (m_cancelled)
        return;
    // Set before emitting, so that slots already see the cancelled state.
    m_cancelled = true;
    Q_EMIT cancelled();
}

CancellationToken::CancellationToken()
    : m_signal(std::make_shared<CancellationSignal>())
{}

void CancellationToken::throwIfCancelled() const
{
    if (isCancelled())
        throw CancellationError();
}
