/*
 * Checks how a bug report is built from settings, log entries, the diagnostic log and crash files,
 * and how it is handed to a mail program. The fixture puts its files into a temporary home and
 * passes a fixed moment to the report, so ages and cut-offs are exact. Crash files go through
 * discovery by name and age, then through a summary that falls back to raw text when the content
 * can't be parsed. The mail tests replace the outside actions with recording lambdas, which makes
 * the order of attempts visible.
 */
#include "CrashingChild.h"

#include "Platform/AppInfo.h"
#include "Platform/DebugLogService.h"
#include "Platform/KeychainService.h"
#include "Platform/UserDefaults.h"
#include "Services/System/BugReportService.h"
#include "Stores/BotConfigStore.h"
#include "Stores/LogStore.h"
#include "support/FixturesFolder.h"
#include "support/InMemorySecretStore.h"
#include "support/ManualClock.h"
#include "support/ManualSleeper.h"
#include "support/TemporaryHome.h"

#include <QDir>
#include <QFile>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Banners have the form bar, title, bar. The tests also use it to cut a report into sections.
const QString bar = QString(20, QLatin1Char('='));

// ADD_FAILURE marks the test as failed without leaving the function, so a missing file still
// yields an empty text to the caller.
QString crashFixture(const QString &name)
{
    QFile file(fixturesFolder() + QStringLiteral("/crashes/") + name);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name.toStdString();
    return QString::fromUtf8(file.readAll());
}

class BugReportTest : public ::testing::Test
{
protected:
    // Points at the fixture's own stores, so whatever a test adds to them beforehand appears in
    // the report.
    BugReportService::Sources sources()
    {
        return {*config, defaults, logStore, debugLog, home.filePath(QStringLiteral("crashes"))};
    }

    LogEntry entry(int minute, const QString &summary, const QString &output = {})
    {
        // The minute is an offset from the fixed moment, so a higher number means a newer entry.
        LogEntry result =
            LogEntry::make(now.addSecs(minute * 60), LogCategory::sync, summary, output, true);
        return result;
    }

