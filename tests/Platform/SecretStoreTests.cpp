/*
 * Runs the same save, read and remove steps against two kinds of secret store, chosen by a bool
 * parameter. SetUp builds the store through makeSecretStore and ends the test early when it gets
 * none, so the test bodies can use the pointer without checking it. A separate test covers an
 * in-memory store that is switched to unavailable.
 */
#include "support/InMemorySecretStore.h"

#include "support/SecretStoreBackend.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The same round trip against the in-memory store and the desktop's real Secret Service.
class SecretStoreTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        store = makeSecretStore(GetParam(), service);
        if (!store) {
            // A missing service is a failure only where the run demands one; elsewhere the test is
            // skipped.
            if (secretServiceRequired())
                FAIL() << "no Secret Service available";
            GTEST_SKIP() << "no Secret Service on this session bus";
        }
    }

    // A fresh name for each test keeps its entries apart from real secrets and from what an
    // earlier run left behind.
    const QString service =
        QStringLiteral("app.ondrel.tests.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::unique_ptr<SecretStore> store;
};

TEST_P(SecretStoreTest, SaveReadReplaceRemove)
{
    const QString account = QStringLiteral("cred_velocourPassword");
    EXPECT_FALSE(store->read(service, account));

    ASSERT_TRUE(store->save(service, account, QStringLiteral("first secret ✓")));
    EXPECT_EQ(store->read(service, account), QStringLiteral("first secret ✓"));

    ASSERT_TRUE(store->save(service, account, QStringLiteral("second")));
    EXPECT_EQ(store->read(service, account), QStringLiteral("second"));
    EXPECT_FALSE(store->read(service, QStringLiteral("vc_token")));

    EXPECT_TRUE(store->remove(service, account));
    EXPECT_FALSE(store->read(service, account));
    // Removing an account that is already gone still counts as success.
    EXPECT_TRUE(store->remove(service, account));
}

TEST_P(SecretStoreTest, ServicesAreKeptApart)
{
    const QString account = QStringLiteral("vc_token");
    const QString otherService = service + QStringLiteral(".other");
    ASSERT_TRUE(store->save(service, account, QStringLiteral("mine")));
    EXPECT_FALSE(store->read(otherService, account));
    store->remove(service, account);
}

// The parameter false stands for the in-memory store and true for the Secret Service, as the names
// below show.
INSTANTIATE_TEST_SUITE_P(Backends, SecretStoreTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &param) {
                             return param.param ? std::string("SecretService")
                                                : std::string("InMemory");
                         });

TEST(InMemorySecretStore, UnavailableStoreReadsNothingAndFailsSaves)
{
    InMemorySecretStore store;
    // Saved while the store works, so that the empty read below comes from its being unavailable.
    ASSERT_TRUE(store.save(QStringLiteral("s"), QStringLiteral("a"), QStringLiteral("v")));
    store.setAvailable(false);
    EXPECT_FALSE(store.read(QStringLiteral("s"), QStringLiteral("a")));
    EXPECT_FALSE(store.save(QStringLiteral("s"), QStringLiteral("a"), QStringLiteral("w")));
}

} // namespace
