/*
 * Checks that values saved through KeychainService land in a SecretStore, come back unchanged and
 * are masked in log text. The parameterized fixture runs the same tests over two backends, each
 * test under a service name of its own; the plain tests further down use the in-memory store,
 * which can be told to refuse. Masking goes through the shared DebugLogService, whose
 * registrations outlast a single test, so the values checked for it are made unique.
 */
#include "Platform/KeychainService.h"

#include "Platform/DebugLogService.h"
#include "Platform/UserDefaults.h"
#include "Stores/LogCapture.h"
#include "support/InMemorySecretStore.h"

#include "support/SecretStoreBackend.h"
#include "support/TemporaryHome.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A new UUID keeps the value from matching anything an earlier test registered for masking. Id128
// writes it as 32 hex digits without braces or hyphens.
QString uniqueValue(const char *prefix)
{
    return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::Id128);
}

QString redacted(const QString &text)
{
    return DebugLogService::shared().redact(text);
}

// The same behaviour over the in-memory store and the desktop's real Secret Service.
class KeychainServiceTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        store = makeSecretStore(GetParam(), service);
        // No store means a skip, unless secretServiceRequired() turns its absence into a failure.
        // Both macros return from SetUp, so keychain stays null and TearDown has nothing to
        // remove.
        if (!store) {
            if (secretServiceRequired())
                FAIL() << "no Secret Service available";
            GTEST_SKIP() << "no Secret Service on this session bus";
        }
        keychain = std::make_unique<KeychainService>(*store, service);
    }

    void TearDown() override
    {
        if (keychain) {
            // Items in a desktop's Secret Service outlive the process, so every account used by
            // the parameterized tests is removed. A test that saves under another account has to
            // add it here.
            for (const char *account : {"cred_velocourPassword", "cred_velocourEmail", "vc_token",
                                        "vc_ssoId", "vc_partyId", "vc_memberId"})
                keychain->remove(QString::fromLatin1(account));
        }
    }

    // The random part keeps runs apart from each other and from items the desktop user already
    // has.
    const QString service =
        QStringLiteral("app.ondrel.tests.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The keychain is built on *store, so the store is declared first and destroyed last.
    std::unique_ptr<SecretStore> store;
    std::unique_ptr<KeychainService> keychain;
};

TEST_P(KeychainServiceTest, SaveLoadReplaceAndDelete)
{
    const QString account = QStringLiteral("vc_token");
    EXPECT_FALSE(keychain->load(account));

    EXPECT_TRUE(keychain->save(QStringLiteral("first-token"), account));
    EXPECT_EQ(keychain->load(account), QStringLiteral("first-token"));
    EXPECT_TRUE(keychain->save(QStringLiteral("second-token"), account));
    EXPECT_EQ(keychain->load(account), QStringLiteral("second-token"));
    // Reads past the keychain, to show that the item lies in the store under the same service and
    // account.
    EXPECT_EQ(store->read(service, account), QStringLiteral("second-token"));

    keychain->remove(account);
    EXPECT_FALSE(keychain->load(account));
    // Removing an account that is already gone must do no harm.
    keychain->remove(account);
    EXPECT_FALSE(keychain->load(account));
}

TEST_P(KeychainServiceTest, AValueWithANulCharacterIsRefusedAndTheOldOneStays)
{
    const LogCapture logs;
    const QString account = QStringLiteral("cred_velocourEmail");
    ASSERT_TRUE(keychain->save(QStringLiteral("ana@example.com"), account));

    // A QString may hold a NUL in its middle: this one has 15 + 1 + 4 = 20 characters, while a C
    // string would end after the first 15.
    const QString cut = QStringLiteral("ana@example.com") + QChar(u'\0') + QStringLiteral("tail");
    EXPECT_FALSE(keychain->save(cut, account));
    EXPECT_EQ(keychain->load(account), QStringLiteral("ana@example.com"));
    // The store has to refuse the value by itself too, not only through the keychain.
    EXPECT_FALSE(store->save(service, account, cut));
    EXPECT_EQ(keychain->load(account), QStringLiteral("ana@example.com"));
    // Two saves were refused but one warning is expected, so the two layers must not both report.
    ASSERT_EQ(logs.warnings().size(), 1);
    EXPECT_TRUE(logs.warnings().first().contains(QStringLiteral("NUL character")));
}

TEST_P(KeychainServiceTest, EmptyTextIsAnItemNotADeletion)
{
    const QString account = QStringLiteral("vc_partyId");
    EXPECT_TRUE(keychain->save(QString(), account));
    // load() returns an optional, and std::nullopt does not equal an empty QString, so this fails
    // if the item is absent.
    EXPECT_EQ(keychain->load(account), QString());
}

TEST_P(KeychainServiceTest, ValuesAreRegisteredForRedactionByAccount)
{
    struct Case
    {
        const char *account;
        QString replacement; // empty: not registered
    };
    // The e-mail account is the one exception: its value stays readable in redacted text.
    const Case cases[] = {
        {"cred_velocourPassword", QStringLiteral("<redacted>")},
        {"vc_token", QStringLiteral("<redacted>")},
        {"vc_ssoId", QStringLiteral("<redacted>")},
        {"vc_partyId", QStringLiteral("<memberId>")},
        {"vc_memberId", QStringLiteral("<memberId>")},
        {"cred_velocourEmail", QString()},
    };
    for (const Case &entry : cases) {
        const QString account = QString::fromLatin1(entry.account);
        const QString saved = uniqueValue("saved");
        keychain->save(saved, account);
        const QString expected = entry.replacement.isEmpty() ? saved : entry.replacement;
        EXPECT_EQ(redacted(QStringLiteral("x ") + saved), QStringLiteral("x ") + expected)
            << entry.account;

        // A value put there by someone else is registered when it is loaded.
        const QString found = uniqueValue("found");
        ASSERT_TRUE(store->save(service, account, found));
        // Written past the keychain, the value is still unknown to the redactor, which shows that
        // the load() below is what registers it.
        EXPECT_EQ(redacted(found), found) << entry.account;
        EXPECT_EQ(keychain->load(account), found);
        EXPECT_EQ(redacted(found), entry.replacement.isEmpty() ? found : entry.replacement)
            << entry.account;
    }
}

