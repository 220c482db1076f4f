#include "Platform/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

TEST(SingleInstanceTest, ASecondCopyAsksTheFirstToShowItsPanel)
{
    QTemporaryDir folder;
    QTemporaryDir profile;
    SingleInstance first(folder.path(), profile.path());
    ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
    // Only the owner may connect.
    EXPECT_EQ(QFileInfo(first.serverPath()).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                   QFileDevice::WriteOther),
              QFileDevice::Permissions());
    QSignalSpy requests(&first, &SingleInstance::showRequested);

    SingleInstance second(folder.path(), profile.path());
    EXPECT_EQ(second.claim(), SingleInstance::Claim::handedOver);
    EXPECT_TRUE(second.refusal().isEmpty());
    ASSERT_TRUE(requests.wait(2000));
    EXPECT_EQ(requests.size(), 1);
}

TEST(SingleInstanceTest, ASocketLeftByACrashedCopyDoesNotStopTheNextStart)
{
    QTemporaryDir folder;
    QFile stale(folder.filePath(QStringLiteral("ondrel.socket")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    QTemporaryDir profile;
    SingleInstance copy(folder.path(), profile.path());
    EXPECT_EQ(copy.claim(), SingleInstance::Claim::first);
}

// A second desktop session, or a home folder shared by two computers: the runtime folders differ.
TEST(SingleInstanceTest, ACopyWithAnotherRuntimeFolderOnTheSameProfileLeaves)
{
    QTemporaryDir firstSession;
    QTemporaryDir secondSession;
    QTemporaryDir profile;
    auto first = std::make_unique<SingleInstance>(firstSession.path(), profile.path());
    ASSERT_EQ(first->claim(), SingleInstance::Claim::first);

    // It cannot reach the first to show its panel, so it tells the member why it stops.
    SingleInstance second(secondSession.path(), profile.path());
    EXPECT_EQ(second.claim(), SingleInstance::Claim::refused);
    EXPECT_TRUE(second.refusal().contains(QStringLiteral("already running")))
        << second.refusal().toStdString();
    // Its own runtime folder stays free, for the copy that starts there once the first is gone.
    first.reset();
    SingleInstance third(secondSession.path(), profile.path());
    EXPECT_EQ(third.claim(), SingleInstance::Claim::first);
}

// A lock file that cannot be opened might hide a running copy: refused, with the file named.
struct UnopenableLock
{
    const char *name;
    bool inRuntimeFolder;
    const char *fileName;
};

class SingleInstanceUnopenableLock : public ::testing::TestWithParam<UnopenableLock>
{};

TEST_P(SingleInstanceUnopenableLock, RefusesToRunAndSaysWhy)
{
    QTemporaryDir session;
    QTemporaryDir profile;
    const UnopenableLock &lock = GetParam();
    const QString folder = lock.inRuntimeFolder ? session.path() : profile.path();
    ASSERT_TRUE(QDir(folder).mkdir(QLatin1String(lock.fileName)));

    SingleInstance copy(session.path(), profile.path());
    EXPECT_EQ(copy.claim(), SingleInstance::Claim::refused);
    EXPECT_TRUE(copy.refusal().contains(QStringLiteral("could not take its lock file")))
        << copy.refusal().toStdString();
    EXPECT_FALSE(QFileInfo::exists(copy.serverPath()));
    // Another copy with the same folders is refused the same way: neither runs.
    SingleInstance other(session.path(), profile.path());
    EXPECT_EQ(other.claim(), SingleInstance::Claim::refused);
}

INSTANTIATE_TEST_SUITE_P(
    Locks, SingleInstanceUnopenableLock,
    ::testing::Values(UnopenableLock{"ProfileLockIsAFolder", false, ".ondrel-instance.lock"},
                      UnopenableLock{"RuntimeLockIsAFolder", true, "ondrel.lock"}),
    [](const ::testing::TestParamInfo<UnopenableLock> &param) { return param.param.name; });

// The copy the updater starts while the old one, another process, still holds both locks.
TEST(SingleInstanceTest, ACopyStartedByTheUpdaterWaitsForTheQuittingOne)
{
    QTemporaryDir folder;
    QTemporaryDir profile;
    QLockFile runtimeLock(QDir(folder.path()).filePath(QStringLiteral("ondrel.lock")));
    FileLock profileLock(QDir(profile.path()).filePath(QStringLiteral(".ondrel-instance.lock")));
    ASSERT_TRUE(runtimeLock.tryLock(0));
    ASSERT_TRUE(profileLock.acquire());
    std::thread quitting([&runtimeLock, &profileLock] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        profileLock.release();
        runtimeLock.unlock();
    });

    SingleInstance relaunched(folder.path(), profile.path());
    const SingleInstance::Claim claim = relaunched.claim(SingleInstance::afterUpdatePatience);
    quitting.join();
    EXPECT_EQ(claim, SingleInstance::Claim::first);
}

} // namespace
