/*
 * Pins down which network addresses the program uses and which replacements it accepts. The tests
 * that read the configured addresses first set three environment variables through a scope guard,
 * then call Endpoints, so the result does not depend on the shell that started them. The process
 * environment is the state they share, and the guards put it back when each test ends. Two
 * parameterised suites need no environment: they pass one address at a time to the override check
 * and the feed check and compare the verdict with a table.
 */
#include "Services/Network/Endpoints.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Sets an environment variable for the lifetime of the object. It has to be a named local: an
// unnamed temporary would restore the old value before the next statement ran.
class ScopedVariable
{
public:
    // The old value and the set flag are read in the initialiser list, before the body overwrites
    // the variable. Only the pointer to the name is kept, so the name must outlive the object, as
    // a string literal does.
    ScopedVariable(const char *name, const QByteArray &value)
        : m_name(name)
        , m_saved(qgetenv(name))
        , m_wasSet(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        // An unset variable and one set to nothing both read back as empty, so the flag decides
        // between restoring and removing.
        if (m_wasSet)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    QByteArray m_saved;
    bool m_wasSet;
};

TEST(Endpoints, FixedAddressesAreOursAndSecure)
{
    const ScopedVariable relay("ONDREL_RELAY_URL", {});
    const ScopedVariable rating("ONDREL_RATING_URL", {});
    const ScopedVariable feed("ONDREL_FEED_URL", {});
    // ratingLookupPage() is compared separately below because it ends in a slash, which this loop
    // forbids. The streamed address tells which entry failed.
    for (const QString &address : QStringList{Endpoints::relayBase(), Endpoints::relayOrigin(),
                                              Endpoints::ratingBase(), Endpoints::updateFeed()} +
                                      Endpoints::supportLinks()) {
        EXPECT_TRUE(address.startsWith(QStringLiteral("https://"))) << address.toStdString();
        EXPECT_FALSE(address.endsWith(QLatin1Char('/'))) << address.toStdString();
    }
    EXPECT_TRUE(Endpoints::ratingBase().endsWith(QStringLiteral("/api/dupr")));
    EXPECT_EQ(Endpoints::ratingLookupPage(),
              QStringLiteral("https://ratings.ondrel.example/lookup#/"));
    EXPECT_EQ(Endpoints::supportLinks().size(), 4);
    EXPECT_TRUE(Endpoints::supportAddress().contains(QLatin1Char('@')));
}

TEST(Endpoints, EnvironmentOverridesTheFirstThree)
{
    // The trailing slash is deliberate: relayBase() must return the address without it.
    const ScopedVariable relay("ONDREL_RELAY_URL", "http://127.0.0.1:4100/");
    const ScopedVariable rating("ONDREL_RATING_URL", "http://127.0.0.1:4100/api/dupr");
    const ScopedVariable feed("ONDREL_FEED_URL", "http://127.0.0.1:4100/feed.xml");
    EXPECT_EQ(Endpoints::relayBase(), QStringLiteral("http://127.0.0.1:4100"));
    EXPECT_EQ(Endpoints::ratingBase(), QStringLiteral("http://127.0.0.1:4100/api/dupr"));
    // The lookup page has no variable of its own here, yet it must move to the overridden host,
    // with /lookup#/ in place of /api/dupr.
    EXPECT_EQ(Endpoints::ratingLookupPage(), QStringLiteral("http://127.0.0.1:4100/lookup#/"));
    EXPECT_EQ(Endpoints::updateFeed(), QStringLiteral("http://127.0.0.1:4100/feed.xml"));
}

struct OverrideCase
{
    const char *name;
    const char *address;
    bool allowed;
};

class Overrides : public ::testing::TestWithParam<OverrideCase>
{};

TEST_P(Overrides, AreHttpsOrPlainHttpToThisComputer)
{
    EXPECT_EQ(Endpoints::isAllowedOverride(QString::fromUtf8(GetParam().address)),
              GetParam().allowed);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, Overrides,
    ::testing::Values(OverrideCase{"Https", "https://relay.example.net/base", true},
                      OverrideCase{"HttpToLoopback", "http://127.0.0.1:4100", true},
                      OverrideCase{"HttpToLoopbackRange", "http://127.8.0.1:4100/x", true},
                      OverrideCase{"HttpToIPv6Loopback", "http://[::1]:4100", true},
                      OverrideCase{"HttpToAnotherHost", "http://relay.example.net", false},
                      OverrideCase{"HttpToALocalName", "http://localhost.example.net", false},
                      OverrideCase{"HttpToTheNetwork", "http://192.168.1.5:4100", false},
                      OverrideCase{"OtherScheme", "ftp://127.0.0.1/feed.xml", false},
                      OverrideCase{"NoHost", "https:///feed.xml", false},
                      OverrideCase{"NotAnAddress", "relay.example.net", false}),
    [](const ::testing::TestParamInfo<OverrideCase> &param) { return param.param.name; });

TEST(Endpoints, ARefusedOverrideGivesOneLineWhereOverridesAreChecked)
{
    const ScopedVariable relay("ONDREL_RELAY_URL", "http://relay.example.net");
    const ScopedVariable rating("ONDREL_RATING_URL", "http://127.0.0.1:4100/api/dupr");
    // Https is accepted for any host, so only the relay variable is refused and exactly one line
    // is expected.
    const ScopedVariable feed("ONDREL_FEED_URL", "https://127.0.0.1:4100/feed.xml");

    // The whole message is compared, so a change of wording must be made here too. Passing the
    // flag explicitly exercises both outcomes whatever checksOverrides() returns.
    EXPECT_EQ(Endpoints::refusedOverrides(true),
              QStringList{QStringLiteral(
                  "ONDREL_RELAY_URL ignored: an address given there must be https, or http to "
                  "this computer (127.0.0.1); the built-in address is used.")});
    EXPECT_TRUE(Endpoints::refusedOverrides(false).isEmpty());
    // Where overrides are checked, the refused relay address falls back to the built-in one;
    // elsewhere it is used as given.
    EXPECT_EQ(Endpoints::relayBase(), Endpoints::checksOverrides()
                                          ? QStringLiteral("https://relay.ondrel.example")
                                          : QStringLiteral("http://relay.example.net"));
}

struct FeedAddressCase
{
    const char *name;
    const char *address;
    bool accepted;

