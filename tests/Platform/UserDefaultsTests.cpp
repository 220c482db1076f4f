/*
 * Checks a store of typed values kept in a JSON file: what a value reads back as, the exact text
 * of the file, the signals a change sends, and what happens when the file cannot be read or saved.
 * A setter changes the value in memory, and a failed write shows up through storeFailed and the
 * log. Several tests open a second UserDefaults on the same path, so that the answer comes from
 * the file and not from the first object's memory.
 */
#include "Platform/UserDefaults.h"

#include "Platform/BackgroundFileWriter.h"
#include "support/SharedLogHome.h"
#include "support/TemporaryHome.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class UserDefaultsTest : public ::testing::Test
{
protected:
    // Declared before path, whose initializer uses it; members are built in this order.
    TemporaryHome home;
    QString path = home.filePath(QStringLiteral("prefs/defaults.json"));
};

TEST_F(UserDefaultsTest, ValuesKeepTheirTypesAcrossReload)
{
    {
        // The block destroys this object before the file is loaded again.
        UserDefaults defaults(path);
        defaults.setBoolean(QStringLiteral("flag"), true);
        defaults.setInteger(QStringLiteral("count"), 42);
        defaults.setReal(QStringLiteral("ratio"), 0.25);
        defaults.setString(QStringLiteral("name"), QStringLiteral("Ana"));
        defaults.setStringList(QStringLiteral("kinds"), {QStringLiteral("a"), QStringLiteral("b")});
        // The length is given because the first byte is zero, which would otherwise end the text
        // at once.
        defaults.setData(QStringLiteral("blob"), QByteArray("\x00\x01[]", 4));
    }
    const UserDefaults reloaded(path);
    EXPECT_EQ(reloaded.boolean(QStringLiteral("flag")), true);
    EXPECT_EQ(reloaded.integer(QStringLiteral("count")), 42);
    EXPECT_EQ(reloaded.real(QStringLiteral("ratio")), 0.25);
    EXPECT_EQ(reloaded.string(QStringLiteral("name")), QStringLiteral("Ana"));
    EXPECT_EQ(reloaded.stringList(QStringLiteral("kinds")),
              QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(reloaded.data(QStringLiteral("blob")), QByteArray("\x00\x01[]", 4));
}

// The file is put together from each member's text: it must stay byte for byte what Qt's
// indented writer gives for the whole object, whatever was set, replaced or removed.
TEST_F(UserDefaultsTest, TheFileHoldsQtsIndentedTextAfterEveryChange)
{
    UserDefaults defaults(path);
    QJsonObject expected;
    // Compares raw bytes rather than parsed JSON, so that a difference in order, indentation or
    // escaping shows too.
    const auto expectFile = [&](const char *step) {
        EXPECT_EQ(TestFiles::read(path), QJsonDocument(expected).toJson(QJsonDocument::Indented))
            << step;
    };
    const QString data = QStringLiteral("$data");
    // Twenty bytes with a zero, a byte that is not valid UTF-8, quotes and a backslash. In the
    // file they stand as base64 text in an object under the key $data.
    const QByteArray bytes("\x00\xff log \"entries\" \\ /", 20);

    defaults.setData(QStringLiteral("log"), bytes);
    expected.insert(QStringLiteral("log"),
                    QJsonObject{{data, QString::fromLatin1(bytes.toBase64())}});
    expectFile("data alone");

    // QJsonObject keeps its keys sorted, so this key and "a" land before "log" and "nested" after
    // it. That tests inserting on both sides of the data.
    defaults.setString(QStringLiteral("b \"quoted\" \u00e9"), QStringLiteral("line\nbreak \u00fc"));
    expected.insert(QStringLiteral("b \"quoted\" \u00e9"), QStringLiteral("line\nbreak \u00fc"));
    defaults.setReal(QStringLiteral("a"), 0.1);
    expected.insert(QStringLiteral("a"), 0.1);
    const QJsonObject nested{{QStringLiteral("list"), QJsonArray{1, QJsonObject{}, QJsonArray{}}},
                             {QStringLiteral("empty"), QJsonObject{}}};
    defaults.setValue(QStringLiteral("nested"), nested);
    expected.insert(QStringLiteral("nested"), nested);
    expectFile("members before and after the data");

    // Empty data stays a member with an empty $data text; it is not the same as a removed key.
    defaults.setData(QStringLiteral("log"), QByteArray());
    expected.insert(QStringLiteral("log"), QJsonObject{{data, QString()}});
    defaults.setInteger(QStringLiteral("a"), 42);
    expected.insert(QStringLiteral("a"), 42);
    expectFile("replaced");

    defaults.remove(QStringLiteral("nested"));
    expected.remove(QStringLiteral("nested"));
    // The quote sorts before the letters, so this key becomes the first member, and it must be
    // escaped in the file.
    defaults.setData(QStringLiteral("\"\"key"), bytes);
    expected.insert(QStringLiteral("\"\"key"),
                    QJsonObject{{data, QString::fromLatin1(bytes.toBase64())}});
    expectFile("removed, and quotes in a data key");

    // keys() returns a list of its own, and expected is emptied only after the loop.
    for (const QString &key : expected.keys())
        defaults.remove(key);
    expected = QJsonObject();
    expectFile("empty");
    // After removal a fresh load gives nullopt, not the empty bytes set earlier.
    EXPECT_EQ(UserDefaults(path).data(QStringLiteral("log")), std::nullopt);
}

TEST_F(UserDefaultsTest, AValueOfAnotherTypeReadsAsMissing)
{
    UserDefaults defaults(path);
    defaults.setString(QStringLiteral("flag"), QStringLiteral("true"));
    defaults.setReal(QStringLiteral("count"), 1.5);
    // AAEC is valid base64, but as a plain string without the $data object it must not read as
    // data.
    defaults.setString(QStringLiteral("blob"), QStringLiteral("AAEC"));
    EXPECT_FALSE(defaults.boolean(QStringLiteral("flag")));
    EXPECT_FALSE(defaults.integer(QStringLiteral("count")));
    // The number 1.5 is refused as an integer only because of its fraction; as a real it is still
    // there.
    EXPECT_EQ(defaults.real(QStringLiteral("count")), 1.5);
    EXPECT_FALSE(defaults.data(QStringLiteral("blob")));
    EXPECT_FALSE(defaults.string(QStringLiteral("absent")));
}

TEST_F(UserDefaultsTest, RemoveAndChangeSignal)
{
    UserDefaults defaults(path);
    QSignalSpy changes(&defaults, &UserDefaults::valueChanged);
    defaults.setInteger(QStringLiteral("count"), 1);
    defaults.remove(QStringLiteral("count"));
    defaults.remove(QStringLiteral("count"));
    // One signal for the set and one for the first remove. The second remove finds nothing to
    // change and stays silent.
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.at(0).at(0).toString(), QStringLiteral("count"));
    EXPECT_FALSE(UserDefaults(path).contains(QStringLiteral("count")));
}

