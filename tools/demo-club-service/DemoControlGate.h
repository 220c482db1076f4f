#pragma once

#include "DemoRequest.h"
#include "DemoResponse.h"

#include <QByteArray>

#include <optional>

// The door of the control routes ("/_demo/…"). Every request there carries the token the service
// printed at start in `X-Demo-Token`, and every request but GET and HEAD carries a JSON object sent
// as application/json (`{}` when there is nothing to say). A web page open in a browser on this
// machine knows no token and cannot send such a request without the service's consent, so it
// cannot inject faults.
class DemoControlGate
{
public:
    static constexpr QByteArrayView tokenHeader = "X-Demo-Token";

    // A fresh random token.
    DemoControlGate();

    const QByteArray &token() const { return m_token; }

    // The answer that turns the request away, or nothing when it may pass; a request that passes
    // with a body has `jsonBody()`.
    std::optional<DemoResponse> refusal(const DemoRequest &request) const;

private:
    bool carriesToken(const DemoRequest &request) const;

    QByteArray m_token;
};
