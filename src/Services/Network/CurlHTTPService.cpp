/*
 * Sends a request as a chain of transfers, one per hop, until an answer names no redirect target.
 * Each hop's CurlTransfer lives in the coroutine for one turn of the loop, runs on the shared
 * CurlMulti, and either throws its error or yields the request for the next hop.
 */
#include "Services/Network/CurlHTTPService.h"

#include "Services/Network/CurlMulti.h"
#include "Services/Network/CurlTransfer.h"
#include "Services/Network/Redirect.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>

namespace {

// NUL counts too, because curl is handed each header line as a C string, which would end there.
bool holdsLineBreakOrNul(const QByteArray &text)
{
    return text.contains('\r') || text.contains('\n') || text.contains('\0');
}

// A header text from outside (a token, say) must not be able to add headers of its own.
void requireSafeHeaders(const HTTPRequest &request)
{
    for (const auto &[name, value] : request.headers) {
        if (name.isEmpty() || holdsLineBreakOrNul(name) || holdsLineBreakOrNul(value))
            throw URLError(URLError::Code::other, CURLE_BAD_FUNCTION_ARGUMENT,
                           QStringLiteral("A request header holds a line break; it was not sent."));
    }
}

} // namespace

// The application owns the CurlMulti; the QPointer turns null when it is destroyed.
CurlMulti &CurlHTTPService::multi()
{
    if (!m_multi)
        m_multi = new CurlMulti(QCoreApplication::instance());
    return *m_multi;
}

QCoro::Task<HTTPResponse> CurlHTTPService::data(HTTPRequest request, RunContext context)
{
    requireSafeHeaders(request);
    // One deadline for the request and every redirect it follows.
    const auto ends = std::chrono::steady_clock::now() + request.overallDeadline();
    for (int hop = 0;; ++hop) {
        // Checked before each hop, since the connection below misses a signal emitted before it
        // was made.
        if (context.cancellation.isCancelled())
            throw URLError::cancelled();
        // The time left shrinks from hop to hop: with 60 s in all and 20 s used, the next hop gets
        // 40 s. It never goes below zero.
        request.deadline = std::max(std::chrono::milliseconds(0),
                                    std::chrono::duration_cast<std::chrono::milliseconds>(
                                        ends - std::chrono::steady_clock::now()));
        CurlTransfer transfer(request, m_trustedAuthorities, multi());
        QObject::connect(context.cancellation.signal(), &CancellationSignal::cancelled, &transfer,
                         &CurlTransfer::cancel);
        transfer.start();
        co_await transfer.ended();
        // Throws when the transfer failed, so a redirect is followed only after a success.
        HTTPResponse response = transfer.response();
        const std::optional<QUrl> target = transfer.redirectTarget();
        if (!target)
            co_return response;
        // Hops count from 0, so the first request and maximumHops redirects may go out.
        if (hop == Redirect::maximumHops)
            throw URLError(URLError::Code::other, CURLE_TOO_MANY_REDIRECTS,
                           QStringLiteral("The answers sent the request on more than %1 times.")
                               .arg(Redirect::maximumHops));
        request = Redirect::next(std::move(request), response.statusOrZero(), *target);
    }
}