TEST_F(UserDefaultsTest, UnreadableFileIsKeptBesideItStartsEmptyAndIsReplacedOnSet)
{
    // JSON cut off after the colon, so parsing fails.
    const QByteArray damaged = "{\"truncated\": ";
    ASSERT_TRUE(TestFiles::write(path, damaged));

    UserDefaults defaults(path);
    EXPECT_FALSE(defaults.contains(QStringLiteral("truncated")));
    defaults.setBoolean(QStringLiteral("flag"), false);
    EXPECT_EQ(UserDefaults(path).boolean(QStringLiteral("flag")), false);

    // The copy's name ends in a part that varies, so it is found by pattern.
    const QFileInfoList kept =
        QDir(QFileInfo(path).path()).entryInfoList({QStringLiteral("defaults.json.damaged-*")});
    ASSERT_EQ(kept.size(), 1);
    QFile copy(kept.first().filePath());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), damaged);
}

// The reason reaches the object's own thread, where the panel's state picks it up.
TEST_F(UserDefaultsTest, AFailedSaveIsAnnouncedWithItsReason)
{
    ASSERT_TRUE(TestFiles::write(home.filePath(QStringLiteral("prefs")), "not a folder"));
    UserDefaults defaults(path);
    QSignalSpy failures(&defaults, &UserDefaults::storeFailed);

    defaults.setBoolean(QStringLiteral("flag"), true);

    // The wait runs the event loop, which lets a reason reported from another thread arrive here.
    ASSERT_TRUE(failures.wait(5000));
    EXPECT_TRUE(
        failures.first().first().toString().contains(QStringLiteral("Couldn't create the folder")));
}

TEST_F(UserDefaultsTest, AFailedSaveIsAWarningWithItsReason)
{
    // The log is shared between tests, so earlier warnings must go before this test counts its
    // own.
    SharedLogHome::log().clear();
    // A file where its folder should be: no save can succeed.
    ASSERT_TRUE(TestFiles::write(home.filePath(QStringLiteral("prefs")), "not a folder"));

    UserDefaults defaults(path);
    defaults.setBoolean(QStringLiteral("flag"), true);
    // The save runs in the background; without this wait the warning might not be in the log yet.
    BackgroundFileWriter::shared().waitForAll();
    // A failed save does not take the value back: it stays readable in memory.
    EXPECT_EQ(defaults.boolean(QStringLiteral("flag")), true);
    const QStringList warnings = SharedLogHome::log()
                                     .combinedLog()
                                     .split(QLatin1Char('\n'))
                                     .filter(QStringLiteral("[WARN]"));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().contains(QStringLiteral("defaults.json could not be saved (")))
        << warnings.first().toStdString();
    EXPECT_TRUE(warnings.first().contains(QStringLiteral("Couldn't create the folder")))
        << warnings.first().toStdString();
}

} // namespace
