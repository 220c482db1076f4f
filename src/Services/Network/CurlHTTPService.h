#pragma once

#include "Services/Network/HTTPService.h"
#include "Services/Network/URLError.h"

#include <QPointer>

#include <curl/curl.h>

#include <optional>

class CurlMulti;

// HTTPService over libcurl, run by the main thread's event loop. TLS peers are always
// verified; the request's time-out is the transfer's idle time-out; a cancelled run aborts the
// transfer. Headers holding a line break or a NUL are refused before anything is sent.
// Redirects are followed here, by Redirect's rules, up to Redirect::maximumHops.
class CurlHTTPService final : public HTTPService
{
public:
    QCoro::Task<HTTPResponse> data(HTTPRequest request, RunContext context) override;

    // Certificate authorities (PEM) trusted instead of the system's, for a test's own server;
    // empty trusts the system's again.
    void setTrustedAuthorities(QByteArray pem) { m_trustedAuthorities = std::move(pem); }

private:
    CurlMulti &multi();

    QPointer<CurlMulti> m_multi;
    QByteArray m_trustedAuthorities;
};
