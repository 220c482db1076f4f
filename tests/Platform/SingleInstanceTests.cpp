#include "Platform/SingleInstance.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(SingleInstanceTest, ASecondCopyAsksTheFirstToShowItsPanel)
{
    QTemporaryDir folder;
    QTemporaryDir profile;
    SingleInstance first(folder.path(), profile.path());
    ASSERT_TRUE(first.claim());
    // Only the owner may connect.
    EXPECT_EQ(QFileInfo(first.serverPath()).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                   QFileDevice::WriteOther),
              QFileDevice::Permissions());
    QSignalSpy requests(&first, &SingleInstance::showRequested);

    SingleInstance second(folder.path(), profile.path());
    EXPECT_FALSE(second.claim());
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
    EXPECT_TRUE(copy.claim());
}

// A second desktop session, or a home folder shared by two computers: the runtime folders differ.
TEST(SingleInstanceTest, ACopyWithAnotherRuntimeFolderOnTheSameProfileLeaves)
{
    QTemporaryDir firstSession;
    QTemporaryDir secondSession;
    QTemporaryDir profile;
    auto first = std::make_unique<SingleInstance>(firstSession.path(), profile.path());
    ASSERT_TRUE(first->claim());

    SingleInstance second(secondSession.path(), profile.path());
    EXPECT_FALSE(second.claim());
    // Its own runtime folder stays free, for the copy that starts there once the first is gone.
    first.reset();
    SingleInstance third(secondSession.path(), profile.path());
    EXPECT_TRUE(third.claim());
}

} // namespace
