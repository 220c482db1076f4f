/*
 * Builds the look-up errors, one factory per kind, and turns each into the sentence shown to the
 * member. The detail and message texts are redacted on their way in, so m_text is already redacted
 * when description() or text() reads it; the searched DUPR ID is stored as given.
 */
#include "Services/Network/KorvelError.h"

#include "Platform/DebugLogService.h"

namespace {

// A server's text goes into activity entries and bug reports: redacted as the log is.
QString redacted(const QString &text)
{
    return DebugLogService::shared().redact(text);
}

} // namespace

KorvelError KorvelError::notFound(QString duprId)
{
    // The status stays 0 for the kinds other than http.
    return KorvelError(Kind::notFound, 0, std::move(duprId));
}

KorvelError KorvelError::rateLimited(QString detail)
{
    return KorvelError(Kind::rateLimited, 0, redacted(detail));
}

KorvelError KorvelError::unavailable(QString detail)
{
    return KorvelError(Kind::unavailable, 0, redacted(detail));
}

KorvelError KorvelError::http(int status, QString detail)
{
    return KorvelError(Kind::http, status, redacted(detail));
}

KorvelError KorvelError::unexpectedResponse(QString message)
{
    return KorvelError(Kind::unexpectedResponse, 0, redacted(message));
}

QString KorvelError::description() const
{
    switch (m_kind) {
    case Kind::notFound:
        return QStringLiteral("No DUPR player has the DUPR ID ") + m_text +
               QStringLiteral(". Check it in the DUPR app (MyDUPR → share → Copy DUPR ID).");
    case Kind::rateLimited:
        return QStringLiteral("Too many DUPR lookups right now; try again in a few minutes. (") +
               m_text + QStringLiteral(")");
    case Kind::unavailable:
        return QStringLiteral("Korvel DUPR Lookup can't reach DUPR right now. (") + m_text +
               QStringLiteral(")");
    case Kind::http:
        // An empty detail drops its brackets with it: status 502 without a text reads "DUPR lookup
        // failed: HTTP 502."
        return QStringLiteral("DUPR lookup failed: HTTP ") + QString::number(m_status) +
               (m_text.isEmpty() ? QString()
                                 : QStringLiteral(" (") + m_text + QStringLiteral(")")) +
               QStringLiteral(".");
    case Kind::unexpectedResponse:
        // Leaves the switch for the return after it, so a value outside the enum still gets a
        // sentence.
        break;
    }
    return QStringLiteral("DUPR lookup gave an unexpected answer: ") + m_text + QStringLiteral(".");
}
