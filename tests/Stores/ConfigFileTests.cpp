#include "Stores/ConfigFile.h"
#include "support/TemporaryHome.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

class ConfigFileTest : public ::testing::Test
{
protected:
    void writeRaw(const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray readRaw() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TemporaryHome home;
    QString path = home.filePath(QStringLiteral("config.json"));
};

TEST_F(ConfigFileTest, DefaultPathIsInTheConfigFolder)
{
    const QString defaultPath = ConfigFile::defaultPath();
    EXPECT_EQ(defaultPath, home.filePath(QStringLiteral("xdg_config_home/Ondrel/config.json")));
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
    const QList<Case> cases = {
        {"object", R"({"isWoman": true})", true},
        {"truncated", R"({"isWoman": tr)", false},
        {"not JSON", "isWoman = true", false},
        {"a list", "[1, 2]", false},
        {"empty", "", false},
    };
    for (const Case &testCase : cases) {
        writeRaw(testCase.bytes);
        EXPECT_EQ(ConfigFile::read(path).has_value(), testCase.readable) << testCase.name;
    }
    QFile::remove(path);
    EXPECT_FALSE(ConfigFile::read(path));
}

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
    writeRaw("{ truncated");
    const QJsonObject object{{QStringLiteral("zeta"), 1},
                             {QStringLiteral("alpha"), QJsonArray{1, 2}},
                             {QStringLiteral("mid"), QJsonObject{{QStringLiteral("b"), true},
                                                                 {QStringLiteral("a"), false}}}};
    EXPECT_FALSE(ConfigFile::write(path, object));

    const QByteArray written = readRaw();
    EXPECT_EQ(QJsonDocument::fromJson(written).object(), object);
    EXPECT_TRUE(written.contains('\n'));
    const auto alpha = written.indexOf("\"alpha\"");
    const auto mid = written.indexOf("\"mid\"");
    const auto zeta = written.indexOf("\"zeta\"");
    EXPECT_LT(alpha, mid);
    EXPECT_LT(mid, zeta);
    EXPECT_LT(written.indexOf("\"a\""), written.indexOf("\"b\""));
    EXPECT_TRUE(written.contains("\"zeta\": 1\n"));
}

TEST_F(ConfigFileTest, AFailedWriteReportsWhyAndLeavesNoFile)
{
    const QString missingFolder = home.filePath(QStringLiteral("missing/config.json"));
    const auto error = ConfigFile::write(missingFolder, {{QStringLiteral("a"), 1}});
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->isEmpty());
    EXPECT_FALSE(QFileInfo::exists(missingFolder));
}

} // namespace
