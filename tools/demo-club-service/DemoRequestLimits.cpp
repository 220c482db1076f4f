#include "DemoRequestLimits.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

namespace {

// The value of a header in a request head (without its request line), or nothing.
std::optional<QByteArray> headerValue(const QByteArray &head, QByteArrayView name)
{
    const QList<QByteArray> lines = head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            return line.mid(colon + 1).trimmed();
        }
    }
    return std::nullopt;
}

} // namespace

DemoRequestLimits::DemoRequestLimits(QTcpSocket *socket)
    : QObject(socket)
    , m_socket(socket)
{
    connect(socket, &QTcpSocket::readyRead, this, &DemoRequestLimits::look);
}

void DemoRequestLimits::look()
{
    // The server reads all there is each time (inside a transaction until a request is complete),
    // so what is available now is what arrived since the last look.
    if (!take(m_socket->peek(m_socket->bytesAvailable()))) {
        discard();
    }
}

bool DemoRequestLimits::take(QByteArray data)
{
    while (!data.isEmpty()) {
        if (!m_inBody) {
            if (!takeHead(data)) {
                return false;
            }
            continue;
        }
        const qint64 taken = std::min<qint64>(m_bodyLeft, data.size());
        m_bodyLeft -= taken;
        data.remove(0, taken);
        m_inBody = m_bodyLeft > 0;
    }
    return true;
}

bool DemoRequestLimits::takeHead(QByteArray &data)
{
    const qsizetype before = m_head.size();
    m_head.append(data.left(maxHead + 4 - before));
    const qsizetype lineEnd = m_head.indexOf('\n');
    if ((lineEnd < 0 ? m_head.size() : lineEnd) > maxRequestLine) {
        refuse(414, "URI Too Long", "The request line is too long");
        return false;
    }
    const qsizetype headEnd = m_head.indexOf("\r\n\r\n");
    if ((headEnd < 0 ? m_head.size() : headEnd) > maxHead) {
        refuse(431, "Request Header Fields Too Large", "The request headers are too large");
        return false;
    }
    if (headEnd < 0) {
        data.clear();
        return true;
    }
    const QByteArray head = m_head.left(headEnd);
    data.remove(0, headEnd + 4 - before);
    m_head.clear();
    if (headerValue(head, "Transfer-Encoding")) {
        refuse(411, "Length Required", "Send the body with a Content-Length");
        return false;
    }
    bool ok = true;
    const auto length = headerValue(head, "Content-Length");
    m_bodyLeft = length ? length->toLongLong(&ok) : 0;
    if (!ok || m_bodyLeft < 0) {
        refuse(400, "Bad Request", "The Content-Length is not a length");
        return false;
    }
    if (m_bodyLeft > maxBody) {
        refuse(413, "Payload Too Large", "The request body is too large");
        return false;
    }
    m_inBody = m_bodyLeft > 0;
    return true;
}

void DemoRequestLimits::refuse(int status, QByteArrayView reason, QByteArrayView message)
{
    // The server must not see the rest: it would answer too, or keep reading.
    disconnect(m_socket, &QTcpSocket::readyRead, nullptr, nullptr);
    connect(m_socket, &QTcpSocket::readyRead, this, &DemoRequestLimits::discard);
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("message"), QString::fromUtf8(message)}})
            .toJson(QJsonDocument::Compact);
    m_socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason.toByteArray() +
                    "\r\nContent-Type: application/json\r\nContent-Length: " +
                    QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    // Closing at once while the client still sends would reset the connection and could lose the
    // answer: end the sending side once the answer is out, drop what still comes in, and close
    // when the client does or after a grace period.
    connect(m_socket, &QTcpSocket::bytesWritten, this, &DemoRequestLimits::endSending);
    endSending();
    QTimer::singleShot(lingerMs, m_socket, &QTcpSocket::abort);
}

void DemoRequestLimits::endSending()
{
    m_socket->flush();
    if (m_socket->bytesToWrite() == 0) {
        ::shutdown(static_cast<int>(m_socket->socketDescriptor()), SHUT_WR);
    }
}

void DemoRequestLimits::discard()
{
    if (m_socket->isTransactionStarted()) {
        m_socket->commitTransaction();
    }
    m_socket->skip(m_socket->bytesAvailable());
}
