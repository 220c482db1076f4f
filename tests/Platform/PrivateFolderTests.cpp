/*
 * Checks that prepare makes a folder, or narrows an existing one, to mode 0700, and gives a reason
 * when the path cannot serve as the user's own folder. Success is nullopt, so a value in the
 * result means refusal.
 */
#include "Platform/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t modeOf(const QString &path)
{
    struct stat status
    {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky.
    // lstat describes a link itself, not its target.
    return status.st_mode & 07777;
}

class PrivateFolderTest : public ::testing::Test
{
protected:
    QString path() const { return parent.filePath(QStringLiteral("OndrelReports")); }
    QTemporaryDir parent;
};

TEST_F(PrivateFolderTest, MakesTheFolderOwnerOnly)
{
    EXPECT_EQ(PrivateFolder::prepare(path()), std::nullopt);
    EXPECT_EQ(modeOf(path()), 0700u);
    // A folder that is already right is accepted again, so prepare can be called on every use.
    EXPECT_EQ(PrivateFolder::prepare(path()), std::nullopt);
}

TEST_F(PrivateFolderTest, NarrowsAnOwnFolderLeftOpen)
{
    ASSERT_TRUE(QDir().mkdir(path()));
    ::chmod(QFile::encodeName(path()).constData(), 0777);
    EXPECT_EQ(PrivateFolder::prepare(path()), std::nullopt);
    EXPECT_EQ(modeOf(path()), 0700u);
}

TEST_F(PrivateFolderTest, RefusesALinkInItsPlace)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), path()));
    EXPECT_TRUE(PrivateFolder::prepare(path()).has_value());
}

TEST_F(PrivateFolderTest, RefusesAFileInItsPlaceAndAMissingParent)
{
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(PrivateFolder::prepare(path()).has_value());
    EXPECT_TRUE(PrivateFolder::prepare(parent.filePath(QStringLiteral("missing/OndrelReports")))
                    .has_value());
}

TEST_F(PrivateFolderTest, RefusesAFolderOfAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a folder of another user needs root";
    ASSERT_TRUE(QDir().mkdir(path()));
    // The folder must change hands before prepare sees it, and only root may give a folder away.
    ASSERT_EQ(::chown(QFile::encodeName(path()).constData(), 65534, 65534), 0);
    const auto reason = PrivateFolder::prepare(path());
    ASSERT_TRUE(reason.has_value());
    EXPECT_TRUE(reason->contains(QStringLiteral("another user")));
}

} // namespace
