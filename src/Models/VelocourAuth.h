#pragma once

#include "Platform/KeychainService.h"
#include "Platform/SystemClock.h"
#include "Platform/UserDefaults.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// The club service's sign-in: kept in the secret store, its save time in the user defaults.
struct VelocourAuth
{
    QString token;
    QString ssoId;
    QString partyId;
    QString memberId; // the sign-in puts the party id here when the answer has none

    static constexpr double lifetimeSeconds = 21'600;

    bool operator==(const VelocourAuth &) const = default;

    void save(KeychainService &keychain, UserDefaults &defaults, const Clock &clock) const;
    // Looks only at the one save time of the system, not at this record's fields.
    bool isExpired(const UserDefaults &defaults, const Clock &clock) const;

    // The stored record, after moving values an older version kept in the plain user defaults.
    static std::optional<VelocourAuth> load(KeychainService &keychain, UserDefaults &defaults);
    static void clear(KeychainService &keychain, UserDefaults &defaults);

    QJsonObject toJson() const;
    static std::optional<VelocourAuth> fromJson(const QJsonObject &object);
};
