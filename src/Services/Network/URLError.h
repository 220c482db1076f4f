#pragma once

#include "Platform/LocalizedError.h"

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
    // Time-outs that name the host: no byte for the idle time, an average below the request's
    // minimum speed, or the request's whole time spent.
    static URLError idle(const QString &host);
    static URLError tooSlow(const QString &host);
    static URLError deadlinePassed(const QString &host);
    // The answer was larger than the request allowed and was not read whole.
    static URLError tooLarge(qint64 limitBytes);

    bool isTooLarge() const;

    Code code() const { return m_code; }
    // The libcurl result (CURLcode) behind the failure.
    int platformCode() const { return m_platformCode; }
    QString message() const { return m_message; }

    QString description() const override;

private:
    Code m_code;
    int m_platformCode;
    QString m_message;
};
