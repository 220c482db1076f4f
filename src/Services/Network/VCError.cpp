#include "Services/Network/VCError.h"

#include "Services/Network/Characters.h"

VCError VCError::httpError(QString context, int status, QString body)
{
    VCError error(Kind::httpError);
    error.m_context = std::move(context);
    error.m_status = status;
    error.m_body = std::move(body);
    return error;
}

VCError VCError::unexpectedResponse(QString detail)
{
    VCError error(Kind::unexpectedResponse);
    error.m_detail = std::move(detail);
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
