#include "Platform/EventStore/VdirFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct SyncCase
{
    const char *name;
    int written;
    bool oneMissing;
    bool synced;
};

class VdirFilesSync : public ::testing::TestWithParam<SyncCase>
{
protected:
    QTemporaryDir folder;
};

// Files written without a flush are flushed together; one that is gone fails the whole.
TEST_P(VdirFilesSync, FlushesEveryFileWrittenWithoutSync)
{
    QStringList paths;
    for (int index = 0; index < GetParam().written; ++index) {
        paths << folder.filePath(QStringLiteral("%1.ics").arg(index));
        ASSERT_TRUE(
            VdirFiles::write(paths.last(), QByteArray("item ") + QByteArray::number(index), false));
    }
    if (GetParam().oneMissing)
        paths << folder.filePath(QStringLiteral("gone.ics"));

    EXPECT_EQ(VdirFiles::syncFiles(paths), GetParam().synced);
    for (int index = 0; index < GetParam().written; ++index)
        EXPECT_EQ(VdirFiles::read(paths.at(index)),
                  QByteArray("item ") + QByteArray::number(index));
}

INSTANTIATE_TEST_SUITE_P(Files, VdirFilesSync,
                         ::testing::Values(SyncCase{"None", 0, false, true},
                                           SyncCase{"One", 1, false, true},
                                           SyncCase{"MoreThanThreads", 40, false, true},
                                           SyncCase{"OneGone", 40, true, false}),
                         [](const auto &param) { return std::string(param.param.name); });

// A commit's leftovers are hidden files with the temporary suffix; nothing else in the folder
// is one, whatever its name looks like.
TEST(VdirFiles, TemporaryFilesAreHiddenRegularFilesWithTheSuffixOnly)
{
    QTemporaryDir folder;
    for (const char *name : {".a.ics.ondrel-tmp", ".b.ondrel-tmp", "c.ics.ondrel-tmp",
                             ".d.ics.ondrel-tmp.x", "e.ics", ".ondrel-tmp-f"})
        ASSERT_TRUE(VdirFiles::write(folder.filePath(QString::fromUtf8(name)), "x", false));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral(".g.ics.ondrel-tmp")));

    QStringList found = VdirFiles::temporaryFiles(folder.path());
    found.sort();
    EXPECT_EQ(found,
              QStringList({QStringLiteral(".a.ics.ondrel-tmp"), QStringLiteral(".b.ondrel-tmp")}));
}

} // namespace
