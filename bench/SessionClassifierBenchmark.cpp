/*
 * Measures what one session costs to classify and title, over 1,000 generated sessions that are
 * the same on each run. The list is built before the timed loop, which then walks it in a circle,
 * so cheap and costly titles are mixed into one average. The classified type feeds the title
 * formatter, while the priority key is worked out from the raw title on its own. Results are
 * reported as aggregates of nine repetitions.
 */
#include "Platform/IcuDateTime.h"
#include "SessionClassifier/SessionClassifier.h"
#include "SessionClassifier/SessionTitleFormatter.h"

#include <QStringList>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// The input for one iteration. The optionals stay empty where a session has no such value, so the
// empty paths are timed too.
struct BenchSession
{
    QString name;
    std::optional<QString> category;
    QString location;
    QString club;
    QString zone;
    QDateTime start;
    QDateTime end;
    std::optional<int> remainingSpots;
    std::optional<int> totalSpots;
};

// A schedule like the clubs publish: many open-play and DUPR titles, some drills, singles,
// clinics, women's and named sessions, spread over clubs in four zones.
std::vector<BenchSession> realisticSessions()
{
    const QStringList patterns{
        QStringLiteral("Pickleball Open Play: %1 DUPR Mandatory"),
        QStringLiteral("Pickleball Open Play %1"),
        QStringLiteral("DUPR Open Play %1 Mandatory"),
        QStringLiteral("Mixed Doubles Open Play (Intermediate) %1"),
        QStringLiteral("Ladies DUPR Open Play %1 Mandatory"),
        QStringLiteral("BYOP Drill %1"),
        QStringLiteral("Singles Open Play %1"),
        QStringLiteral("Sunrise Social Play %1"),
        QStringLiteral("Pickleball Open Play - Ladder League (Week 2) %1"),
        QStringLiteral("Pickleball Clinic: Dinking 101 (%1)"),
        QStringLiteral("Open Play (Club Submit) %1"),
        QStringLiteral("Advanced Beginner Open Play"),
        QStringLiteral("Intermediate Drill Session"),
        QStringLiteral("Mens Open Play %1"),
    };
    const QStringList ranges{QStringLiteral("3.0-3.5"), QStringLiteral("3.25–3.75"),
                             QStringLiteral("3.5+"), QStringLiteral("NR-3.0"),
                             QStringLiteral("4.0-4.5")};
    const QStringList zones{QStringLiteral("America/New_York"), QStringLiteral("America/Chicago"),
                            QStringLiteral("America/Denver"),
                            QStringLiteral("America/Los_Angeles")};
    const QStringList clubs{QStringLiteral("Elmstead 1"), QStringLiteral("Harbor View"),
                            QStringLiteral("NORTH HILLS"), QStringLiteral("Cedar Park 2")};

    std::vector<BenchSession> sessions;
    // A fixed instant in UTC, so the dates in the titles, and with them the work, do not change
    // from run to run.
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1'785'000'000, Qt::UTC);
    for (int i = 0; i < 1000; ++i) {
        const QString club = clubs.at(i % clubs.size());
        // Starts keep rising but at uneven gaps: the first four fall 0, 6,300, 12,600 and 16,200
        // seconds after the base.
        const QDateTime start = base.addSecs(qint64(i) * 5400 + (i % 3) * 900);
        BenchSession session;
        // The pattern is copied because replace changes the string in place. Two patterns carry no
        // marker and pass through unchanged, where QString::arg would print a warning. The range
        // moves on at every third session, so a title pattern meets different ranges as the list
        // goes on.
        session.name = QString(patterns.at(i % patterns.size()))
                           .replace(QStringLiteral("%1"), ranges.at((i / 3) % ranges.size()));
        session.category =
            i % 9 == 0 ? std::optional<QString>(QStringLiteral("Lessons")) : std::nullopt;
        // Odd sessions name the club in the location and even ones do not. Session 5, for example,
        // is at "Court 6, Harbor View".
        session.location = i % 2 ? QStringLiteral("Court %1, %2").arg(i % 8 + 1).arg(club)
                                 : QStringLiteral("Indoor Pickleball Court %1").arg(i % 8 + 1);
        session.club = club;
        // The zone changes after each full round of the four clubs, so every club is paired with
        // every zone within 16 sessions. Using i alone would tie each club to one zone.
        session.zone = zones.at((i / 4) % zones.size());
        session.start = start;
        session.end = start.addSecs(i % 2 ? 5400 : 7200);
        // The two spot counts are left out on different cycles, which gives all four combinations:
        // session 0 has neither, 3 has the total alone, 4 has the remaining count alone and 1 has
        // both. Session 7 has 0 spots remaining, the full case.
        if (i % 3)
            session.remainingSpots = i % 7;
        if (i % 4)
            session.totalSpots = 8;
        sessions.push_back(session);
    }
    return sessions;
}

// One session per iteration: classification, the eligible priority key, the calendar title and
// the reminder title.
void classifyAndTitle(benchmark::State &state)
{
    const std::vector<BenchSession> sessions = realisticSessions();
    const TitleFormatConfig format;
    const QString locale = IcuDateTime::posixLocale;
    std::size_t index = 0;
    for (auto _ : state) {
        const BenchSession &s = sessions[index];
        // Wraps to the first session after the last, since the library may ask for more iterations
        // than there are sessions.
        index = (index + 1) % sessions.size();
        const auto type = SessionClassifier::classify(s.name, 3.4, 3.6);
        const auto key =
            SessionClassifier::eligiblePriorityKey(s.name, s.category, s.club, false, 3.4, 3.6, {});
        // A title that classifies to nothing is still formatted, as the unknown type, so each
        // iteration does the full work.
        const TitleParts parts{
            .session = {.name = s.name,
                        .sessionType = type.value_or(SessionType::unknown),
                        .location = s.location,
                        .clubId = s.club,
                        .startDate = s.start,
                        .endDate = s.end,
                        .timeZone = s.zone,
                        .remainingSpots = s.remainingSpots,
                        .totalSpots = s.totalSpots},
            .format = format,
            .includeWaitlist = true,
            .localeId = locale,
        };
        const auto titles = SessionTitleFormatter::compactTitles(parts);
        // Without these uses the compiler could drop work whose results nobody reads.
        benchmark::DoNotOptimize(key);
        benchmark::DoNotOptimize(titles.calendar.size());
        benchmark::DoNotOptimize(titles.reminder.size());
    }
    // One session per iteration, so the report's items per second are sessions per second.
    state.SetItemsProcessed(state.iterations());
}

} // namespace

// Both aggregate settings are needed: one governs file reports and the other the console as well,
// and together they leave out the nine single runs.
BENCHMARK(classifyAndTitle)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true)
    ->DisplayAggregatesOnly(true);

BENCHMARK_MAIN();
