/*
 * Pins the exact wording of log summary lines. Most are built from a trigger, count or name, while
 * some are fixed constants. The expected strings are written out in full, so a change in a dash,
 * space or suffix fails a test.
 */
#include "QtPrinting.h"

#include "SessionClassifier/LogSummary.h"

#include <gtest/gtest.h>

namespace {

// Decodes as UTF-8 because the expected strings hold dashes and ellipses, which take several bytes
// each and would otherwise become several characters.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(LogSummary, SyncFamiliesByTrigger)
{
    struct Case
    {
        SyncTrigger trigger;
        const char *running;
        const char *complete;
        const char *failed;
        const char *stopped;
    };
    // Each trigger changes just the leading words; the four state endings are the same for all
    // three.
    const Case cases[] = {
        {SyncTrigger::syncNow, "Sync Now — Running…", "Sync Now — Complete", "Sync Now — Failed",
         "Sync Now — Stopped"},
        {SyncTrigger::launch, "Launch Sync Now — Running…", "Launch Sync Now — Complete",
         "Launch Sync Now — Failed", "Launch Sync Now — Stopped"},
        {SyncTrigger::background, "Background Sync — Running…", "Background Sync — Complete",
         "Background Sync — Failed", "Background Sync — Stopped"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(LogSummary::syncRunning(c.trigger), text(c.running));
        EXPECT_EQ(LogSummary::syncComplete(c.trigger, false), text(c.complete));
        // Warnings add a suffix to the normal completion text, so the run still reads as complete.
        EXPECT_EQ(LogSummary::syncComplete(c.trigger, true),
                  text(c.complete) + QStringLiteral(" (warnings)"));
        EXPECT_EQ(LogSummary::syncFailed(c.trigger), text(c.failed));
        EXPECT_EQ(LogSummary::syncStopped(c.trigger), text(c.stopped));
    }
    // The ending is the single ellipsis character, not three full stops, which look much alike in
    // a log.
    EXPECT_EQ(LogSummary::syncRunning(SyncTrigger::launch).back(), QChar(0x2026));
}

TEST(LogSummary, Builders)
{
    EXPECT_EQ(LogSummary::bookMissedBooked(1), text("Book Missed — 1 Booked"));
    // Zero gets the same wording as other counts, with no special text for an empty result.
    EXPECT_EQ(LogSummary::bookMissedBooked(0), text("Book Missed — 0 Booked"));
    EXPECT_EQ(LogSummary::deleteCalendarEventsCleared(3),
              text("Delete Calendar Events — 3 Cleared"));
    EXPECT_EQ(LogSummary::calendarAccountMoved(12, QStringLiteral("iCloud")),
              text("Calendar Account — 12 Moved to iCloud"));
    EXPECT_EQ(LogSummary::calendarAccountChanged(QStringLiteral("On This Computer")),
              text("Calendar Account — Changed to On This Computer"));
    // Counts are written without a thousands separator.
    EXPECT_EQ(LogSummary::clearRemindersCleared(1234), text("Clear Reminders — 1234 Cleared"));
    EXPECT_EQ(LogSummary::otherClubRemoved(QStringLiteral("NJ Elmstead1")),
              text("Other Club Removed: NJ Elmstead1"));
    // An empty name is inserted as it is, which leaves two spaces before the dash.
    EXPECT_EQ(LogSummary::otherClubRemovalFailed(QString()), text("Other Club Removed:  — Failed"));
}

// These are constants rather than functions, so they are compared directly, without arguments.
TEST(LogSummary, FixedTexts)
{
    EXPECT_EQ(LogSummary::homeClubNotSet,
              text("Home Club not set — could not auto-detect from Velocour"));
    EXPECT_EQ(LogSummary::bookNowNothingToBook, text("Book Now — Nothing to book"));
    EXPECT_EQ(LogSummary::unresolvedClubIds, text("Unrecognized club id(s) in saved settings"));
    EXPECT_EQ(LogSummary::settingsRestored, text("Settings Restored to Defaults"));
}

} // namespace
