/*
 * Checks the two ways acquire() can return false: a path that cannot be locked leaves an errno
 * value in failure(), while a lock held through another FileLock leaves failure() empty once the
 * timeout runs out.
 */
#include "Platform/FileLock.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// A lock that cannot be taken fails closed: whoever asked must not go on as if it held it.
struct Unavailable
{
    const char *name;
    const char *path;
    bool makeFolderThere;
    int error;
};

class FileLockUnavailable : public ::testing::TestWithParam<Unavailable>
{};

TEST_P(FileLockUnavailable, IsNotHeldAndSaysWhy)
{
    QTemporaryDir folder;
    const Unavailable &test = GetParam();
    const QString path = QDir(folder.path()).filePath(QLatin1String(test.path));
    // Puts a directory at the lock path itself, hence EISDIR. In the other case "gone" is never
    // created, hence ENOENT.
    if (test.makeFolderThere) {
        ASSERT_TRUE(QDir().mkpath(path));
    }

    FileLock lock(path);
    EXPECT_FALSE(lock.acquire(std::chrono::milliseconds(100)));
    EXPECT_EQ(lock.depth(), 0);
    // An empty failure() compares unequal to any int, so a plain timeout would not pass here.
    EXPECT_EQ(lock.failure(), test.error);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FileLockUnavailable,
    ::testing::Values(Unavailable{"AFolderInItsPlace", "held.lock", true, EISDIR},
                      Unavailable{"AMissingFolder", "gone/held.lock", false, ENOENT}),
    [](const ::testing::TestParamInfo<Unavailable> &param) { return param.param.name; });

TEST(FileLockTest, AnotherHolderIsWaitedForThenRefusedWithoutAFailure)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("held.lock"));
    FileLock first(path);
    ASSERT_TRUE(first.acquire());
    FileLock second(path);
    EXPECT_FALSE(second.acquire(std::chrono::milliseconds(100)));
    EXPECT_EQ(second.failure(), std::nullopt);

    // The same object tries again after its timeout; a depth of 1 shows that the refused attempt
    // was not counted.
    first.release();
    EXPECT_TRUE(second.acquire());
    EXPECT_EQ(second.depth(), 1);
}

} // namespace