    // GoogleTest finds this through argument-dependent lookup and prints the case name instead of
    // the raw bytes of the struct.
    friend void PrintTo(const FeedAddressCase &c, std::ostream *out) { *out << c.name; }
};

class FeedAddressTest : public ::testing::TestWithParam<FeedAddressCase>
{};

TEST_P(FeedAddressTest, OnlyHttpsOrPlainHttpToThisMachineIsAccepted)
{
    EXPECT_EQ(Endpoints::isAcceptedFeedAddress(QUrl(QString::fromUtf8(GetParam().address))),
              GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Endpoints, FeedAddressTest,
    ::testing::Values(
        FeedAddressCase{"Https", "https://updates.ondrel.example/appcast.xml", true},
        FeedAddressCase{"HttpToLoopback", "http://127.0.0.1:4100/updates/appcast.xml", true},
        FeedAddressCase{"HttpToLoopbackSix", "http://[::1]:4100/updates/appcast.xml", true},
        FeedAddressCase{"HttpToAnotherHost", "http://updates.ondrel.example/appcast.xml", false},
        FeedAddressCase{"HttpToANameForLoopback", "http://localhost:4100/appcast.xml", false},
        FeedAddressCase{"HttpToAPrivateAddress", "http://192.168.1.2/appcast.xml", false},
        FeedAddressCase{"OtherScheme", "file:///tmp/appcast.xml", false},
        FeedAddressCase{"NoHost", "https:///appcast.xml", false}),
    [](const ::testing::TestParamInfo<FeedAddressCase> &param) {
        return std::string(param.param.name);
    });

} // namespace
