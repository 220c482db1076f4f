#pragma once

#include "Services/Network/HTTPService.h"

#include <QByteArray>
#include <QString>

class DebugLogService;

// Sends each request through another HTTPService unchanged and writes one "network" line about
// it: its label, the status or the failure, and how long it took. The diagnostic log redacts the
// line, error excerpt included, before it reaches a file.
class LoggingHTTPService final : public HTTPService
{
public:
    LoggingHTTPService(HTTPService &base, DebugLogService &debugLog);

    QCoro::Task<HTTPResponse> data(HTTPRequest request, RunContext context) override;

    // "GET velocour /ux/…", "POST <host> /api/dupr/search".
    static QString label(const HTTPRequest &request);
    // ': "<text>"' from an error body, or empty text.
    static QString excerpt(const QByteArray &body);

private:
    HTTPService &m_base;
    DebugLogService &m_debugLog;
};
