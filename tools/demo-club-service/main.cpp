#include "DemoClubService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("demo-club-service"));

    const DemoClubService::Options defaults;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Local stand-in for the club relay and the rating look-up."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port on 127.0.0.1; 0 lets the system pick."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption email(QStringLiteral("member-email"),
                                   QStringLiteral("The demo member's e-mail."),
                                   QStringLiteral("ADDRESS"), defaults.memberEmail);
    const QCommandLineOption password(QStringLiteral("member-password"),
                                      QStringLiteral("The demo member's password."),
                                      QStringLiteral("TEXT"), defaults.memberPassword);
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed of the generated schedules."),
                                  QStringLiteral("N"), QString::number(defaults.seed));
    parser.addOptions({port, email, password, seed});
    parser.process(application);

    QTextStream errors(stderr);
    bool portOk = false;
    bool seedOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    const uint seedNumber = parser.value(seed).toUInt(&seedOk);
    if (!portOk || portNumber > 65535 || !seedOk) {
        errors << "demo-club-service: --port takes 0 to 65535 and --seed a whole number"
               << Qt::endl;
        return 2;
    }

    DemoClubService service({parser.value(email), parser.value(password), seedNumber});
    if (!service.listenOnLoopback(static_cast<quint16>(portNumber))) {
        errors << "demo-club-service: cannot listen on 127.0.0.1:" << QString::number(portNumber)
               << Qt::endl;
        return 1;
    }
    errors << "demo member: " << parser.value(email) << " / " << parser.value(password) << Qt::endl;
    QTextStream(stdout) << "listening " << service.baseUrl().toString() << Qt::endl
                        << "control-token " << service.controlToken() << Qt::endl;
    return QCoreApplication::exec();
}
