/*
 * Checks how a message becomes program arguments or a mailto address, and when handing it over
 * counts as done. Some tests look at the built values or pass their own runner or opener, so that
 * no mail program starts. The RealProgramTest ones let compose find a script named xdg-email
 * through PATH. PATH belongs to the whole process, so the tests that change it put it back.
 */
#include "Platform/MailComposer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Quotes, a command substitution, backticks, a line break, a backslash and a star: a shell that
// parsed this text would change it.
const QString awkward = QStringLiteral("He said \"it's $(rm -rf ~)\"; `id` & echo\nnext line\\ *");

MailComposer::Message message(std::optional<QString> attachment = std::nullopt)
{
    return {QStringLiteral("support@ondrel.example"), QStringLiteral("C++ report"), awkward,
            std::move(attachment)};
}

TEST(MailComposerTest, ArgumentsCarryEachValueWhole)
{
    EXPECT_EQ(
        MailComposer::arguments(message(QStringLiteral("/run/a b.txt"))),
        (QStringList{QStringLiteral("--subject"), QStringLiteral("C++ report"),
                     QStringLiteral("--body"), awkward, QStringLiteral("--attach"),
                     QStringLiteral("/run/a b.txt"), QStringLiteral("support@ondrel.example")}));
    // The seven arguments above, less --attach and its path.
    EXPECT_EQ(MailComposer::arguments(message()).size(), 5);
}

TEST(MailComposerTest, TheMailtoAddressEncodesAllButUnreservedCharacters)
{
    EXPECT_EQ(
        MailComposer::mailtoUrl(QStringLiteral("a@b.example"), QStringLiteral("Ondrel Feedback"))
            .toEncoded(),
        QByteArrayLiteral("mailto:a@b.example?subject=Ondrel%20Feedback"));
    // A plus sign must become %2B and a space %20, since some mail programs read a bare plus as a
    // space.
    EXPECT_EQ(MailComposer::percentEncoded(QStringLiteral("C++ &=#?/~-._")),
              QByteArrayLiteral("C%2B%2B%20%26%3D%23%3F%2F~-._"));
}

TEST(MailComposerTest, ARunnerThatFailsOrAValueTooLongIsNoHandOff)
{
    int runs = 0;
    const auto refusing = [&runs](const QString &, const QStringList &) {
        ++runs;
        return false;
    };
    EXPECT_FALSE(MailComposer::compose(message(), refusing));
    EXPECT_EQ(runs, 1);

    MailComposer::Message huge = message();
    // One character over the limit. This runner would report success, so a false result with runs
    // still at 1 shows that it was never called.
    huge.body = QString(MailComposer::maximumArgumentLength + 1, QLatin1Char('x'));
    EXPECT_FALSE(MailComposer::compose(huge, [&runs](const QString &, const QStringList &) {
        ++runs;
        return true;
    }));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(MailComposer::open(
        MailComposer::mailtoUrl(QStringLiteral("a@b.example"), huge.body), [](const QUrl &) {
            ADD_FAILURE() << "a too long address was opened";
            return true;
        }));
}

// A stand-in xdg-email on PATH that writes each argument it got to its own file.
class RealProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedPath = qgetenv("PATH");
        // The folder goes first so that its xdg-email wins over an installed one. The old PATH
        // stays behind it because the scripts need dirname and sleep.
        qputenv("PATH", QFile::encodeName(folder.path()) + ':' + savedPath);
    }
    void TearDown() override { qputenv("PATH", savedPath); }

    void install(const QByteArray &script) const
    {
        QFile file(folder.filePath(QStringLiteral("xdg-email")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QStringList recordedArguments() const
    {
        QStringList result;
        // The files are numbered from 1 without gaps, so the first one that does not open ends the
        // list.
        for (int index = 1;; ++index) {
            QFile file(folder.filePath(QStringLiteral("arg") + QString::number(index)));
            if (!file.open(QIODevice::ReadOnly))
                return result;
            result.append(QString::fromUtf8(file.readAll()));
        }
    }

    QTemporaryDir folder;
    QByteArray savedPath;
};

TEST_F(RealProgramTest, EveryArgumentArrivesUnchanged)
{
    // printf '%s' adds no line break, so each file holds exactly the bytes of its argument.
    install("#!/bin/sh\nn=1\nfor a in \"$@\"; do printf '%s' \"$a\" > \"$(dirname \"$0\")/arg$n\"; "
            "n=$((n+1)); done\nexit 0\n");
    ASSERT_TRUE(MailComposer::compose(message(QStringLiteral("/tmp/report.txt"))));
    EXPECT_EQ(recordedArguments(),
              MailComposer::arguments(message(QStringLiteral("/tmp/report.txt"))));
}

TEST_F(RealProgramTest, ANonZeroExitIsNoHandOff)
{
    install("#!/bin/sh\nexit 3\n");
    EXPECT_FALSE(MailComposer::compose(message()));
}

TEST_F(RealProgramTest, AProgramStillRunningAfterTheWaitTookTheMessage)
{
    // The sleep has to outlast the wait inside compose, or the script's exit would decide the
    // result instead.
    install("#!/bin/sh\nsleep 3\n");
    EXPECT_TRUE(MailComposer::compose(message()));
}

TEST(MailComposerMissingTest, NoProgramOnPathIsNoHandOff)
{
    const QByteArray saved = qgetenv("PATH");
    QTemporaryDir empty;
    qputenv("PATH", QFile::encodeName(empty.path()));
    EXPECT_FALSE(MailComposer::runProgram(MailComposer::program, {}));
    qputenv("PATH", saved);
}

} // namespace
