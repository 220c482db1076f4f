/*
 * Reads the same schedule text with the simdjson reader, Qt's reader and the public entry, and
 * fails when their pages differ. Small builders make the texts, and a table of cases says which
 * reader must accept each one and how many sessions come out. expectReadersAgree does the
 * comparison, with Qt's page as the yardstick. The last test sends files from disk through the
 * same comparison and then checks the size of one large page.
 */
#include "support/FixturesFolder.h"

#include "Services/Network/JSONReadError.h"
#include "Services/Network/VelocourParsingService.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// A schedule page is read by simdjson, and by Qt's reader when simdjson declines it: whichever
// reads it, the page must be the one Qt's reader makes of it, and a text Qt's reader refuses must
// be refused.
namespace {

// Each parse is given this one zone, so a difference between two pages comes from the reader and
// not from the zone.
const QString newYork = QStringLiteral("America/New_York");

void expectSamePage(const VelocourParsingService::SchedulePage &page,
                    const VelocourParsingService::SchedulePage &expected)
{
    EXPECT_EQ(page.sessions, expected.sessions);
    // The count is a value of its own, not the length of the list: the demo page below has 750
    // activities but is only held to more than 700 sessions.
    EXPECT_EQ(page.activityCount, expected.activityCount);
}

// The page as each reader and the public entry read it; false when Qt's reader refuses it.
bool expectReadersAgree(const QByteArray &body)
{
    // Empty when simdjson declines the text, which is no error in itself as long as Qt's reader
    // then settles the matter.
    const auto fast = VelocourParsingService::parseSchedulePageFast(body, newYork);
    VelocourParsingService::SchedulePage expected;
    try {
        expected = VelocourParsingService::parseSchedulePageWithQt(body, newYork);
    } catch (const JSONReadError &) {
        EXPECT_FALSE(fast) << "simdjson read a page that Qt's reader refuses";
        // The fallback must not swallow the refusal: a caller of the public entry has to see the
        // JSONReadError that Qt's reader throws.
        EXPECT_THROW(VelocourParsingService::parseSchedulePage(body, newYork), JSONReadError);
        return false;
    }
    if (fast)
        expectSamePage(*fast, expected);
    // Runs whether or not simdjson gave a page, so both routes through the public entry are held
    // to Qt's result.
    expectSamePage(VelocourParsingService::parseSchedulePage(body, newYork), expected);
    return true;
}

// One day, one start time, the given activities.
QByteArray page(const char *activities)
{
    // The argument goes in as raw JSON between the brackets of the activities list, so it may hold
    // several activities or text that is broken. It ends at its first NUL byte, which is why a NUL
    // in a name has to be sent as an escape.
    return QByteArray(R"({"results": [{"day": "2024-05-10", "dayParts": [{"startTimes": [)"
                      R"({"time": "7:00 PM", "activities": [)") +
           activities + "]}]}]}]}";
}

// An activity whose counts and end are all the given number.
QByteArray numbers(const char *number)
{
    const QByteArray value(number);
    // The same number lands in two counts and a time, so one case tries it in all three places.
    // The temporary array lives until page has copied its bytes, which makes passing constData
    // enough.
    return page(QByteArray(R"({"id": "a", "name": "A", "spotsRemaining": )" + value +
                           R"(, "waitlistCount": )" + value + R"(, "endTimestamp": )" + value + "}")
                    .constData());
}

// The outer object adds one level to the repeats. 1023 lists make 1024 levels, which Qt's reader
// still takes, and 1024 lists make 1025, which it refuses. An open text of an object and a list
// counts twice, so 511 repeats make 1022 levels, or 1023 with the outer object. The results list
// is empty, so such a page has no sessions.
QByteArray nested(int depth, const char *open, const char *inner, const char *close)
{
    return QByteArray(R"({"results": [], "extra": )") + QByteArray(open).repeated(depth) + inner +
           QByteArray(close).repeated(depth) + "}";
}

// The expected outcome of a case. It is checked in two steps: whether the fast reader gives a
// page, and whether Qt's reader does.
enum class Reader
{
    // This holds for some awkward numbers too: 2147483648 is one past a 32-bit int,
    // 9007199254740993 is 2^53 + 1, which no double holds exactly, and 9223372036854775808 still
    // fits an unsigned 64-bit integer.
    simdjson, // read by simdjson
    // Examples are 18446744073709551616, which is 2^64 and fits no 64-bit integer, a lone
    // surrogate escape and a leading byte order mark. A zero written as -0.0 or -0e1 lands here as
    // well, whereas a plain -0 does not.
    qt,       // declined by simdjson, read by Qt's reader
    // Numbers outside the range of a double end here too: 1e400 is too large, and 1e-400 lies
    // below the smallest double, about 5e-324, and would round to zero. So does nesting beyond the
    // depth Qt's reader takes.
    neither   // refused by both: not JSON
};

struct ReadersCase
{
    // Becomes part of the test's name, so it must be unique in the list and hold only letters,
    // digits and underscores.
    const char *name;
    QByteArray body;
    Reader reader;
    // Sessions in the page, not activities in the text. It is not looked at when both readers
    // refuse the text.
    int sessions;
};

class SchedulePageReaders : public ::testing::TestWithParam<ReadersCase>
{};

TEST_P(SchedulePageReaders, GiveQtsPage)
{
    const QByteArray &body = GetParam().body;
    // Pins the reader as well as the result: a text that simdjson wrongly declined would still
    // give the right page by way of Qt's reader.
    EXPECT_EQ(VelocourParsingService::parseSchedulePageFast(body, newYork).has_value(),
              GetParam().reader == Reader::simdjson);
    EXPECT_EQ(expectReadersAgree(body), GetParam().reader != Reader::neither);
    // The public entry throws for a refused text, so there is no page to count.
    if (GetParam().reader != Reader::neither) {
        EXPECT_EQ(VelocourParsingService::parseSchedulePage(body, newYork).sessions.size(),
                  GetParam().sessions);
    }
}

// The counts follow from what is dropped. In everyField b is cancelled and a remains; in
// wrongTypes a survives its unusable optional fields, while entries without a text id and name go.
// In repeatedKeysAboveActivities keeping the first of each key would leave x and keeping the last
// leaves c, one session either way, so there the comparison with Qt's page decides. The tab and
// the invalid bytes stand in ordinary literals because a raw string would not turn their escapes
// into bytes.
INSTANTIATE_TEST_SUITE_P(
    Network, SchedulePageReaders,
    ::testing::Values(
        ReadersCase{"everyField",
                    page(R"({"id": "a", "name": "A", "location": "Court 3, Rundelvale",
                        "clubId": "951", "endTimestamp": "1715396400000", "spotsRemaining": 4,
                        "waitlistedCount": 2, "cta": "Waitlist", "category": "Open Play",
                        "isPaidClass": true, "isCanceled": false,
                        "description": "<p>Bring&nbsp;water &amp; shoes</p>",
                        "instructors": [{"name": "Kim", "subFor": "Lee"},
                                        {"name": "Ana", "substituteFor": "Bo", "subFor": "X"},
                                        {"name": ""}]},
                        {"id": "b", "name": "B", "isCanceled": true})"),
                    Reader::simdjson, 1},
        ReadersCase{"repeatedKeys",
                    page(R"({"id": "a", "name": "A", "cta": "Join", "id": "b", "cta": 5,
                        "spotsRemaining": 1, "spotsRemaining": "2", "availableSpots": 7,
                        "isCanceled": true, "isCanceled": false, "instructors": [{"name": "K",
                        "name": "L", "subFor": "M", "subFor": 1}], "instructors": 3,
                        "instructors": [{"name": "N"}]})"),
                    Reader::simdjson, 1},
        ReadersCase{"repeatedKeysAboveActivities",
                    R"({"results": [{"day": "2024-05-10", "day": "2024-05-11", "dayParts": [
                        {"startTimes": [{"time": "6:00 AM", "activities": [{"id": "x",
                        "name": "X"}], "time": "7:00 PM", "activities": [{"id": "a", "name": "A"},
                        {"id": "b", "name": "B"}]}]}], "dayParts": 1}],
                        "results": [{"day": "2024-05-12", "dayParts": [{"startTimes": [{"time":
                        "8:00 AM", "activities": [{"id": "c", "name": "C"}]}]}]}]})",
                    Reader::simdjson, 1},
        ReadersCase{"escapedKeysAndTexts",
                    page(R"({"\u0069d": "a\u0000b", "name": "\ud83d\ude00 \u00e9\"\\\/",
                        "loca\u0074ion": "Court 1, Rundelvale", "cta": ""})"),
                    Reader::simdjson, 1},
        ReadersCase{"wrongTypes",
                    page(R"({"id": "a", "name": "A", "location": 7, "clubId": 951, "cta": null,
                        "category": true, "isPaidClass": "yes", "spotsRemaining": "4",
                        "waitlistCount": 2.5, "endTimestamp": false, "description": 5,
                        "isCanceled": "true", "instructors": {"name": "K"}},
                        {"id": 12, "name": "N"}, {"id": "c", "name": ["C"]}, {"id": "d"})"),
                    Reader::simdjson, 1},
        ReadersCase{"wrongTypesAbove",
                    R"({"results": [{"day": 20240510, "dayParts": [{"startTimes": [{"time":
                        "7:00 PM", "activities": [{"id": "a", "name": "A"}]}]}]},
                        {"day": "2024-05-10", "dayParts": [{"startTimes": {"time": "7:00 PM"}},
                        {"startTimes": [{"time": 7, "activities": [{"id": "b", "name": "B"}]},
                        {"time": "7:00 PM", "activities": [{"id": "c", "name": "C"}, 5]},
                        {"time": "7:00 PM", "activities": {"id": "d", "name": "D"}},
                        {"time": "8:00 PM", "activities": [{"id": "e", "name": "E"}]}]}]}]})",
                    Reader::simdjson, 1},
        ReadersCase{"nulls",
                    R"({"results": [{"day": null, "dayParts": null}, {"day": "2024-05-10",
                        "dayParts": [{"startTimes": [{"time": "7:00 PM", "activities": null},
                        {"time": "7:00 PM", "activities": [{"id": "a", "name": "A",
                        "location": null, "endTimestamp": null, "instructors": null,
                        "isPaidClass": null, "spotsRemaining": null}]}]}]}]})",
                    Reader::simdjson, 1},
        ReadersCase{"emptyLists",
                    R"({"results": [{"day": "2024-05-10", "dayParts": []}, {"day": "2024-05-10",
                        "dayParts": [{"startTimes": []}, {"startTimes": [{"time": "7:00 PM",
                        "activities": []}, {"time": "7:00 PM", "activities": [{"id": "a",
                        "name": "A", "instructors": []}]}]}]}]})",
                    Reader::simdjson, 1},
        ReadersCase{"noResults", R"({"results": []})", Reader::simdjson, 0},
        ReadersCase{"resultsWithANonObject", R"({"results": [{"day": "2024-05-10"}, 1]})",
                    Reader::simdjson, 0},
        ReadersCase{"three", numbers("3"), Reader::simdjson, 1},
        ReadersCase{"threeWithAFraction", numbers("3.0"), Reader::simdjson, 1},
        ReadersCase{"threeAndAHalf", numbers("3.5"), Reader::simdjson, 1},
        ReadersCase{"exponent", numbers("3E0"), Reader::simdjson, 1},
        ReadersCase{"minusZero", numbers("-0"), Reader::simdjson, 1},
        ReadersCase{"pastTheInts", numbers("2147483648"), Reader::simdjson, 1},
        ReadersCase{"pastExactDoubles", numbers("9007199254740993"), Reader::simdjson, 1},
        ReadersCase{"largeExponent", numbers("1e20"), Reader::simdjson, 1},
        ReadersCase{"twoToThe63", numbers("9223372036854775808"), Reader::simdjson, 1},
        ReadersCase{"belowMinus2To63", numbers("-9223372036854775809"), Reader::qt, 1},
        ReadersCase{"twoToThe64", numbers("18446744073709551616"), Reader::qt, 1},
        ReadersCase{"smallestDouble", numbers("5e-324"), Reader::simdjson, 1},
        ReadersCase{"minusZeroWithAFraction", numbers("-0.0"), Reader::qt, 1},
        ReadersCase{"tooLarge", numbers("1e400"), Reader::neither, 0},
        ReadersCase{"tooSmall", numbers("1e-400"), Reader::neither, 0},
        ReadersCase{"tooSmallElsewhere", R"({"results": [], "x": [{"y": 0.1e-330}]})",
                    Reader::neither, 0},
        // Numbers of every width before it, and last in the document.
        ReadersCase{"tooSmallLast",
                    R"({"results": [], "x": [1, -2, 9223372036854775808, 2.5, "a", true, null,
                        {}, [], 0.1e-330]})",
                    Reader::neither, 0},
        ReadersCase{"zeroInAnyList",
                    R"({"results": [], "x": [[1, 9223372036854775808], {"y": [2.5, -0e1]}]})",
                    Reader::qt, 0},
        ReadersCase{"loneSurrogate", page(R"({"id": "a", "name": "\ud800 x"})"), Reader::qt, 1},
        ReadersCase{"unknownEscape", page(R"({"id": "a", "name": "\q"})"), Reader::qt, 1},
        ReadersCase{"rawTab", page("{\"id\": \"a\", \"name\": \"A\tB\"}"), Reader::qt, 1},
        ReadersCase{"byteOrderMark", "\xef\xbb\xbf" + page(R"({"id": "a", "name": "A"})"),
                    Reader::qt, 1},
        ReadersCase{"listAtTheTop", R"([{"results": []}])", Reader::qt, 0},
        ReadersCase{"deep", nested(511, R"({"a": [)", "1", "]}"), Reader::simdjson, 0},
        // simdjson counts a number inside as a level of its own.
        ReadersCase{"deepestForQt", nested(1023, "[", "1", "]"), Reader::qt, 0},
        ReadersCase{"tooDeep", nested(1024, "[", "", "]"), Reader::neither, 0},
        ReadersCase{"invalidUtf8", page("{\"id\": \"a\", \"name\": \"\xc0\x80\"}"), Reader::neither,
                    0},
        ReadersCase{"encodedSurrogate", page("{\"id\": \"a\", \"name\": \"\xed\xa0\x80\"}"),
                    Reader::neither, 0},
        ReadersCase{"truncated", page(R"({"id": "a", "name": "A"})").chopped(3), Reader::neither,
                    0},
        ReadersCase{"trailingGarbage", page(R"({"id": "a", "name": "A"})") + " x", Reader::neither,
                    0},
        ReadersCase{"twoDocuments", page(R"({"id": "a", "name": "A"})") + "{}", Reader::neither, 0},
        ReadersCase{"trailingComma", page(R"({"id": "a", "name": "A",})"), Reader::neither, 0},
        ReadersCase{"bareValue", "5", Reader::neither, 0},
        ReadersCase{"bareText", R"("results")", Reader::neither, 0},
        ReadersCase{"empty", "", Reader::neither, 0}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

