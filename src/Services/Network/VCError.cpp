#include "Services/Network/VCError.h"

#include "Platform/DebugLogService.h"
#include "Services/Network/Characters.h"

namespace {

// The texts go into activity entries and bug reports: a server that echoes the token, the SSO id
// or the login must not put them there in clear. Redacted over more than is shown, so that a
// secret across the cut is still whole when it is replaced.
QString redactedOutsideText(const QString &text)
{
    return DebugLogService::shared().redact(Characters::prefix(text, 1000));
}

} // namespace

VCError VCError::httpError(QString context, int status, QString body)
{
    VCError error(Kind::httpError);
    error.m_context = std::move(context);
    error.m_status = status;
    error.m_body = redactedOutsideText(body);
    return error;
}

VCError VCError::unexpectedResponse(QString detail)
{
    VCError error(Kind::unexpectedResponse);
    error.m_detail = redactedOutsideText(detail);
    return error;
}

VCError VCError::authRequired()
{
    return VCError(Kind::authRequired);
}

QString VCError::description() const
{
    switch (m_kind) {
    case Kind::httpError:
        return m_context + QStringLiteral(" HTTP ") + QString::number(m_status) +
               QStringLiteral(": ") + Characters::prefix(m_body, 200);
    case Kind::unexpectedResponse:
        return QStringLiteral("Unexpected response: ") + m_detail;
    case Kind::authRequired:
        break;
    }
    return QStringLiteral("Authentication required — check credentials in Settings.");
}
