/*
 * Exercises ConfigFile against real files in a temporary home: choosing the path, reading, merging
 * and writing JSON. The fixture supplies the path and raw byte access, so a test can plant damaged
 * content or inspect the stored text without going through ConfigFile. Two result conventions run
 * through the tests: read gives an optional object, while write gives an optional error text, so
 * an empty result from write means success. Failure tests check both the reported reason and what
 * is left on disk.
 */
#include "Stores/ConfigFile.h"
#include "Stores/LogCapture.h"
#include "support/FileSizeLimit.h"
#include "support/TemporaryHome.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

class ConfigFileTest : public ::testing::Test
{
protected:
    // Replaces the whole file, as WriteOnly truncates. The ASSERT leaves only this helper when
    // opening fails, so the calling test still continues. The local QFile closes on return, which
    // flushes the bytes before a test reads them.
    void writeRaw(const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // An unopenable file and an empty one both come back as an empty array.
    QByteArray readRaw() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Must stay declared before path, whose initializer calls it; members are built in declaration
    // order.
    TemporaryHome home;
    QString path = home.filePath(QStringLiteral("config.json"));
};

TEST_F(ConfigFileTest, DefaultPathIsInTheConfigFolder)
{
    const QString defaultPath = ConfigFile::defaultPath();
    EXPECT_EQ(defaultPath, home.filePath(QStringLiteral("xdg_config_home/Ondrel/config.json")));
    // The folder itself must exist once defaultPath returns, even though this test writes no file.
    EXPECT_TRUE(QFileInfo(QFileInfo(defaultPath).absolutePath()).isDir());
}

TEST_F(ConfigFileTest, OnlyAnObjectReads)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool readable;
    };
    // Valid JSON is not enough: the list parses, yet has no value because its top level is not an
    // object.
    const QList<Case> cases = {
        {"object", R"({"isWoman": true})", true},
        {"truncated", R"({"isWoman": tr)", false},
        {"not JSON", "isWoman = true", false},
        {"a list", "[1, 2]", false},
        {"empty", "", false},
    };
    for (const Case &testCase : cases) {
        // Each case writes the file afresh, since reading a damaged one moves it away from path.
        writeRaw(testCase.bytes);
        EXPECT_EQ(ConfigFile::read(path).has_value(), testCase.readable) << testCase.name;
    }
    QFile::remove(path);
    EXPECT_FALSE(ConfigFile::read(path));
}

// The result starts from base, takes values from settings, then lacks the stale keys. Here isWoman
// goes from false to true, calendarAccountId is added, and futureOption survives although settings
// never mentions it.
TEST_F(ConfigFileTest, MergeKeepsUnknownKeysAndDropsStaleOnes)
{
    const QJsonObject base{
        {QStringLiteral("futureOption"), QJsonObject{{QStringLiteral("x"), 1}}},
        {QStringLiteral("preferredSchedule"), QJsonObject()},
        {QStringLiteral("homeClubId"), 7},
        {QStringLiteral("duprPlayerId"), QStringLiteral("old")},
        {QStringLiteral("duprPlayerName"), QStringLiteral("Ana")},
        {QStringLiteral("autoDeleteRemindersAfterBooking"), true},
        {QStringLiteral("duprManualMode"), false},
        {QStringLiteral("isWoman"), false},
    };
    // autoDeleteRemindersAfterBooking is in both inputs but absent from the expected result, so
    // dropping stale keys must also cover those arriving through settings.
    const QJsonObject settings{
        {QStringLiteral("isWoman"), true},
        {QStringLiteral("calendarAccountId"), QStringLiteral("local")},
        {QStringLiteral("autoDeleteRemindersAfterBooking"), true},
    };
    const QJsonObject expected{
        {QStringLiteral("futureOption"), QJsonObject{{QStringLiteral("x"), 1}}},
        {QStringLiteral("preferredSchedule"), QJsonObject()},
        {QStringLiteral("isWoman"), true},
        {QStringLiteral("calendarAccountId"), QStringLiteral("local")},
    };
    EXPECT_EQ(ConfigFile::merged(base, settings), expected);
}

