/*
 * Stores the four sign-in values as separate keychain items and the time of saving in the user
 * defaults. Loading gives back a whole record or nothing, and does not look at its age, so a
 * caller has to ask for expiry separately. The JSON form carries the four values without the save
 * time.
 */
#include "Models/VelocourAuth.h"

namespace {

// These names serve both as keychain accounts and as the user defaults keys that older values are
// migrated from, so renaming one loses sight of stored sign-ins.
const QString tokenAccount = QStringLiteral("vc_token");
const QString ssoIdAccount = QStringLiteral("vc_ssoId");
const QString partyIdAccount = QStringLiteral("vc_partyId");
const QString memberIdAccount = QStringLiteral("vc_memberId");
const QString savedAtKey = QStringLiteral("vc_saved_at");

} // namespace

void VelocourAuth::save(KeychainService &keychain, UserDefaults &defaults, const Clock &clock) const
{
    keychain.save(token, tokenAccount);
    keychain.save(ssoId, ssoIdAccount);
    keychain.save(partyId, partyIdAccount);
    keychain.save(memberId, memberIdAccount);
    // Seconds since the epoch, the unit the expiry check subtracts in.
    defaults.setReal(savedAtKey, static_cast<double>(clock.now().toMSecsSinceEpoch()) / 1000.0);
}

bool VelocourAuth::isExpired(const UserDefaults &defaults, const Clock &clock) const
{
    const double savedAt = defaults.real(savedAtKey).value_or(0);
    // A missing time reads as 0 and counts as expired; the negated test also catches NaN.
    if (!(savedAt > 0))
        return true;
    const double now = static_cast<double>(clock.now().toMSecsSinceEpoch()) / 1000.0;
    // Saved at 1000, a sign-in still holds at 22600, exactly 21600 seconds later, and is expired
    // just after.
    return now - savedAt > lifetimeSeconds;
}

std::optional<VelocourAuth> VelocourAuth::load(KeychainService &keychain, UserDefaults &defaults)
{
    const std::optional<QString> token =
        keychain.loadMigrating(tokenAccount, defaults, tokenAccount);
    if (!token || token->isEmpty())
        return std::nullopt;
    const std::optional<QString> ssoId =
        keychain.loadMigrating(ssoIdAccount, defaults, ssoIdAccount);
    if (!ssoId || ssoId->isEmpty())
        return std::nullopt;
    const std::optional<QString> partyId =
        keychain.loadMigrating(partyIdAccount, defaults, partyIdAccount);
    // Unlike the token and ssoId, this and the member id may be empty; they only have to be
    // present.
    if (!partyId)
        return std::nullopt;
    const std::optional<QString> memberId =
        keychain.loadMigrating(memberIdAccount, defaults, memberIdAccount);
    if (!memberId)
        return std::nullopt;
    return VelocourAuth{*token, *ssoId, *partyId, *memberId};
}

void VelocourAuth::clear(KeychainService &keychain, UserDefaults &defaults)
{
    for (const QString &account : {tokenAccount, ssoIdAccount, partyIdAccount, memberIdAccount})
        keychain.remove(account);
    defaults.remove(savedAtKey);
}

QJsonObject VelocourAuth::toJson() const
{
    return QJsonObject{
        {QStringLiteral("token"), token},
        {QStringLiteral("ssoId"), ssoId},
        {QStringLiteral("partyId"), partyId},
        {QStringLiteral("memberId"), memberId},
    };
}

std::optional<VelocourAuth> VelocourAuth::fromJson(const QJsonObject &object)
{
    const QJsonValue token = object.value(QStringLiteral("token"));
    const QJsonValue ssoId = object.value(QStringLiteral("ssoId"));
    const QJsonValue partyId = object.value(QStringLiteral("partyId"));
    const QJsonValue memberId = object.value(QStringLiteral("memberId"));
    // A missing key yields an undefined value, which fails this test too. Empty strings pass here.
    if (!token.isString() || !ssoId.isString() || !partyId.isString() || !memberId.isString())
        return std::nullopt;
    return VelocourAuth{token.toString(), ssoId.toString(), partyId.toString(),
                        memberId.toString()};
}