    // Creates a crash file of a given age; a negative age puts it in the future. The default text
    // is not JSON, which sends the summary down its raw-text path. The ASSERT macros return from
    // this helper alone, not from the test that calls it.
    void writeCrash(const QString &relativePath, qint64 ageSeconds,
                    const QString &text = QStringLiteral("not json"))
    {
        const QString path = home.filePath(QStringLiteral("crashes/") + relativePath);
        // The relative path may name a subfolder, which has to exist before the file can be
        // opened.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        // Closing writes out the buffered text. The time is set on a second opening, so that no
        // late write can replace it with the current time.
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(now.addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    }

    QStringList crashNames()
    {
        QStringList names;
        // Keeps the first line of a summary, its heading, so tests can compare which files were
        // found and in what order.
        for (const QString &summary :
             BugReportService::recentCrashReports(now, home.filePath(QStringLiteral("crashes"))))
            names.append(summary.section(QLatin1Char('\n'), 0, 0));
        return names;
    }

    // Comes first because the members below build their paths from it, and is destroyed last,
    // after the stores that use those paths.
    TemporaryHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    InMemorySecretStore secrets;
    KeychainService keychain{secrets, QStringLiteral("test.ondrel")};
    ManualClock clock;
    ManualSleeper sleeper{clock};
    // Reads the time through the fixture when it logs, so its clock has to be declared above it.
    DebugLogService debugLog{home.filePath(QStringLiteral("logs")), [this] { return clock.now(); }};
    LogStore logStore{defaults, debugLog, clock};
    std::unique_ptr<BotConfigStore> config = std::make_unique<BotConfigStore>(
        home.filePath(QStringLiteral("config.json")), defaults, keychain, logStore, clock, sleeper);
    // Handed to the report functions explicitly and independent of the clock member, so moving
    // that clock does not change the age of a crash file.
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'714'563'912, Qt::UTC);
};

TEST_F(BugReportTest, AnEmptyReportHasEveryBannerAndItsPlaceholders)
{
    const QString text = BugReportService::reportText({}, sources(), now);
    // The separator swallows the opening bar of a banner, so a section after the first begins with
    // its title and the closing bar. Four banners give five parts.
    const QStringList sections = text.split(QStringLiteral("\n\n") + bar);
    ASSERT_EQ(sections.size(), 5);
    EXPECT_TRUE(sections[0].startsWith(QStringLiteral("Ondrel bug report\nApp: ") +
                                       AppInfo::versionDescription() +
                                       QStringLiteral("\nSystem: ")));
    // The placeholder stands where the empty description would go, so the heading is never left
    // without text.
    EXPECT_TRUE(sections[0].endsWith(QStringLiteral("\n\nWhat happened:\n(not described)")));
    EXPECT_TRUE(sections[1].startsWith(QStringLiteral(" Settings (logins masked) ") + bar +
                                       QLatin1Char('\n')));
    // Compared in full, which also proves that nothing follows the placeholder; the settings
    // section above is checked by its start because its content varies.
    EXPECT_EQ(sections[2],
              QStringLiteral(" Logs tab (newest 30) ") + bar + QStringLiteral("\n(empty)"));
    EXPECT_EQ(sections[3], QStringLiteral(" Diagnostic log ") + bar + QStringLiteral("\n(empty)"));
    EXPECT_EQ(sections[4],
              QStringLiteral(" Crash reports (last 7 days) ") + bar + QStringLiteral("\n(none)"));
}

TEST_F(BugReportTest, AFreshCrashOfTheProgramIsListed)
{
    // A child process crashes for real, since the crash would otherwise end the test program
    // itself.
    ASSERT_TRUE(crashInChild(home.filePath(QStringLiteral("crashes"))).has_value());

    const QString text =
        BugReportService::reportText({}, sources(), QDateTime::currentDateTimeUtc());
    // Drops everything up to the crash banner, so that a match below can't come from an earlier
    // section.
    const QString crashes = text.section(QStringLiteral(" Crash reports (last 7 days) ") + bar, 1);
    EXPECT_TRUE(crashes.startsWith(QStringLiteral("\n--- Ondrel-"))) << crashes.toStdString();
    EXPECT_TRUE(crashes.contains(QStringLiteral("\nException: fatal signal SIGSEGV at 0x")));
    EXPECT_TRUE(crashes.contains(QStringLiteral("\nThread 0 (crashed) ")));
}

TEST_F(BugReportTest, TheDescriptionIsPrintedUnchanged)
{
    // Blank edges, a tab and a line break are included because trimming or re-indenting would
    // change them.
    const QString description = QStringLiteral("  \nline one\n\tline two  ");
    const QString text = BugReportService::reportText(description, sources(), now);
    EXPECT_TRUE(text.contains(QStringLiteral("What happened:\n") + description +
                              QStringLiteral("\n\n") + bar));
}

TEST_F(BugReportTest, TheLogSectionHoldsTheNewestThirtyEntries)
{
    // Entries 0 to 44 are added, oldest first. The newest thirty are 44 down to 15, so 14 is the
    // first one left out.
    for (int minute = 0; minute < 45; ++minute)
        logStore.add(entry(minute, QStringLiteral("Entry ") + QString::number(minute)));
    // Cuts out the text between two headings, because the same words in the diagnostic log must
    // not count as a match.
    const QString text = BugReportService::reportText({}, sources(), now)
                             .section(QStringLiteral("Logs tab (newest 30)"), 1)
                             .section(QStringLiteral("Diagnostic log"), 0, 0);
    // The bracket before and the line break after pin the whole summary, so a longer number can't
    // match by accident.
    EXPECT_TRUE(text.contains(QStringLiteral("] Entry 44\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("] Entry 15\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("] Entry 14\n")));
    // A smaller position means nearer the top: the section lists the newest entry first.
    EXPECT_LT(text.indexOf(QStringLiteral("Entry 44")), text.indexOf(QStringLiteral("Entry 43")));
}

TEST_F(BugReportTest, EntryBlocksShowStatusAndIndentedOutput)
{
    // The empty line in the output is dropped, and the remaining two lines are indented by four
    // blanks.
    LogEntry running = entry(0, QStringLiteral("Sync Now"), QStringLiteral("a\n\nb"));
    running.success = false;
    // Wins over success being false: the block says running, not problem.
    running.isRunning = true;
    const QString block = BugReportService::entryBlock(running);
    EXPECT_TRUE(block.endsWith(QStringLiteral("] [Sync] [running] Sync Now\n    a\n    b")))
        << block.toStdString();

    LogEntry failed = entry(0, QStringLiteral("Book Now — Issues"));
    failed.category = LogCategory::booking;
    failed.success = false;
    // Without output the block ends with the line break after the summary, while a block with
    // output ends at its last line.
    EXPECT_TRUE(BugReportService::entryBlock(failed).endsWith(
        QStringLiteral("] [Booking] [problem] Book Now — Issues\n")));
}

TEST_F(BugReportTest, ThePlantedSecretsComeOutMaskedOnceRedacted)
{
    // The password is registered and can be found by its value. The token, the mail address and
    // the bearer value are not, so redaction has to recognise them by their form.
    debugLog.registerSecret(QStringLiteral("hunter2-password"), QStringLiteral("<password>"));
    debugLog.log(DebugLogService::Level::info, QStringLiteral("net"),
                 QStringLiteral("password=hunter2-password token=abcdef0123456789abcdef "
                                "mail jane.doe@example.com"));
    // Goes in through the log store rather than the diagnostic log, so both sections carry
    // something to mask.
    logStore.add(
        entry(0, QStringLiteral("Sync Now"), QStringLiteral("Bearer abcdefghijklmnop1234")));
    // Redaction works on the finished text, after all sections are joined, so it covers them
    // whatever their source.
    const QString redacted = debugLog.redact(BugReportService::reportText({}, sources(), now));
    EXPECT_FALSE(redacted.contains(QStringLiteral("hunter2-password")));
    EXPECT_FALSE(redacted.contains(QStringLiteral("abcdef0123456789abcdef")));
    EXPECT_FALSE(redacted.contains(QStringLiteral("abcdefghijklmnop1234")));
    EXPECT_FALSE(redacted.contains(QStringLiteral("jane.doe@example.com")));
}

TEST_F(BugReportTest, CrashDiscoveryFiltersByNameExtensionAgeAndFolder)
{
    const qint64 day = 86'400;
    // One day is inside the limit of seven days and eight days is outside it.
    writeCrash(QStringLiteral("Ondrel-one-day.ips"), day);
    writeCrash(QStringLiteral("Ondrel-eight-days.ips"), 8 * day);
    // Subfolders are searched too, and the heading shows the file name without its folder.
    writeCrash(QStringLiteral("Retired/Ondrel-two-days.ips"), 2 * day);
    writeCrash(QStringLiteral("Other-app.ips"), 10);
    // The extension is compared with case, so this one is not taken for a crash report.
    writeCrash(QStringLiteral("Ondrel-upper.IPS"), 10);
    writeCrash(QStringLiteral("Ondrel-copy.ips.bak"), 10);
    // A file an hour ahead of the report's moment is kept: just the old side of the range is
    // limited.
    writeCrash(QStringLiteral("Ondrel-future.ips"), -3'600);
    // The order follows the file times, newest first: one hour ahead, one day old, two days old.
    // It is not the order in which the files were written.
    EXPECT_EQ(crashNames(),
              (QStringList{
                  QStringLiteral("--- Ondrel-future.ips (unreadable; first 4000 characters)"),
                  QStringLiteral("--- Ondrel-one-day.ips (unreadable; first 4000 characters)"),
                  QStringLiteral("--- Ondrel-two-days.ips (unreadable; first 4000 characters)")}));
}

TEST_F(BugReportTest, OnlyTheThreeNewestCrashReportsAreRead)
{
    // Ages run from 60 s for number 0 to 300 s for number 4, so a higher number is an older file.
    for (int index = 0; index < 5; ++index)
        writeCrash(QStringLiteral("Ondrel-") + QString::number(index) + QStringLiteral(".ips"),
                   (index + 1) * 60);
    writeCrash(QStringLiteral("Ondrel-bad.ips"), 30, QString());
    QFile::remove(home.filePath(QStringLiteral("crashes/Ondrel-bad.ips")));
    const QStringList names = crashNames();
    ASSERT_EQ(names.size(), 3);
    // Of the ages 60, 120, 180, 240 and 300 s the first three remain, which are numbers 0 to 2.
    EXPECT_TRUE(names[0].startsWith(QStringLiteral("--- Ondrel-0.ips")));
    EXPECT_TRUE(names[2].startsWith(QStringLiteral("--- Ondrel-2.ips")));
}

TEST_F(BugReportTest, TheCrashSectionJoinsSummariesWithAnEmptyLine)
{
    // The newer file comes first, so its text has to be followed by one empty line and the heading
    // of the older one.
    writeCrash(QStringLiteral("Ondrel-a.ips"), 60);
    writeCrash(QStringLiteral("Ondrel-b.ips"), 120);
    const QString text = BugReportService::reportText({}, sources(), now);
    EXPECT_TRUE(text.contains(QStringLiteral("not json\n\n--- Ondrel-b.ips")));
}

TEST(CrashSummaryTest, SummarisesTheTwoPartReport)
{
    const QString summary = BugReportService::summarizeCrashReport(
        crashFixture(QStringLiteral("Ondrel-full.ips")), QStringLiteral("Ondrel-full.ips"));
    // The exception line joins type, signal and subtype with blanks, which leaves one at the end
    // when the subtype is absent. A thread without a name keeps its blank in the same way, and a
    // frame lacking an image name shows a question mark.
    QStringList expected{
        QStringLiteral("--- Ondrel-full.ips"),
        QStringLiteral("Version: 1.2 (10), Debian GNU/Linux 12 (6.1.0)"),
        QStringLiteral("Launched: 2024-05-01 10:00:00.0000 +0000 · Crashed: 2024-05-01 "
                       "11:00:00.0000 +0000"),
        QStringLiteral("Exception: EXC_CRASH SIGABRT "),
        QStringLiteral("Reason: abort() called; second"),
        QStringLiteral("Thread 0 (crashed) main"),
        QStringLiteral("    libc.so.6  raise"),
        QStringLiteral("    libc.so.6  0xff"),
        QStringLiteral("    ?  x"),
        QStringLiteral("    ?  y"),
        QStringLiteral("Thread 2 "),
        QStringLiteral("    libQt6Core.so.6  QEventLoop::exec"),
        QStringLiteral("    Ondrel  SyncEngine::run"),
        QStringLiteral("Thread 3 log"),
    };
    // The frames of the last thread end at the limit per thread. The loop takes it from the
    // service, so the expectation follows when the constant changes.
    for (int index = 0; index < BugReportService::framesPerThread; ++index)
        expected.append(QStringLiteral("    Ondrel  0x1000"));
    EXPECT_EQ(summary, expected.join(QLatin1Char('\n')));
}

struct FallbackCase
{
    const char *name;
    const char *file;
};

class CrashFallbackTest : public testing::TestWithParam<FallbackCase>
{};

TEST_P(CrashFallbackTest, CopiesAtMostFourThousandCharacters)
{
    // The file name serves twice, to load the fixture and as the name shown in the heading.
    const QString name = QString::fromUtf8(GetParam().file);
    const QString text = crashFixture(name);
    const QString summary = BugReportService::summarizeCrashReport(text, name);
    const QString first =
        QStringLiteral("--- ") + name + QStringLiteral(" (unreadable; first 4000 characters)\n");
    ASSERT_TRUE(summary.startsWith(first));
    // left() returns the whole text when it is shorter than 4,000 characters, so the check holds
    // for short and long fixtures alike.
    EXPECT_EQ(summary.mid(first.size()), text.left(4000));
}

INSTANTIATE_TEST_SUITE_P(Reports, CrashFallbackTest,
                         testing::Values(FallbackCase{"OneLine", "Ondrel-one-line.ips"},
                                         FallbackCase{"BodyNotJson", "Ondrel-body-not-json.ips"}),
                         [](const ::testing::TestParamInfo<FallbackCase> &param) {
                             // The readable case name replaces the running number that the test
                             // library would use.
                             return std::string(param.param.name);
                         });

TEST(CrashSummaryTest, AMissingSignalAndSubtypeLeaveTwoBlanks)
{
    // A header line and a body, both valid JSON but nearly empty: this must take the normal path
    // with question marks for missing values, not the raw-text fallback.
    const QString summary = BugReportService::summarizeCrashReport(
        QStringLiteral("{}\n{\"exception\": {\"type\": \"EXC_BAD_ACCESS\"}, \"asi\": {}}"),
        QStringLiteral("Ondrel.ips"));
    // The type is followed by a blank, an empty signal, a second blank and an empty subtype. The
    // empty object for the reason leaves just its label.
    EXPECT_EQ(summary,
              QStringLiteral("--- Ondrel.ips\nVersion: ? (?), ?\nLaunched: ? · Crashed: ?\n"
                             "Exception: EXC_BAD_ACCESS  \nReason: "));
}

TEST(BugReportMailTest, TheBodyNamesTheVersionsAndWhetherLogsGo)
{
    // An empty description gets the same placeholder here as in the report.
    const QString body = BugReportService::emailBody({}, false);
    EXPECT_TRUE(body.startsWith(QStringLiteral("What happened:\n(not described)\n\n---\nOndrel ") +
                                AppInfo::versionDescription() + QLatin1Char('\n') +
                                AppInfo::osDescription()));
    EXPECT_TRUE(body.endsWith(QStringLiteral("\nDiagnostic logs: not attached")));
    EXPECT_TRUE(BugReportService::emailBody(QStringLiteral("x"), true)
                    .endsWith(QStringLiteral("Diagnostic logs: attached")));
}

TEST(BugReportMailTest, TheMailtoAddressEncodesEveryReservedCharacter)
{
    // The inputs hold the characters that would change the meaning of the address: an ampersand
    // would start another field, a hash would cut off the rest, and a plus may be read as a blank.
    const QUrl url =
        BugReportService::mailtoUrl(QStringLiteral("C++ & co"), QStringLiteral("a=b #1\n50% + ü"));
    const QByteArray encoded = url.toEncoded();
    // The plus becomes %2B and a blank %20, the line break %0A, and the ü its two UTF-8 bytes, C3
    // and BC.
    EXPECT_EQ(encoded, QByteArrayLiteral("mailto:support@ondrel.example?subject=C%2B%2B%20%26%20co"
                                         "&body=a%3Db%20%231%0A50%25%20%2B%20%C3%BC"));
    // Decodes the address again to show that the subject survives the round trip unchanged.
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("C++ & co"));
}

struct ComposeCase
{
    const char *name;
    // What the faked mail action returns. When true, composing ends there and openWorks has no
    // effect.
    bool mailTakes;
    bool openWorks;
    bool withFile;
    BugReportService::Outcome outcome;
    // The expected actions in order, joined by commas; reveal also carries the path it was given.
    const char *calls;
};

class ComposeTest : public testing::TestWithParam<ComposeCase>
{};

TEST_P(ComposeTest, TriesEachWayInOrder)
{
    const auto &param = GetParam();
    QStringList calls;
    // Starts empty and is filled by the mail action, which is tried first in all the cases below.
    std::optional<QString> mailedAttachment;
    QString mailedBody;
    // The lambdas capture by reference, so what they record is visible here after compose()
    // returns.
    const BugReportService::Actions actions{
        .mail =
            [&](const QString &, const QString &body, const std::optional<QString> &attachment) {
                calls.append(QStringLiteral("mail"));
                mailedBody = body;
                mailedAttachment = attachment;
                return param.mailTakes;
            },
        .open =
            [&](const QUrl &url) {
                calls.append(QStringLiteral("open"));
                // The second attempt must be handed a mail address to open, not the path of the
                // report file.
                EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
                return param.openWorks;
            },
        .reveal = [&](const QString &path) { calls.append(QStringLiteral("reveal:") + path); },
    };
    const std::optional<QString> file =
        param.withFile ? std::optional(QStringLiteral("/run/r.txt")) : std::nullopt;
    EXPECT_EQ(BugReportService::compose(QStringLiteral("it broke"), file, actions), param.outcome);
    EXPECT_EQ(calls.join(QLatin1Char(',')), QString::fromUtf8(param.calls));
    // The mail action receives the file even in cases where it then declines.
    EXPECT_EQ(mailedAttachment, file);
    // The wording depends on whether there is a file, not on which way succeeds in the end.
    EXPECT_TRUE(mailedBody.endsWith(param.withFile ? QStringLiteral(": attached")
                                                   : QStringLiteral(": not attached")));
}

using Outcome = BugReportService::Outcome;

// The cases walk down the chain. If the mail action takes the message, nothing else is called; if
// not, the address is opened. With a file, a successful open is followed by revealing it, because
// the user has to attach it by hand. When opening fails as well, the file is not revealed and the
// outcome is notOpened.
INSTANTIATE_TEST_SUITE_P(
    Paths, ComposeTest,
    testing::Values(
        ComposeCase{"ComposerWithFile", true, true, true, Outcome::composed, "mail"},
        ComposeCase{"ComposerWithoutFile", true, true, false, Outcome::composed, "mail"},
        ComposeCase{"MailtoWithoutFile", false, true, false, Outcome::mailtoOpened, "mail,open"},
        ComposeCase{"MailtoWithFile", false, true, true, Outcome::manualAttachment,
                    "mail,open,reveal:/run/r.txt"},
        ComposeCase{"NothingOpens", false, false, true, Outcome::notOpened, "mail,open"}),
    [](const ::testing::TestParamInfo<ComposeCase> &param) {
        return std::string(param.param.name);
    });

} // namespace
