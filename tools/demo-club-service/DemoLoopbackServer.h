#pragma once

#include <QTcpServer>

// The listening socket of the demo service: every connection it accepts is watched by
// DemoRequestLimits before the HTTP server sees it.
class DemoLoopbackServer final : public QTcpServer
{
    Q_OBJECT

public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override;
};
