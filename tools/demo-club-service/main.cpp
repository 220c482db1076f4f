/*
 * Runs the demo club service as a console program: it reads the options, checks the numbers,
 * starts listening on loopback, reports the address and then stays in the event loop. Bad numbers
 * end it with code 2 and a failed listen with code 1, both before anything is written to standard
 * output.
 */
#include "DemoClubService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("demo-club-service"));

    // The option defaults come from here, so the help text and the service agree on them.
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
    // A pipe keeps the password out of the process list, where any user can read arguments.
    const QCommandLineOption passwordOnInput(
        QStringLiteral("member-password-stdin"),
        QStringLiteral("Read the demo member's password from the first line of standard input."));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed of the generated schedules."),
                                  QStringLiteral("N"), QString::number(defaults.seed));
    parser.addOptions({port, email, password, passwordOnInput, seed});
    parser.process(application);

    QTextStream errors(stderr);
    bool portOk = false;
    bool seedOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    const uint seedNumber = parser.value(seed).toUInt(&seedOk);
    // toUInt clears its flag for text that is no number and for negatives. The upper bound matters
    // because of the later cast to quint16, which would turn 65536 into 0 and so let the system
    // pick a port.
    if (!portOk || portNumber > 65535 || !seedOk) {
        errors << "demo-club-service: --port takes 0 to 65535 and --seed a whole number"
               << Qt::endl;
        return 2;
    }

    const bool piped = parser.isSet(passwordOnInput);
    // With the pipe option set, --member-password is ignored, its default included. readLine drops
    // the line end and keeps other spaces.
    const QString memberPassword = piped ? QTextStream(stdin).readLine() : parser.value(password);
    DemoClubService service({parser.value(email), memberPassword, seedNumber});
    if (!service.listenOnLoopback(static_cast<quint16>(portNumber))) {
        errors << "demo-club-service: cannot listen on 127.0.0.1:" << QString::number(portNumber)
               << Qt::endl;
        return 1;
    }
    errors << "demo member: " << parser.value(email);
    if (!piped)
        errors << " / " << memberPassword;
    errors << Qt::endl;
    // Printed only once listening has succeeded, so the address can be used at once. Qt::endl
    // flushes each line, which lets a parent process reading a pipe see them before the event loop
    // starts; messages for people go to standard error instead.
    QTextStream(stdout) << "listening " << service.baseUrl().toString() << Qt::endl
                        << "control-token " << service.controlToken() << Qt::endl;
    return QCoreApplication::exec();
}