TEST_P(KeychainServiceTest, NothingIsRegisteredForAbsentOrEmptyValues)
{
    // The marker's length is taken before and after, because an empty registration would lengthen
    // this text too.
    const int before = static_cast<int>(redacted(QStringLiteral("<redacted>")).size());
    keychain->save(QString(), QStringLiteral("vc_token"));
    EXPECT_EQ(keychain->load(QStringLiteral("vc_ssoId")), std::nullopt);
    // An empty registration would insert the replacement between every character.
    EXPECT_EQ(redacted(QStringLiteral("abc")), QStringLiteral("abc"));
    EXPECT_EQ(static_cast<int>(redacted(QStringLiteral("<redacted>")).size()), before);
}

INSTANTIATE_TEST_SUITE_P(Backends, KeychainServiceTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &param) {
                             return param.param ? std::string("SecretService")
                                                : std::string("InMemory");
                         });

TEST(KeychainService, RefusedSaveIsLoggedWithoutTheValueAndReadsNothing)
{
    LogCapture logs;
    InMemorySecretStore store;
    store.setAvailable(false);
    KeychainService keychain(store, QStringLiteral("app.ondrel.tests"));
    const QString password = uniqueValue("password");

    EXPECT_FALSE(keychain.save(password, QStringLiteral("cred_velocourPassword")));
    EXPECT_FALSE(keychain.load(QStringLiteral("cred_velocourPassword")));

    const QStringList warnings = logs.warnings();
    // The refused save and the failed load together leave one warning, which names the account but
    // not the value.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("cred_velocourPassword")));
    EXPECT_FALSE(warnings[0].contains(password));
    // Registered all the same, so a later line that quotes it is still masked.
    EXPECT_EQ(redacted(password), QStringLiteral("<redacted>"));
}

TEST(KeychainService, ALegacyPlainValueMovesOnlyOnceTheSecretStoreTookIt)
{
    const TemporaryHome home;
    UserDefaults defaults(home.filePath(QStringLiteral("defaults.json")));
    InMemorySecretStore store;
    KeychainService keychain(store, QStringLiteral("app.ondrel.tests"));
    const QString account = QStringLiteral("cred_velocourEmail");
    defaults.setString(account, QStringLiteral("old@example.com"));

    // While the store refuses, the plain value is returned and has to stay in the defaults, or its
    // only copy would be lost.
    store.setAvailable(false);
    EXPECT_EQ(keychain.loadMigrating(account, defaults, account),
              QStringLiteral("old@example.com"));
    EXPECT_EQ(defaults.string(account), QStringLiteral("old@example.com"));

    // Now the store takes the value, and only then may the plain copy go. The last call finds
    // nothing in the defaults, so its answer comes from the store.
    store.setAvailable(true);
    EXPECT_EQ(keychain.loadMigrating(account, defaults, account),
              QStringLiteral("old@example.com"));
    EXPECT_FALSE(defaults.contains(account));
    EXPECT_EQ(keychain.loadMigrating(account, defaults, account),
              QStringLiteral("old@example.com"));
}

TEST(KeychainService, ADemoProfileKeepsItsSecretsApartFromTheMembersOwn)
{
    // The variable is put back further down, so the checks in between are EXPECT: an ASSERT would
    // return early and leave it changed for later tests.
    const QByteArray saved = qgetenv("ONDREL_SECRET_SERVICE");
    // qgetenv() gives an empty array both for an unset variable and for an empty one; this flag
    // tells them apart for the restore.
    const bool wasSet = qEnvironmentVariableIsSet("ONDREL_SECRET_SERVICE");
    qunsetenv("ONDREL_SECRET_SERVICE");
    EXPECT_EQ(KeychainService::profileService(), AppConstants::bundleIdentifier);
    // The blanks around the name must be trimmed, or the demo would use a different service name.
    qputenv("ONDREL_SECRET_SERVICE", " app.ondrel.Ondrel.demo ");
    const QString demoService = KeychainService::profileService();
    EXPECT_EQ(demoService, QStringLiteral("app.ondrel.Ondrel.demo"));
    // An empty value counts as no value and leads back to the default service.
    qputenv("ONDREL_SECRET_SERVICE", "");
    EXPECT_EQ(KeychainService::profileService(), AppConstants::bundleIdentifier);
    if (wasSet)
        qputenv("ONDREL_SECRET_SERVICE", saved);
    else
        qunsetenv("ONDREL_SECRET_SERVICE");

    // Signing in to the demo leaves the member's login as it was.
    InMemorySecretStore store;
    // Both keychains share one store and one account name, so the service name alone keeps their
    // items apart.
    KeychainService member(store, AppConstants::bundleIdentifier);
    KeychainService demo(store, demoService);
    const QString account = QStringLiteral("cred_velocourEmail");
    ASSERT_TRUE(member.save(QStringLiteral("ana@example.com"), account));
    ASSERT_TRUE(demo.save(QStringLiteral("demo@example.com"), account));
    EXPECT_EQ(member.load(account), QStringLiteral("ana@example.com"));
    EXPECT_EQ(demo.load(account), QStringLiteral("demo@example.com"));
}

} // namespace
