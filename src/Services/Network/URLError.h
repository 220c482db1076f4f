#pragma once

#include "Services/Network/LocalizedError.h"

#include <QNetworkReply>
#include <QString>

// A transport failure: no answer, time-out, cancellation, no connection. An HTTP error status is
// not one of these; the caller judges the status.
class URLError : public LocalizedError
{
public:
    enum class Code
    {
        cancelled,
        timedOut,
        notConnectedToInternet,
        other
    };

    URLError(Code code, int platformCode, QString message);

    static URLError cancelled();
    static URLError timedOut();

    Code code() const { return m_code; }
    // The QNetworkReply::NetworkError number behind the failure.
    int platformCode() const { return m_platformCode; }
    QString message() const { return m_message; }

    QString description() const override;

private:
    Code m_code;
    int m_platformCode;
    QString m_message;
};