TEST_F(ConfigFileTest, WritesSortedIndentedJsonOverTheOldFile)
{
    // Unparsable old content must not stop a write from replacing it.
    writeRaw("{ truncated");
    const QJsonObject object{{QStringLiteral("zeta"), 1},
                             {QStringLiteral("alpha"), QJsonArray{1, 2}},
                             {QStringLiteral("mid"), QJsonObject{{QStringLiteral("b"), true},
                                                                 {QStringLiteral("a"), false}}}};
    EXPECT_FALSE(ConfigFile::write(path, object));

    const QByteArray written = readRaw();
    EXPECT_EQ(QJsonDocument::fromJson(written).object(), object);
    EXPECT_TRUE(written.contains('\n'));
    // The search includes both quotes, so looking for "a" cannot match inside "alpha". A missing
    // key would give -1, but the round-trip comparison above already rules that out.
    const auto alpha = written.indexOf("\"alpha\"");
    const auto mid = written.indexOf("\"mid\"");
    const auto zeta = written.indexOf("\"zeta\"");
    EXPECT_LT(alpha, mid);
    EXPECT_LT(mid, zeta);
    EXPECT_LT(written.indexOf("\"a\""), written.indexOf("\"b\""));
    // Being last, zeta has no comma after it; the space and line break would be absent from
    // compact JSON.
    EXPECT_TRUE(written.contains("\"zeta\": 1\n"));
}

TEST_F(ConfigFileTest, AFailedWriteReportsWhyAndLeavesNoFile)
{
    // A file where the folder should be.
    ASSERT_TRUE(TestFiles::write(home.filePath(QStringLiteral("blocked")), "x"));
    const QString unreachable = home.filePath(QStringLiteral("blocked/config.json"));
    const auto error = ConfigFile::write(unreachable, {{QStringLiteral("a"), 1}});
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->isEmpty());
    EXPECT_FALSE(QFileInfo::exists(unreachable));
}

// An existing config must survive a write that fails midway, so the old object is stored first and
// read back afterwards.
TEST_F(ConfigFileTest, AWriteThatRunsOutOfRoomKeepsTheOldFileAndSaysWhy)
{
    const QJsonObject old{{QStringLiteral("isWoman"), true}};
    ASSERT_FALSE(ConfigFile::write(path, old));
    std::optional<QString> error;
    {
        // The 1000-character value alone exceeds the 64-byte limit. The inner scope ends the
        // limit's lifetime before the checks run.
        const FileSizeLimit full(64);
        error = ConfigFile::write(path, {{QStringLiteral("priorities"), QString(1000, u'x')}});
    }
    EXPECT_EQ(error, QStringLiteral("File too large"));
    EXPECT_EQ(ConfigFile::read(path), old);
}

TEST_F(ConfigFileTest, ADamagedFileIsKeptBesideItWithOneWarning)
{
    // Constructed before the damaged read because its constructor clears the shared log; the later
    // count of one warning depends on that.
    const LogCapture logs;
    const QByteArray damaged = R"({"isWoman": tr)";
    writeRaw(damaged);
    EXPECT_FALSE(ConfigFile::read(path));
    EXPECT_FALSE(QFileInfo::exists(path));

    const QFileInfoList kept =
        QDir(home.path()).entryInfoList({QStringLiteral("config.json.damaged-*")});
    ASSERT_EQ(kept.size(), 1);
    // The suffix is eight digits, a hyphen and six digits, with nothing after it.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^config\\.json\\.damaged-\\d{8}-\\d{6}$"))
                    .match(kept.first().fileName())
                    .hasMatch())
        << kept.first().fileName().toStdString();
    QFile copy(kept.first().filePath());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), damaged);
    ASSERT_EQ(logs.warnings().size(), 1);
    EXPECT_TRUE(logs.warnings().first().contains(kept.first().fileName()));

    // A missing file is no damage.
    EXPECT_FALSE(ConfigFile::read(path));
    // The pattern matches config.json as well as its damaged copies, so a count of one shows that
    // the second read created neither.
    EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral("config.json*")}).size(), 1);
}

} // namespace
