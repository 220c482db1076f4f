/*
 * Wraps each accepted descriptor in a socket owned by the server and attaches its limits before
 * queueing it.
 */
#include "DemoLoopbackServer.h"

#include "DemoRequestLimits.h"

#include <QTcpSocket>

void DemoLoopbackServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    new DemoRequestLimits(socket);
    addPendingConnection(socket);
}
