/*
 * Times how a large list of sessions becomes a dates sheet, with the input built from fixed dates
 * and counts so that runs stay comparable. KeySessions makes the sessions, their live spots and
 * the chips once, before timing starts. SheetRender then rebuilds the calendar in each iteration,
 * so the overlay and the grouping by day are part of the measured time along with the grid and dot
 * lookups.
 */
#include "Models/SessionCatalog.h"
#include "Platform/IcuDateTime.h"
#include "ViewModels/Reminders/CalendarSessions.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

const QString clubZone = QStringLiteral("America/Denver");
const QString key = QStringLiteral("optionalMedium");

// A key's sessions over the 90-day window: a few a day at a club, in eight kinds, with live
// open spots for every other one.
struct KeySessions
{
    // Sessions must be filled before the catalog step at the end, which copies them in to derive
    // the chips.
    explicit KeySessions(int count)
    {
        const QStringList names{
            QStringLiteral("Open Play 2.0-2.5"),    QStringLiteral("Open Play 2.5-3.0"),
            QStringLiteral("Open Play 3.0-3.5"),    QStringLiteral("Open Play 3.5-4.0"),
            QStringLiteral("Open Play 4.0-4.5"),    QStringLiteral("Open Play 4.5-5.0"),
            QStringLiteral("Open Play All Levels"), QStringLiteral("Open Play Women 3.0+")};
        const QDateTime first = *IcuDateTime::instant({2025, 3, 1, 7, 0}, clubZone);
        for (int i = 0; i < count; ++i) {
            Session session;
            session.id = QString::number(i);
            session.name = names[i % names.size()];
            session.sessionType = key;
            session.cta = QStringLiteral("Register");
            // Multiplying before dividing spreads the starts evenly without losing the remainder.
            // With 200 sessions the step is 38,880 seconds, or 10.8 hours, so the last one starts
            // about 89.6 days in. The qint64 cast keeps the product from overflowing an int.
            const QDateTime start = first.addSecs(qint64(i) * 90 * 86'400 / count);
            session.startTimestamp = start.toMSecsSinceEpoch();
            session.endTimestamp = start.addSecs(5'400).toMSecsSinceEpoch();
            sessions.append(session);
            if (i % 2 == 0)
                availability.insert(session.id, {3, 0, 16});
        }
        // The catalog is built with no sessions and its map is filled directly, so the chips come
        // from exactly this list under this key.
        SessionCatalog catalog(1, QStringLiteral("Elm Ridge"), clubZone, {}, false, 0, 0);
        catalog.sessionsByKey.insert(key, sessions);
        chips = catalog.chips(key);
    }

    QList<Session> sessions;
    QStringList chips;
    QHash<QString, SessionAvailability> availability;
};

// One render of the dates sheet: the day grouping with the live overlay, the shown month's grid
// and the dots of each of its days.
void SheetRender(benchmark::State &state)
{
    const KeySessions shown(int(state.range(0)));
    // An hour before the first session, and fixed, so the opening month does not depend on the day
    // of the run.
    const QDateTime now = *IcuDateTime::instant({2025, 3, 1, 6, 0}, clubZone);
    for (auto _ : state) {
        const CalendarSessions data(CalendarSessions::overlaid(shown.sessions, shown.availability),
                                    shown.chips, clubZone);
        const QDateTime month = data.opening(now).month;
        int dots = 0;
        for (const std::optional<QDateTime> &day : data.daysInGrid(month)) {
            // Grid cells without a day are empty optionals and must be skipped before the
            // dereference.
            if (day)
                dots += int(data.dotColors(*day).size());
        }
        benchmark::DoNotOptimize(dots);
    }
}
BENCHMARK(SheetRender)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
