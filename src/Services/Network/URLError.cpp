#include "Services/Network/URLError.h"

URLError::URLError(Code code, int platformCode, QString message)
    : m_code(code)
    , m_platformCode(platformCode)
    , m_message(std::move(message))
{}

URLError URLError::cancelled()
{
    return URLError(Code::cancelled, QNetworkReply::OperationCanceledError,
                    QStringLiteral("cancelled"));
}

URLError URLError::timedOut()
{
    return URLError(Code::timedOut, QNetworkReply::TimeoutError,
                    QStringLiteral("The request timed out."));
}

QString URLError::description() const
{
    switch (m_code) {
    case Code::cancelled:
        return QStringLiteral("cancelled");
    case Code::timedOut:
        return QStringLiteral("The request timed out.");
    case Code::notConnectedToInternet:
        return QStringLiteral("The Internet connection appears to be offline.");
    case Code::other:
        break;
    }
    return m_message;
}
