#include "Models/VelocourAuth.h"

#include "support/InMemorySecretStore.h"
#include "support/ManualClock.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace {

// Listed in the same order as the values in setLegacy, which pairs the two by position.
const QStringList accounts = {QStringLiteral("vc_token"), QStringLiteral("vc_ssoId"),
                              QStringLiteral("vc_partyId"), QStringLiteral("vc_memberId")};
const QString savedAtKey = QStringLiteral("vc_saved_at");

class VelocourAuthTest : public ::testing::Test
{
protected:
    std::optional<VelocourAuth> load() { return VelocourAuth::load(keychain, defaults); }
    bool isExpired() const { return auth.isExpired(defaults, clock); }
    // Seconds with a fraction, the unit in which the saved time is held. The save test compares
    // the two exactly, so the division has to stay the same.
    double now() const { return static_cast<double>(clock.now().toMSecsSinceEpoch()) / 1000.0; }
    std::optional<QString> item(const QString &account)
    {
        // Goes past the KeychainService to the store itself, so the service name must match the
        // one given to keychain below.
        return store.read(QStringLiteral("app.ondrel.tests"), account);
    }
    void setItem(const QString &account, const QString &value)
    {
        store.save(QStringLiteral("app.ondrel.tests"), account, value);
    }
    // Writes the plain form of a record: four default strings and no saved time.
    void setLegacy(const VelocourAuth &record)
    {
        const QStringList values = {record.token, record.ssoId, record.partyId, record.memberId};
        for (int index = 0; index < accounts.size(); ++index)
            defaults.setString(accounts[index], values[index]);
    }

    // Members are built in this order: defaults takes its path from home, and keychain is given
    // store.
    TemporaryHome home;
    ManualClock clock;
    InMemorySecretStore store;
    KeychainService keychain{store, QStringLiteral("app.ondrel.tests")};
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    const VelocourAuth auth{QStringLiteral("tok-1234"), QStringLiteral("sso-5678"),
                            QStringLiteral("party-42"), QStringLiteral("member-42")};
};

TEST_F(VelocourAuthTest, SaveStoresTheFourItemsAndTheTime)
{
    auth.save(keychain, defaults, clock);
    EXPECT_EQ(item(QStringLiteral("vc_token")), auth.token);
    EXPECT_EQ(item(QStringLiteral("vc_ssoId")), auth.ssoId);
    EXPECT_EQ(item(QStringLiteral("vc_partyId")), auth.partyId);
    EXPECT_EQ(item(QStringLiteral("vc_memberId")), auth.memberId);
    EXPECT_EQ(defaults.real(savedAtKey), now());
    EXPECT_EQ(load(), auth);
    // The strings may not be left in the plain file as well.
    for (const QString &account : accounts)
        EXPECT_FALSE(defaults.contains(account));
}

TEST_F(VelocourAuthTest, ExpiresAfterSixHours)
{
    auth.save(keychain, defaults, clock);
    // 21,600,000 ms is 6 × 3600 × 1000. A record exactly six hours old is still good; one second
    // more, 21,601 s, ends it.
    clock.advance(21'600'000);
    EXPECT_FALSE(isExpired());
    clock.advance(1000);
    EXPECT_TRUE(isExpired());

    // A saved time ten minutes ahead of the clock counts as fresh, not as damaged.
    defaults.setReal(savedAtKey, now() + 600);
    EXPECT_FALSE(isExpired());
    // Zero and negative times count as expired, just as a missing time does below.
    for (const double stored : {0.0, -5.0}) {
        defaults.setReal(savedAtKey, stored);
        EXPECT_TRUE(isExpired()) << stored;
    }
    defaults.remove(savedAtKey);
    EXPECT_TRUE(isExpired());
}

TEST_F(VelocourAuthTest, LoadMovesPlainUserDefaultsIntoTheSecretStoreOnce)
{
    setLegacy(auth);
    EXPECT_EQ(load(), auth);
    for (const QString &account : accounts) {
        EXPECT_TRUE(item(account)) << account.toStdString();
        EXPECT_FALSE(defaults.contains(account)) << account.toStdString();
    }
    // The plain copy is gone by now, so this answer can come only from the store.
    EXPECT_EQ(load(), auth);
}

TEST_F(VelocourAuthTest, PlainCopyStaysWhenTheSecretStoreRefusesTheMove)
{
    setLegacy(auth);
    // A refused move costs the caller nothing: load still answers from the plain copy and leaves
    // it for a later try.
    store.setAvailable(false);
    EXPECT_EQ(load(), auth);
    for (const QString &account : accounts)
        EXPECT_TRUE(defaults.contains(account)) << account.toStdString();

    store.setAvailable(true);
    EXPECT_EQ(load(), auth);
    for (const QString &account : accounts)
        EXPECT_FALSE(defaults.contains(account)) << account.toStdString();
}

TEST_F(VelocourAuthTest, EmptyTokenOrSsoIdLoadsNothingEmptyIdentifiersLoad)
{
    VelocourAuth legacy = auth;
    legacy.token.clear();
    setLegacy(legacy);
    EXPECT_FALSE(load());
    EXPECT_EQ(defaults.string(QStringLiteral("vc_token")), QString());

    // An empty item is an answer: the plain copy is not consulted.
    setItem(QStringLiteral("vc_token"), QString());
    defaults.setString(QStringLiteral("vc_token"), QStringLiteral("legacy-token"));
    EXPECT_FALSE(load());
    // The old value is still there, so load has neither used it nor moved it.
    EXPECT_EQ(defaults.string(QStringLiteral("vc_token")), QStringLiteral("legacy-token"));

    VelocourAuth identifiersEmpty = auth;
    identifiersEmpty.partyId.clear();
    identifiersEmpty.memberId.clear();
    identifiersEmpty.save(keychain, defaults, clock);
    EXPECT_EQ(load(), identifiersEmpty);

    VelocourAuth ssoEmpty = auth;
    ssoEmpty.ssoId.clear();
    ssoEmpty.save(keychain, defaults, clock);
    // The record saved just before would load. Getting nothing shows that save did replace it and
    // that load turns down the empty ssoId.
    EXPECT_FALSE(load());
}

TEST_F(VelocourAuthTest, PartialRecordLoadsNothing)
{
    // The fourth item is absent, not empty. An empty one would load, as the test above shows.
    setItem(QStringLiteral("vc_token"), auth.token);
    setItem(QStringLiteral("vc_ssoId"), auth.ssoId);
    setItem(QStringLiteral("vc_partyId"), auth.partyId);
    EXPECT_FALSE(load());
}

TEST_F(VelocourAuthTest, ClearRemovesItemsAndTime)
{
    auth.save(keychain, defaults, clock);
    VelocourAuth::clear(keychain, defaults);
    EXPECT_FALSE(load());
    EXPECT_TRUE(isExpired());
    for (const QString &account : accounts)
        EXPECT_FALSE(item(account));
    EXPECT_FALSE(defaults.contains(savedAtKey));
}

TEST_F(VelocourAuthTest, JsonFormNeedsAllFourKeys)
{
    const QJsonObject object = auth.toJson();
    EXPECT_EQ(VelocourAuth::fromJson(object), auth);
    // Takes out one key at a time from a fresh copy, so each key is shown to be needed by itself.
    for (const QString &key : object.keys()) {
        QJsonObject partial = object;
        partial.remove(key);
        EXPECT_FALSE(VelocourAuth::fromJson(partial)) << key.toStdString();
    }
}

} // namespace
