#pragma once

#include "Platform/RunContext.h"
#include "ServiceCores.h"
#include "Services/Network/CurlHTTPService.h"
#include "Services/Network/HTTPRequest.h"
#include "Services/Network/HTTPResponse.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <csignal>

#include <sys/prctl.h>

// The demo club service as its own process on 127.0.0.1, for the benchmarks that talk to it or
// start the real program against it. Built with the project (DEMO_CLUB_SERVICE_EXECUTABLE). On
// the service cores when they are named (ServiceCores).
class DemoProcess
{
public:
    DemoProcess()
    {
        const std::optional<cpu_set_t> cores = ServiceCores::fromEnvironment();
        // Ends with the benchmark, even one that crashed.
        m_process.setChildProcessModifier([cores] {
            ServiceCores::moveCallingThread(cores);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        });
        m_process.start(QStringLiteral(DEMO_CLUB_SERVICE_EXECUTABLE),
                        {QStringLiteral("--port"), QStringLiteral("0")});
        m_process.waitForStarted();
        while (token.isEmpty() && m_process.waitForReadyRead(5000)) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                if (line.startsWith(QStringLiteral("listening ")))
                    base = line.mid(10);
                if (line.startsWith(QStringLiteral("control-token ")))
                    token = line.mid(14).toUtf8();
            }
        }
    }
    ~DemoProcess()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    DemoProcess(const DemoProcess &) = delete;
    DemoProcess &operator=(const DemoProcess &) = delete;

    // Points the club relay, the rating look-up and the update feed of a program started with
    // this environment at the service, so that it reaches no other host.
    void pointAt(QProcessEnvironment &environment) const
    {
        environment.insert(QStringLiteral("ONDREL_RELAY_URL"), base);
        environment.insert(QStringLiteral("ONDREL_RATING_URL"), base + QStringLiteral("/api/dupr"));
        environment.insert(QStringLiteral("ONDREL_FEED_URL"),
                           base + QStringLiteral("/updates/appcast.xml"));
    }

    // A request to the service's control interface, on a connection of its own so that it never
    // shares one with the requests being measured.
    QCoro::Task<QJsonObject> control(QString path, QByteArray method, QJsonObject body)
    {
        HTTPRequest request;
        request.url = QUrl(base + path);
        request.method = method;
        request.headers = {
            {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")},
            {QByteArrayLiteral("X-Demo-Token"), token}};
        if (method != "GET")
            request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        const RunContext noContext;
        const HTTPResponse response = co_await m_control.data(request, noContext);
        co_return QJsonDocument::fromJson(response.body).object();
    }

    // When each registration reached the service, by session id.
    QHash<QString, QDateTime> registrationArrivals()
    {
        const QJsonArray arrivals =
            QCoro::waitFor(control(QStringLiteral("/_demo/registrations"), "GET", {}))
                .value(QStringLiteral("registrations"))
                .toArray();
        QHash<QString, QDateTime> arrivedAt;
        for (const QJsonValue &arrival : arrivals) {
            const QJsonObject object = arrival.toObject();
            arrivedAt.insert(
                object.value(QStringLiteral("eventId")).toString(),
                QDateTime::fromString(object.value(QStringLiteral("arrivedAt")).toString(),
                                      Qt::ISODateWithMs));
        }
        return arrivedAt;
    }

    QString base;
    QByteArray token;

private:
    QProcess m_process;
    CurlHTTPService m_control;
};
