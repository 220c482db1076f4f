/*
 * Fills the current profile with a demo member's settings so that the program can start with them.
 * The arguments are checked before the password is read or a store is opened, so a wrong call ends
 * with code 2 and leaves the profile alone. After that the values go through the config store, are
 * saved, and calendar and reminder access is requested; reading the password back decides the exit
 * code.
 */
#include "DemoSchedule.h"
#include "Platform/DebugLogService.h"
#include "Platform/EventStore/EventStore.h"
#include "Platform/EventStore/FileEventStoreAccess.h"
#include "Platform/KeychainService.h"
#include "Platform/LibsecretSecretStore.h"
#include "Platform/SystemClock.h"
#include "Platform/SystemSleeper.h"
#include "Platform/UserDefaults.h"
#include "Stores/BotConfigStore.h"
#include "Stores/ConfigFile.h"
#include "Stores/LogStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

// Reads the password from standard input so that it never shows in a process list.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Seeds the demo member's login (password on standard input), the demo "
        "home club, other clubs, ratings and calendar access into the current profile."));
    const QCommandLineOption email(QStringLiteral("email"), QStringLiteral("The member's e-mail."),
                                   QStringLiteral("address"));
    parser.addOption(email);
    const QCommandLineOption otherClubs(
        QStringLiteral("other-clubs"),
        QStringLiteral("How many of the demo's next clubs the member also follows (default 0)."),
        QStringLiteral("count"), QStringLiteral("0"));
    parser.addOption(otherClubs);
    const QCommandLineOption doubles(QStringLiteral("dupr-doubles"),
                                     QStringLiteral("The member's doubles rating (default none)."),
                                     QStringLiteral("rating"));
    parser.addOption(doubles);
    const QCommandLineOption singles(QStringLiteral("dupr-singles"),
                                     QStringLiteral("The member's singles rating (default none)."),
                                     QStringLiteral("rating"));
    parser.addOption(singles);
    parser.addHelpOption();
    parser.process(application);
    if (!parser.isSet(email)) {
        std::fputs("demo-profile-seed: --email is required\n", stderr);
        return 2;
    }
    bool countOk = false;
    const int otherCount = parser.value(otherClubs).toInt(&countOk);
    const QList<Club> clubs = DemoSchedule::demoClubs();
    // The first club is the home club and cannot also be another club, so 12 clubs allow 0 to 11.
    // Passing this check also means the list is not empty, which clubs.first() below relies on.
    if (!countOk || otherCount < 0 || otherCount >= clubs.size()) {
        std::fputs(
            "demo-profile-seed: --other-clubs takes 0 to the number of demo clubs less one\n",
            stderr);
        return 2;
    }
    // Takes the first line only, without its line end.
    const QString password = QTextStream(stdin).readLine();

    // The profile's own files and secret store, as the program opens them.
    SystemClock clock;
    SystemSleeper sleeper;
    // Later objects are built from earlier ones. Locals are destroyed in reverse order, so the
    // config store goes before the services handed to it; keep that order when adding one.
    UserDefaults defaults(UserDefaults::defaultFilePath());
    LibsecretSecretStore secretStore;
    KeychainService keychain(secretStore, KeychainService::profileService());
    LogStore logStore(defaults, DebugLogService::shared(), clock);
    BotConfigStore config(ConfigFile::defaultPath(), defaults, keychain, logStore, clock, sleeper);
    config.setVelocourEmail(parser.value(email));
    config.setVelocourPassword(password);
    const Club &home = clubs.first();
    config.setHomeClubId(home.id);
    config.setHomeLocation(home.location);
    config.setHomeTimezone(home.timezone);
    // A rating option left out calls no setter, so no empty rating is passed on.
    if (parser.isSet(doubles))
        config.setDuprDoubles(parser.value(doubles));
    if (parser.isSet(singles))
        config.setDuprSingles(parser.value(singles));
    BotConfigStore::ClubIds others;
    // Starts at index 1 to skip the home club: a count of 2 takes the clubs at 1 and 2. A count of
    // 0 gives an empty set, which is still passed to the config store.
    for (const Club &club : clubs.mid(1, otherCount))
        others.insert(club.id);
    config.setOtherClubIds(others);
    config.save(true);
    FileEventStoreAccess access(defaults, EventStore::defaultRootPath());
    access.request(EntityType::event);
    access.request(EntityType::reminder);

    // The steps above report nothing back here, so a failed write of the password would go
    // unnoticed without this comparison. By then the other settings have already been handed over,
    // so code 1 does not mean an unchanged profile.
    if (keychain.load(BotConfigStore::passwordAccount) != password) {
        std::fputs("demo-profile-seed: the secret store did not keep the login\n", stderr);
        return 1;
    }
    return 0;
}
