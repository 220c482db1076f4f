/*
 * Builds transport errors, pairing a broad code for callers to branch on with the libcurl result
 * and a text for the reader. The time-outs share one code and one libcurl result and differ only
 * in their message, so nothing but the text tells an idle host from a slow one. An oversized
 * answer has no code of its own and is known by its pair of values.
 */
#include "Services/Network/URLError.h"

#include <curl/curl.h>

URLError::URLError(Code code, int platformCode, QString message)
    : m_code(code)
    , m_platformCode(platformCode)
    , m_message(std::move(message))
{}

URLError URLError::cancelled()
{
    return URLError(Code::cancelled, CURLE_ABORTED_BY_CALLBACK, QStringLiteral("cancelled"));
}

URLError URLError::timedOut()
{
    return URLError(Code::timedOut, CURLE_OPERATION_TIMEDOUT,
                    QStringLiteral("The request timed out."));
}

URLError URLError::idle(const QString &host)
{
    return URLError(Code::timedOut, CURLE_OPERATION_TIMEDOUT,
                    host + QStringLiteral(" stopped answering; the request timed out."));
}

URLError URLError::tooSlow(const QString &host)
{
    return URLError(Code::timedOut, CURLE_OPERATION_TIMEDOUT,
                    host + QStringLiteral(" sent its answer too slowly; the request was stopped."));
}

URLError URLError::deadlinePassed(const QString &host)
{
    return URLError(Code::timedOut, CURLE_OPERATION_TIMEDOUT,
                    host + QStringLiteral(" did not finish its answer in time; the request was "
                                          "stopped."));
}

URLError URLError::tooLarge(qint64 limitBytes)
{
    // Three significant digits: 10485760 bytes read as 10 MB, 1572864 as 1.5 MB.
    return URLError(Code::other, CURLE_FILESIZE_EXCEEDED,
                    QStringLiteral("The answer is larger than ") +
                        QString::number(static_cast<double>(limitBytes) / (1024 * 1024), 'g', 3) +
                        QStringLiteral(" MB; it was not read."));
}

bool URLError::isTooLarge() const
{
    return m_code == Code::other && m_platformCode == CURLE_FILESIZE_EXCEEDED;
}

QString URLError::description() const
{
    // Cancelled and offline give a fixed text whatever message was passed in; message() still
    // returns that one.
    switch (m_code) {
    case Code::cancelled:
        return QStringLiteral("cancelled");
    case Code::timedOut:
        return m_message;
    case Code::notConnectedToInternet:
        return QStringLiteral("The Internet connection appears to be offline.");
    case Code::other:
        break;
    }
    return m_message;
}
