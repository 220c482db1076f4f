/*
 * Checks that a file is replaced whole or left as it was, that its permissions come out right, and
 * that the remains of interrupted saves are known by name and cleared at start. The fixture keeps
 * one config file below a temporary home, and its tests look at contents, permission bits and
 * folder listings after a write. The leftover rule is tested on names alone first, then through
 * prepareFolders on real folders.
 */
#include "Platform/AppPaths.h"
#include "Platform/AtomicFile.h"
#include "support/FileSizeLimit.h"
#include "support/TemporaryHome.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Owner, group and others; Qt's "user" bits repeat the owner's for the owner.
constexpr auto permissionBits = QFileDevice::Permissions::fromInt(0x7077);

class AtomicFileTest : public ::testing::Test
{
protected:
    // A file that can't be opened gives the same empty result as an empty file.
    static QByteArray contents(const QString &filePath)
    {
        QFile file(filePath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Hidden files are listed too, so a temporary file with a leading dot would not go unnoticed.
    QStringList folderEntries() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

    TemporaryHome home;
    // Built from home, as path is from folder, so the three must stay in this order.
    QString folder = home.filePath(QStringLiteral("config/Ondrel"));
    QString path = folder + QStringLiteral("/config.json");
};

TEST_F(AtomicFileTest, AWriteThatCannotFinishKeepsTheOldFileAndSaysWhy)
{
    const QByteArray old = R"({"isWoman": true})";
    ASSERT_TRUE(TestFiles::write(path, old));
    // Smaller than any write buffer, larger than the room left.
    const QByteArray larger(4096, 'x');
    std::optional<QString> error;
    {
        // The limit holds for this block only, so the checks below run without it. 4096 bytes
        // against 1024 may fail only when the buffer is flushed, and replace has to report that
        // too.
        const FileSizeLimit full(1024);
        error = AtomicFile::replace(path, larger);
    }
    ASSERT_TRUE(error.has_value());
    // The system's own text for a file over its size limit.
    EXPECT_EQ(*error, QStringLiteral("File too large"));
    EXPECT_EQ(contents(path), old);
    // One entry means that the failed write has taken its temporary file away.
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("config.json")});
}

TEST_F(AtomicFileTest, PermissionsAreKeptOrSetExactly)
{
    ASSERT_TRUE(TestFiles::write(path, "old"));
    // Owner read and write plus group read, 0640. A new file would commonly get other bits, so
    // finding these again shows they were carried over from the old file.
    const auto shared = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, shared));
    ASSERT_TRUE(AtomicFile::write(path, "new"));
    EXPECT_EQ(contents(path), "new");
    EXPECT_EQ(QFile::permissions(path) & permissionBits, shared & permissionBits);

    // Permissions that are passed in win over those the file has.
    ASSERT_TRUE(AtomicFile::write(path, "secret", AtomicFile::ownerOnly));
    EXPECT_EQ(QFile::permissions(path) & permissionBits, AtomicFile::ownerOnly & permissionBits);
}

TEST_F(AtomicFileTest, MissingFoldersAreMadeOwnerOnly)
{
    const QString deep = home.filePath(QStringLiteral("cache/Ondrel/sub/sessions.json"));
    ASSERT_TRUE(AtomicFile::write(deep, "{}"));
    const auto ownerOnlyFolder =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // Checks the folders in between as well as the last one, since all three were missing.
    for (const QString &created : {QStringLiteral("cache"), QStringLiteral("cache/Ondrel"),
                                   QStringLiteral("cache/Ondrel/sub")}) {
        EXPECT_EQ(QFile::permissions(home.filePath(created)) & permissionBits, ownerOnlyFolder)
            << created.toStdString();
    }
}

struct NameCase
{
    const char *name;
    const char *fileName;
    bool leftover;
};

class AtomicFileLeftover : public ::testing::TestWithParam<NameCase>
{};

TEST_P(AtomicFileLeftover, IsRecognisedByItsName)
{
    EXPECT_EQ(AtomicFile::isLeftover(QString::fromLatin1(GetParam().fileName)),
              GetParam().leftover);
}

// A leftover is a file name with an extension, followed by a dot and exactly six letters or
// digits. "config.json.abc" has only three. "notes.VyeYdK" has no extension before the six, so
// they may be the file's own ending.
INSTANTIATE_TEST_SUITE_P(
    Names, AtomicFileLeftover,
    ::testing::Values(NameCase{"AttributesCache", "sessionAttributes.json.VyeYdK", true},
                      NameCase{"Config", "config.json.a1B2c3", true},
                      NameCase{"LogFile", "debug-2026-01-05.log.Zz09aQ", true},
                      NameCase{"TheFileItself", "sessionAttributes.json", false},
                      NameCase{"DamagedCopy", "config.json.damaged-20260105-101500", false},
                      NameCase{"ShortSuffix", "config.json.abc", false},
                      NameCase{"NoExtension", "notes.VyeYdK", false}),
    [](const ::testing::TestParamInfo<NameCase> &param) { return param.param.name; });

TEST(AppFolders, StartMakesTheFoldersOwnerOnlyAndRemovesKilledSaves)
{
    // Comes before the AppPaths calls, so that the folders they name lie in the temporary home.
    const TemporaryHome home;
    const QString config = AppPaths::configDirectory();
    const QString cache = AppPaths::cacheDirectory();
    ASSERT_TRUE(TestFiles::write(config + QStringLiteral("/config.json"), "{}"));
    ASSERT_TRUE(
        TestFiles::write(config + QStringLiteral("/config.json.damaged-20260105-101500"), "{"));
    ASSERT_TRUE(TestFiles::write(config + QStringLiteral("/defaults.json.Qm3xT0"), ""));
    ASSERT_TRUE(TestFiles::write(cache + QStringLiteral("/sessionAttributes.json.VyeYdK"), "{"));
    ASSERT_TRUE(
        TestFiles::write(AppPaths::logDirectory() + QStringLiteral("/debug.log.a1B2c3"), "#"));
    // As an earlier version left it: readable by everyone.
    ASSERT_TRUE(QFile::setPermissions(config, QFileDevice::Permissions::fromInt(0x7755)));

    // One call has to clear the leftovers from three folders, whether empty or half written, keep
    // the damaged copy, and tighten a folder that already exists.
    AppPaths::prepareFolders();

    // The listing is sorted by name, so the expected names stand in that order.
    EXPECT_EQ(QDir(config).entryList(QDir::Files),
              QStringList({QStringLiteral("config.json"),
                           QStringLiteral("config.json.damaged-20260105-101500")}));
    EXPECT_TRUE(QDir(cache).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(AppPaths::logDirectory()).entryList(QDir::Files).isEmpty());
    const auto ownerOnlyFolder =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    for (const QString &folder :
         {config, cache, AppPaths::stateDirectory(), AppPaths::dataDirectory()}) {
        EXPECT_EQ(QFile::permissions(folder) & permissionBits, ownerOnlyFolder)
            << folder.toStdString();
    }
}

} // namespace