// The pages kept from fuzzing, and a page as the demo club service writes it.
TEST(SchedulePageReaders, GiveQtsPageForEveryFixture)
{
    QStringList paths;
    const QDir fuzz(fixturesFolder() + QStringLiteral("/network-fuzz"));
    // Takes the files directly in the folder, not those in folders below it. A folder that does
    // not exist gives an empty list, which leaves just the demo page.
    for (const QString &name : fuzz.entryList(QDir::Files))
        paths.append(fuzz.filePath(name));
    const QString demoPage =
        fixturesFolder() + QStringLiteral("/../../bench/fixtures/ScheduleOf750From12Clubs.json");
    paths.append(demoPage);
    for (const QString &path : paths) {
        // Adds the path to the failure messages of expectReadersAgree, which itself sees only
        // bytes.
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        // Ends the whole test at the first file that does not open, so the files after it are not
        // compared.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The returned bool does not matter here: a fuzzed text may be refused, as long as the
        // readers agree on it.
        expectReadersAgree(file.readAll());
    }

    // Read again with the fast reader alone, because the loop would also pass if simdjson declined
    // this page.
    QFile file(demoPage);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto page = VelocourParsingService::parseSchedulePageFast(file.readAll(), newYork);
    // Must end the test when there is no page, since the next lines dereference it.
    ASSERT_TRUE(page);
    EXPECT_EQ(page->activityCount, 750);
    EXPECT_GT(page->sessions.size(), 700);
}

} // namespace
