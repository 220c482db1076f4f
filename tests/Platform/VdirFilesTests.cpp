/*
 * Checks the file helpers for a folder of .ics items: flushing many files together, finding
 * leftover temporary files, and reading with limits on size. The bounded readers give nullopt when
 * they refuse a file, which differs from a file that is read but has lines left out. The flush and
 * long-line tests take their cases from tables, each case with its own temporary folder.
 */
#include "Platform/EventStore/VdirFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// One row of the flush test: how many files to write, whether to add a path that was never
// written, and the result expected from syncFiles.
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
        // The last argument turns off the flush for each single file, leaving that work to
        // syncFiles.
        ASSERT_TRUE(
            VdirFiles::write(paths.last(), QByteArray("item ") + QByteArray::number(index), false));
    }
    if (GetParam().oneMissing)
        paths << folder.filePath(QStringLiteral("gone.ics"));

    EXPECT_EQ(VdirFiles::syncFiles(paths), GetParam().synced);
    // The contents must be intact even when the flush as a whole failed.
    for (int index = 0; index < GetParam().written; ++index)
        EXPECT_EQ(VdirFiles::readAtMost(paths.at(index), 100),
                  QByteArray("item ") + QByteArray::number(index));
}

// An empty list counts as flushed. With 40 files and one path that does not exist, the result is
// false.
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
    // Only the first two qualify. The third is not hidden, the fourth and sixth do not end in the
    // suffix, and the fifth has neither mark.
    for (const char *name : {".a.ics.ondrel-tmp", ".b.ondrel-tmp", "c.ics.ondrel-tmp",
                             ".d.ics.ondrel-tmp.x", "e.ics", ".ondrel-tmp-f"})
        ASSERT_TRUE(VdirFiles::write(folder.filePath(QString::fromUtf8(name)), "x", false));
    // Hidden and with the right suffix, but a folder, so it must not be listed.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral(".g.ics.ondrel-tmp")));

    QStringList found = VdirFiles::temporaryFiles(folder.path());
    found.sort();
    EXPECT_EQ(found,
              QStringList({QStringLiteral(".a.ics.ondrel-tmp"), QStringLiteral(".b.ondrel-tmp")}));
}

// What is not a regular file is turned away at once, a link too where links are refused.
TEST(VdirFiles, BoundedReadsTakeOnlyRegularFiles)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("file"));
    const QString link = folder.filePath(QStringLiteral("link"));
    const QString pipe = folder.filePath(QStringLiteral("pipe"));
    const QString device = folder.filePath(QStringLiteral("device"));
    ASSERT_TRUE(VdirFiles::write(file, "A:1\r\n", true));
    ASSERT_TRUE(QFile::link(file, link));
    // Opening a pipe for reading normally blocks until a writer comes, so a reader that did not
    // guard against it would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // A device that never reaches an end, behind a link, so following the link must still lead to
    // a refusal.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    // Far above the five bytes of the file, so that no refusal below comes from a size limit.
    const VdirFiles::LineBounds bounds{.file = 100, .line = 100, .kept = 100};

    EXPECT_EQ(VdirFiles::readAtMost(file, 100, VdirFiles::Links::refuse), "A:1\r\n");
    EXPECT_EQ(VdirFiles::readAtMost(link, 100), "A:1\r\n");
    EXPECT_EQ(VdirFiles::readShortLines(link, bounds), "A:1\r\n");
    EXPECT_FALSE(VdirFiles::readAtMost(link, 100, VdirFiles::Links::refuse));
    for (const QString &other : {pipe, device, folder.path()}) {
        EXPECT_FALSE(VdirFiles::readAtMost(other, 100)) << other.toStdString();
        EXPECT_FALSE(VdirFiles::readShortLines(other, bounds)) << other.toStdString();
    }
}

// A line that ends where the reading's buffer ends, followed by a folded part.
QByteArray foldedAcrossTheBuffer()
{
    // The two bytes of "X:", 65532 letters and the line break make 65536 bytes. The space that
    // marks the folded part is then the first byte after the buffer, so the reader cannot decide
    // on the line before it has read on.
    return "X:" + QByteArray(65536 - 4, 'a') + "\r\n folded\r\nB:2\r\n";
}

// One row of the line test. An expected value of nullopt means that the whole read is refused, not
// that no line was left.
struct ShortLines
{
    const char *name;
    QByteArray contents;
    VdirFiles::LineBounds bounds;
    std::optional<QByteArray> kept;
};

class VdirFilesShortLines : public ::testing::TestWithParam<ShortLines>
{
protected:
    QTemporaryDir folder;
};

TEST_P(VdirFilesShortLines, LeaveOutOverlongLinesWithinTheirBounds)
{
    const QString file = folder.filePath(QStringLiteral("item.ics"));
    ASSERT_TRUE(VdirFiles::write(file, GetParam().contents, true));
    EXPECT_EQ(VdirFiles::readShortLines(file, GetParam().bounds), GetParam().kept);
}

constexpr VdirFiles::LineBounds roomy{.file = 1 << 20, .line = 12, .kept = 1 << 20};

// The limit of 12 applies to a line together with its folded parts. In foldedPartsCountTogether
// the three pieces take 6 bytes each with their breaks, 18 in all, so the line goes although each
// piece alone would fit. "C:1" with its folded " 2" takes 9 and stays. The last two cases use a
// file of 10 bytes: a file limit of 9 refuses it, and so does a kept limit of 9, which gives
// nullopt rather than a shortened text.
INSTANTIATE_TEST_SUITE_P(
    Files, VdirFilesShortLines,
    ::testing::Values(
        ShortLines{"shortLinesStay", "A:1\r\nB:2\r\n", roomy, "A:1\r\nB:2\r\n"},
        ShortLines{"theLastLineNeedsNoBreak", "A:1\r\nB:2", roomy, "A:1\r\nB:2"},
        ShortLines{"aLongLineGoesWithItsFoldedParts",
                   "A:1\r\nATTACH:xxxxxxxxxx\r\n yyyy\r\n\tzzzz\r\nB:2\r\n", roomy,
                   "A:1\r\nB:2\r\n"},
        ShortLines{"foldedPartsCountTogether", "A:1\r\nC:12\r\n 345\r\n 678\r\n", roomy, "A:1\r\n"},
        ShortLines{"aFoldedLineWithinTheBoundStays", "C:1\r\n 2\r\n", roomy, "C:1\r\n 2\r\n"},
        ShortLines{"aFoldAtTheBufferEndKeepsTheLine",
                   foldedAcrossTheBuffer(),
                   {.file = 1 << 20, .line = 1 << 20, .kept = 1 << 20},
                   foldedAcrossTheBuffer()},
        ShortLines{"aFoldAtTheBufferEndGoesWithTheLine",
                   foldedAcrossTheBuffer(),
                   {.file = 1 << 20, .line = 1000, .kept = 1 << 20},
                   "B:2\r\n"},
        ShortLines{"aLargerFileIsNotRead",
                   "A:1\r\nB:2\r\n",
                   {.file = 9, .line = 12, .kept = 100},
                   std::nullopt},
        ShortLines{"tooMuchKeptIsNothing",
                   "A:1\r\nB:2\r\n",
                   {.file = 100, .line = 12, .kept = 9},
                   std::nullopt}),
    [](const auto &param) { return std::string(param.param.name); });

} // namespace
