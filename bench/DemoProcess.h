#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// The demo club service as its own process on 127.0.0.1, for the benchmarks that talk to it or
// start the real program against it. Built with the project (DEMO_CLUB_SERVICE_EXECUTABLE).
class DemoProcess
{
public:
    DemoProcess()
    {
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

    QString base;
    QByteArray token;

private:
    QProcess m_process;
};
