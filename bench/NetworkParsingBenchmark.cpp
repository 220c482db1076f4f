/*
 * Measures reading a schedule page of 750 activities, both fully parsed and merely counted. The
 * input is either JSON generated by fullSchedulePage or a fixture file from disk, and it is
 * prepared before the timed loop so that only the parsing service is measured. The two parse
 * benchmarks first use scheduleActivityCount to confirm the page's size, the same call that the
 * last benchmark times by itself.
 */
#include "Models/Club.h"
#include "Services/Network/VelocourParsingService.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

// A full schedule page as the club client asks for it: 750 activities over 15 days and eight
// start times, with descriptions and instructors, at the courts of `clubCount` clubs (a club's
// own schedule names one; more clubs mean more distinct zones and start instants to read).
QByteArray fullSchedulePage(int clubCount)
{
    // Clubs are taken from index 1 on, so the list needs at least clubCount + 1 entries: 13 for
    // the run with 12 clubs. clubCount must not be zero, as it is used as a divisor.
    const QList<Club> &clubs = Club::known();
    const QStringList times = {QStringLiteral("6:00 AM"),  QStringLiteral("8:30 AM"),
                               QStringLiteral("10:00 AM"), QStringLiteral("12:15 PM"),
                               QStringLiteral("3:00 PM"),  QStringLiteral("5:30 PM"),
                               QStringLiteral("7:00 PM"),  QStringLiteral("8:45 PM")};
    // Runs on across days and start times, so the ids go from evt-0 to evt-749 without repeating.
    int next = 0;
    QJsonArray days;
    for (int day = 0; day < 15; ++day) {
        QJsonArray startTimes;
        for (const QString &time : times) {
            QJsonArray activities;
            // Spreads 750 over 15 * 8 = 120 slots: six each, and one more in the first 750 % 120 =
            // 30 slots. That gives 30 * 7 + 90 * 6 = 750. startTimes.size() serves as the index of
            // the current time, because a slot is appended only after its activities are made.
            const int count = 750 / (15 * 8) + (day * 8 + startTimes.size() < 750 % 120 ? 1 : 0);
            for (int i = 0; i < count; ++i, ++next) {
                const Club &club = clubs.at(1 + next % clubCount);
                // The end time is the same for every activity, and every 25th one is cancelled, 30
                // in all. The description carries tags and entities, so the parser gets markup to
                // deal with as well as plain text.
                activities.append(QJsonObject{
                    {QStringLiteral("id"), QString(QStringLiteral("evt-") + QString::number(next))},
                    {QStringLiteral("name"), QStringLiteral("Pickleball Open Play 3.0-3.5")},
                    {QStringLiteral("location"),
                     QString(QStringLiteral("Court ") + QString::number(i + 1) +
                             QStringLiteral(", ") + club.location)},
                    {QStringLiteral("clubId"), QString::number(club.id)},
                    {QStringLiteral("endTimestamp"), QStringLiteral("1736550000000")},
                    {QStringLiteral("spotsRemaining"), 3},
                    {QStringLiteral("waitlistCount"), 0},
                    {QStringLiteral("cta"), QStringLiteral("Register")},
                    {QStringLiteral("category"), QStringLiteral("Open Play")},
                    {QStringLiteral("isPaidClass"), false},
                    {QStringLiteral("isCanceled"), next % 25 == 0},
                    {QStringLiteral("description"),
                     QStringLiteral("<p>Rotating doubles for players rated 3.0&ndash;3.5.</p>"
                                    "<p>Bring&nbsp;water &amp; court shoes. "
                                    "Members&rsquo; guests welcome.</p>")},
                    {QStringLiteral("instructors"),
                     QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Kim Ortega")},
                                            {QStringLiteral("substituteFor"), QString()}}}},
                });
            }
            startTimes.append(QJsonObject{{QStringLiteral("time"), time},
                                          {QStringLiteral("activities"), activities}});
        }
        // day + 10 gives the dates 2025-01-10 to 2025-01-24, and a day's start times all go into a
        // single day part.
        days.append(
            QJsonObject{{QStringLiteral("day"), QString::asprintf("2025-01-%02d", day + 10)},
                        {QStringLiteral("dayParts"),
                         QJsonArray{QJsonObject{{QStringLiteral("startTimes"), startTimes}}}}});
    }
    // toJson() indents by default, so the parser also has to pass over whitespace.
    return QJsonDocument(QJsonObject{{QStringLiteral("results"), days}}).toJson();
}

void ParseSchedulePageOf750(benchmark::State &state)
{
    const QByteArray page = fullSchedulePage(static_cast<int>(state.range(0)));
    // Once SkipWithError has been called, the loop below runs no iterations, so a page of the
    // wrong size yields an error and not a misleading time.
    if (VelocourParsingService::scheduleActivityCount(page) != 750)
        state.SkipWithError("the page does not list 750 activities");
    for (auto _ : state)
        benchmark::DoNotOptimize(
            VelocourParsingService::parseSchedule(page, QStringLiteral("America/New_York")));
}
// ArgName labels the two runs clubs:1 and clubs:12 in the results.
BENCHMARK(ParseSchedulePageOf750)->ArgName("clubs")->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond);

// A page as the demo club service writes it: 750 activities of its twelve clubs, in their own
// zones, nearly every activity with a start time of its own.
void ParseDemoServicePageOf750(benchmark::State &state)
{
    // The macro is joined to the file name as adjacent string literals, so the build must define
    // it as a quoted path.
    QFile file(QStringLiteral(ONDREL_BENCH_FIXTURES "/ScheduleOf750From12Clubs.json"));
    // Returns straight away, because without the file there is no page to count or parse.
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("the fixture cannot be read");
        return;
    }
    const QByteArray page = file.readAll();
    if (VelocourParsingService::scheduleActivityCount(page) != 750)
        state.SkipWithError("the page does not list 750 activities");
    for (auto _ : state)
        benchmark::DoNotOptimize(
            VelocourParsingService::parseSchedule(page, QStringLiteral("America/New_York")));
}
BENCHMARK(ParseDemoServicePageOf750)->Unit(benchmark::kMillisecond);

// Shows what counting costs without a full parse, on the same page that ParseSchedulePageOf750
// reads for one club.
void CountActivitiesOnAPageOf750(benchmark::State &state)
{
    const QByteArray page = fullSchedulePage(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(VelocourParsingService::scheduleActivityCount(page));
}
BENCHMARK(CountActivitiesOnAPageOf750)->Unit(benchmark::kMillisecond);

} // namespace

// Supplies main, which handles the library's options. No Qt application object is created in this
// program.
BENCHMARK_MAIN();
