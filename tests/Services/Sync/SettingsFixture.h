#pragma once

#include "Models/Club.h"
#include "Models/Session.h"
#include "Platform/DebugLogService.h"
#include "Platform/KeychainService.h"
#include "Platform/UserDefaults.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "Stores/LogStore.h"
#include "support/InMemorySecretStore.h"
#include "support/InstantSleeper.h"
#include "support/ManualClock.h"
#include "support/TemporaryHome.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

// Settings, app state and logs of one member in a temporary home, on a manual clock.
class SettingsFixture : public ::testing::Test
{
protected:
    // A Wednesday, 12:00 in New York.
    static inline const QDateTime start = QDateTime(QDate(2025, 1, 15), QTime(17, 0), Qt::UTC);

    // The first club of the table in the zone, or in any zone but it.
    static const Club &clubIn(const QString &zone, bool inZone = true)
    {
        for (const Club &club : Club::known()) {
            if ((club.timezone == zone) == inZone)
                return club;
        }
        throw std::logic_error("no such club");
    }

    // A session at a club location whose start is given as wall-clock time in that club's zone.
    static Session session(const QString &id, const QString &name, const Club &club,
                           const QDateTime &localStart, int minutes = 90)
    {
        const QDateTime startUtc =
            QDateTime(localStart.date(), localStart.time(), QTimeZone(club.timezone.toUtf8()))
                .toUTC();
        Session result;
        result.id = id;
        result.name = name;
        result.location = club.location;
        result.clubId = QString::number(club.id);
        result.startTimestamp = startUtc.toMSecsSinceEpoch();
        result.endTimestamp = startUtc.addSecs(minutes * 60).toMSecsSinceEpoch();
        result.cta = QStringLiteral("Register");
        return result;
    }

    TemporaryHome home;
    ManualClock clock{start};
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    InMemorySecretStore secrets;
    KeychainService keychain{secrets};
    DebugLogService debugLog{home.filePath(QStringLiteral("logs"))};
    LogStore logStore{defaults, debugLog, clock};
    InstantSleeper saveSleeper;
    BotConfigStore config{home.filePath(QStringLiteral("config.json")),
                          defaults,
                          keychain,
                          logStore,
                          clock,
                          saveSleeper};
    AppStore appState{defaults, clock};
};
