#include "Platform/SingleInstance.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(SingleInstanceTest, ASecondCopyAsksTheFirstToShowItsPanel)
{
    QTemporaryDir folder;
    SingleInstance first(folder.path());
    ASSERT_TRUE(first.claim());
    // Only the owner may connect.
    EXPECT_EQ(QFileInfo(first.serverPath()).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                   QFileDevice::WriteOther),
              QFileDevice::Permissions());
    QSignalSpy requests(&first, &SingleInstance::showRequested);

    SingleInstance second(folder.path());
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
    SingleInstance copy(folder.path());
    EXPECT_TRUE(copy.claim());
}

} // namespace
