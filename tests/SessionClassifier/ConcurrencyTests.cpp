/*
 * Checks that classifying and formatting titles on several threads gives the text that one thread
 * gives. One function renders a fixed set of titles and zones into a single string. The test calls
 * it once for a baseline, then repeatedly on six threads, and compares their strings after all of
 * them have finished.
 */
#include "ClubTime.h"
#include "QtPrinting.h"

#include "SessionClassifier/SessionClassifier.h"
#include "SessionClassifier/SessionTitleFormatter.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

const char *const titles[] = {
    "Pickleball Open Play: 3.0-3.75 DUPR Mandatory", "Sunrise Social Play 3.0+",
    "Ladies DUPR Open Play 3.5-4.0 Mandatory",       "BYOP Drill 3.0-3.5",
    "Pickleball Clinic: Dinking 101 (3.0-3.5)",      "Intermediate Open Play",
};
// The same wall-clock time is a different instant in each zone: 11:30 on 1 August 2026 is 15:30
// UTC in New York, 18:30 in Los Angeles and 06:00 in Kolkata.
const char *const zones[] = {"America/New_York", "America/Los_Angeles", "Asia/Kolkata"};

// Three zones times six titles give 18 entries, in a fixed order, so two results can be compared
// as plain strings.
QString describeAll()
{
    QStringList lines;
    for (const char *zone : zones) {
        const QDateTime start = clubTime(zone, 2026, 8, 1, 11, 30);
        const QDateTime end = clubTime(zone, 2026, 8, 1, 13, 0);
        for (const char *title : titles) {
            const QString name = QString::fromUtf8(title);
            // A title that yields no key is written as a dash, so a key that goes missing on one
            // thread still shows up as a difference.
            const QString key =
                SessionClassifier::priorityKey(name, std::nullopt, QStringLiteral("Elmstead 1"),
                                               true, 3.4, 3.4)
                    .value_or(QStringLiteral("-"));
            lines << key
                  << SessionTitleFormatter::compactTitle({
                         .session = {.name = name,
                                     .sessionType = SessionType::optionalSmall,
                                     .location = QStringLiteral("Court 1"),
                                     .clubId = QStringLiteral("Elmstead 1"),
                                     .startDate = start,
                                     .endDate = end,
                                     .timeZone = QString::fromUtf8(zone),
                                     .waitlistPosition = 1},
                         .localeId = QStringLiteral("en_US"),
                     });
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// The rules hold no shared mutable state: every thread gets what one thread alone gets.
TEST(SessionRulesConcurrency, ThreadsAgreeWithOneThread)
{
    const QString expected = describeAll();
    // Sized before any thread starts and not resized afterwards, because the threads hold
    // references to its elements.
    std::vector<QString> results(6);
    std::vector<std::thread> threads;
    for (QString &result : results) {
        // The capture refers to the vector element, not to the loop variable, so it stays valid
        // after the iteration ends. Each thread writes to its own element and needs no lock.
        threads.emplace_back([&result] {
            for (int round = 0; round < 20; ++round)
                result = describeAll();
        });
    }
    // Joining makes the results ready to read, and destroying a thread that is still joinable
    // would end the program.
    for (std::thread &thread : threads)
        thread.join();
    for (const QString &result : results)
        EXPECT_EQ(result, expected);
}

} // namespace
