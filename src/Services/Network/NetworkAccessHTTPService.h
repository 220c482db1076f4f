#pragma once

#include "Services/Network/HTTPService.h"
#include "Services/Network/URLError.h"

#include <QNetworkInformation>
#include <QNetworkReply>
#include <QPointer>

#include <optional>

class QNetworkAccessManager;

// HTTPService over one QNetworkAccessManager of the main thread. TLS peers are always verified;
// the request's time-out is the transfer's idle time-out; a cancelled run aborts the transfer.
class NetworkAccessHTTPService final : public HTTPService
{
public:
    static NetworkAccessHTTPService &shared();

    QCoro::Task<HTTPResponse> data(HTTPRequest request, RunContext context) override;

    // How a failed transfer reads to the callers. Reachability is absent when the system does
    // not tell.
    static URLError::Code classify(QNetworkReply::NetworkError error, bool cancelledByRun,
                                   std::optional<QNetworkInformation::Reachability> reachability);

private:
    QNetworkAccessManager &manager();

    QPointer<QNetworkAccessManager> m_manager;
};
