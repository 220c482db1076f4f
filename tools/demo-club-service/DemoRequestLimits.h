#pragma once

#include <QByteArray>
#include <QObject>

class QTcpSocket;

// Watches what a client sends on one connection before the HTTP server reads it, and answers 414,
// 431, 413 or 411 and closes the connection once a request passes the limits: the server itself
// would hold a request of any size in memory.
class DemoRequestLimits final : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype maxRequestLine = 8 * 1024;
    static constexpr qsizetype maxHead = 32 * 1024;
    // Room for the fault bodies tests inject (a few megabytes of junk).
    static constexpr qsizetype maxBody = 8 * 1024 * 1024;
    static constexpr int lingerMs = 2000;

    // Watches `socket` (and is its child). Must be made before anything else connects to the
    // socket's readyRead, so that it sees each piece of data first.
    explicit DemoRequestLimits(QTcpSocket *socket);

private:
    void look();
    // Feeds data the client sent; false once a request broke a limit (the connection is refused).
    bool take(QByteArray data);
    bool takeHead(QByteArray &data);
    void refuse(int status, QByteArrayView reason, QByteArrayView message);
    void endSending();
    void discard();

    QTcpSocket *m_socket;
    QByteArray m_head;
    qint64 m_bodyLeft = 0;
    bool m_inBody = false;
};
