/*
 * Runs the version check three times over one settings file and one activity log, as three starts
 * of the app would. The first start only stores its version, a repeat of that version leaves the
 * log empty, and a changed version adds one entry naming both versions and replaces the stored
 * one.
 */
#include "Platform/DebugLogService.h"
#include "Platform/UserDefaults.h"
#include "Stores/LogStore.h"
#include "ViewModels/UpdaterViewModel.h"
#include "support/ManualClock.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace {

class RecordUpdateTest : public ::testing::Test
{
protected:
    void launch(const QString &version)
    {
        UpdaterViewModel::recordUpdateIfNeeded(defaults, logStore, version, clock);
    }

    // Comes first because the members below take their paths from it, and members are constructed
    // in declaration order.
    TemporaryHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    DebugLogService debugLog{home.filePath(QStringLiteral("logs"))};
    ManualClock clock;
    LogStore logStore{defaults, debugLog, clock};
};

TEST_F(RecordUpdateTest, OnlyAChangedVersionAddsAnEntry)
{
    launch(QStringLiteral("1.1 (9)"));
    EXPECT_TRUE(logStore.entries().isEmpty());
    EXPECT_EQ(defaults.string(UpdaterViewModel::lastRunVersionKey), QStringLiteral("1.1 (9)"));

    launch(QStringLiteral("1.1 (9)"));
    EXPECT_TRUE(logStore.entries().isEmpty());

    launch(QStringLiteral("1.2 (10)"));
    // ASSERT stops the test here, since first() needs a list that is not empty.
    ASSERT_EQ(logStore.entries().size(), 1);
    const LogEntry &entry = logStore.entries().first();
    EXPECT_EQ(entry.category, LogCategory::settings);
    EXPECT_EQ(entry.summary, QStringLiteral("App Updated"));
    EXPECT_EQ(entry.output, QStringLiteral("Updated from 1.1 (9) to 1.2 (10)."));
    EXPECT_TRUE(entry.success);
    EXPECT_EQ(defaults.string(UpdaterViewModel::lastRunVersionKey), QStringLiteral("1.2 (10)"));

    debugLog.flush();
    EXPECT_TRUE(debugLog.combinedLog().contains(QStringLiteral(
        "[INFO] [log:settings] App Updated\n    Updated from 1.1 (9) to 1.2 (10).")));
}

} // namespace
