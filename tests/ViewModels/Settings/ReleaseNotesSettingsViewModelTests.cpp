/*
 * Follows the release notes page from the feed download to the list, the open release and the
 * notes shown. Small helpers build feed XML, a fake HTTP service hands out queued answers, and
 * started() creates the model and runs it. Answers, and switches that the first load should see,
 * must be set before started(), because the tests read the finished result as soon as it returns.
 * The last test swaps in a service that really waits, and so needs the event loop.
 */
#include "Platform/AsyncSleep.h"
#include "Platform/UserDefaults.h"
#include "Services/Network/FakeHTTPService.h"
#include "ViewModels/Settings/ReleaseNotesSettingsViewModel.h"
#include "support/TemporaryHome.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using ViewModel = ReleaseNotesSettingsViewModel;

const QString address = QStringLiteral("https://updates.ondrel.example/appcast.xml");

// Builds one release whose short note is "Short " plus the version. An empty channel or detailed
// text leaves the element out altogether, so the model meets a missing element, not an empty one.
// The arguments go in without escaping, so they must not contain markup.
QByteArray item(const QString &version, const QString &channel = {}, const QString &detailed = {})
{
    QString text = QStringLiteral("<item><vc:shortVersion>") + version +
                   QStringLiteral("</vc:shortVersion><description><![CDATA[<li>Short ") + version +
                   QStringLiteral("</li>]]></description>");
    if (!channel.isEmpty())
        text += QStringLiteral("<vc:channel>") + channel + QStringLiteral("</vc:channel>");
    if (!detailed.isEmpty())
        text += QStringLiteral("<vc:detailedNotes><![CDATA[<li>") + detailed +
                QStringLiteral("</li>]]></vc:detailedNotes>");
    return (text + QStringLiteral("</item>")).toUtf8();
}

// The vc: prefix is not bound to a namespace here, so the tests rely on the feed reader accepting
// it undeclared.
QByteArray feed(const QByteArray &items)
{
    return QByteArrayLiteral("<?xml version=\"1.0\"?><rss version=\"2.0\"><channel>") + items +
           QByteArrayLiteral("</channel></rss>");
}

class ReleaseNotesTest : public ::testing::Test
{
protected:
    // The model keeps using the fixture's http and defaults after this returns, so it has to be
    // destroyed before the fixture. Holding it in a local variable of the test body ensures that.
    std::unique_ptr<ViewModel> started(const QString &feedAddress = address)
    {
        auto model = std::make_unique<ViewModel>(ViewModel::Setup{http, defaults, feedAddress});
        model->start();
        return model;
    }

    QStringList versions(const QList<AppcastEntry> &entries) const
    {
        QStringList result;
        for (const auto &entry : entries)
            result.append(entry.version);
        return result;
    }

    // Must stay above defaults, whose initialiser asks it for a path; members are built in the
    // order of declaration.
    TemporaryHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    FakeHTTPService http;
};

TEST_F(ReleaseNotesTest, AsksForTheFeedWithTheTimeOutAndTheCap)
{
    http.enqueue(FakeHTTPService::answer(200, feed(item(QStringLiteral("1.0")))));
    const auto model = started();
    // Stops the test here if nothing was requested, since first() on an empty list is not allowed.
    ASSERT_EQ(http.requests().size(), 1);
    EXPECT_EQ(http.requests().first().url, QUrl(address));
    EXPECT_EQ(http.requests().first().timeout, std::chrono::seconds(60));
    EXPECT_EQ(http.requests().first().maxResponseBytes, 4 * 1024 * 1024);
    EXPECT_FALSE(model->isLoading());
    EXPECT_FALSE(model->fetchError().has_value());
}

struct FailureCase
{
    const char *name;
    // A function, so the answer is built when its test runs; the body of more than 4 MB is not
    // created while the suite is being registered. It can yield a response or a URLError.
    std::function<FakeHTTPService::Answer()> answer;
    const char *address;
    const char *text;
};

class FetchFailureTest : public ReleaseNotesTest, public testing::WithParamInterface<FailureCase>
{};

// Whatever the cause, a failed fetch must end the loading state, leave the list empty and give the
// text that belongs to that failure.
TEST_P(FetchFailureTest, ShowsItsOwnText)
{
    http.enqueue(GetParam().answer());
    const auto model = started(QString::fromUtf8(GetParam().address));
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(model->fetchError(), QString::fromUtf8(GetParam().text));
    EXPECT_TRUE(model->visibleEntries().isEmpty());
}

// The 404 case carries a readable feed, yet the status decides and none of its releases appear.
// The last two cases queue a good answer, so the error they expect can come only from the address.
INSTANTIATE_TEST_SUITE_P(
    Answers, FetchFailureTest,
    testing::Values(
        FailureCase{"ErrorStatus",
                    [] { return FakeHTTPService::answer(404, feed(item(QStringLiteral("1")))); },
                    "https://updates.ondrel.example/appcast.xml",
                    "The update feed answered HTTP 404."},
        FailureCase{
            "NotAFeed", [] { return FakeHTTPService::answer(200, "<html><body>Hi</body></html>"); },
            "https://updates.ondrel.example/appcast.xml", "The update feed could not be read."},
        FailureCase{"EmptyBody", [] { return FakeHTTPService::answer(200); },
                    "https://updates.ondrel.example/appcast.xml",
                    "The update feed could not be read."},
        FailureCase{"MalformedBeforeAnyRelease",
                    [] { return FakeHTTPService::answer(200, "<rss><channel><item><vc:short"); },
                    "https://updates.ondrel.example/appcast.xml",
                    "The update feed could not be read."},
        FailureCase{"OverTheCap",
                    [] {
                        // One byte over the model's own limit, delivered in full by the service.
                        // The body is only spaces and would also fail to parse, so expecting the
                        // size text shows that the length is checked before parsing. The next case
                        // has the service itself report the excess.
                        return FakeHTTPService::answer(
                            200, QByteArray(ViewModel::maximumFeedBytes + 1, ' '));
                    },
                    "https://updates.ondrel.example/appcast.xml", "The update feed is too large."},
        FailureCase{"CutOffByTheNetworkCap", [] { return URLError::tooLarge(4 * 1024 * 1024); },
                    "https://updates.ondrel.example/appcast.xml", "The update feed is too large."},
        FailureCase{"TimedOut", [] { return URLError::timedOut(); },
                    "https://updates.ondrel.example/appcast.xml", "The request timed out."},
        FailureCase{"PlainHttp", [] { return FakeHTTPService::answer(200); },
                    "http://updates.ondrel.example/appcast.xml",
                    "ONDREL_FEED_URL is not a valid https address."},
        FailureCase{"NoAddress", [] { return FakeHTTPService::answer(200); }, "",
                    "ONDREL_FEED_URL is not a valid https address."}),
    [](const ::testing::TestParamInfo<FailureCase> &param) {
        return std::string(param.param.name);
    });

TEST_F(ReleaseNotesTest, APlainHttpAddressIsNeverRequested)
{
    const auto model = started(QStringLiteral("http://updates.ondrel.example/appcast.xml"));
    EXPECT_TRUE(http.requests().isEmpty());
}

// Release 2.0 is complete and stays; 1.9 is cut off inside its version and is dropped. The failure
// goes to partialFailure, not fetchError, because there is something to show. With no complete
// release before the break, as in MalformedBeforeAnyRelease, it is a fetch error instead.
TEST_F(ReleaseNotesTest, AFeedThatBreaksOffKeepsItsReleasesAndSaysSo)
{
    http.enqueue(FakeHTTPService::answer(200, QByteArrayLiteral("<rss><channel>") +
                                                  item(QStringLiteral("2.0")) +
                                                  QByteArrayLiteral("<item><vc:shortVersion>1.9")));
    const auto model = started();
    EXPECT_FALSE(model->fetchError().has_value());
    EXPECT_EQ(model->partialFailure(), ViewModel::partlyUnreadableText);
    EXPECT_EQ(versions(model->visibleEntries()), QStringList{QStringLiteral("2.0")});
}

struct BetaCase
{
    const char *name;
    bool beta;
    // Version of the release that is open after loading, which is also the first one in shown.
    const char *expanded;
    std::vector<const char *> shown;
};

class BetaListTest : public ReleaseNotesTest, public testing::WithParamInterface<BetaCase>
{};

TEST_P(BetaListTest, TheFirstVisibleReleaseIsLatestAndOpen)
{
    // Set before the model starts, because the release opened after loading depends on it: 1.9
    // with beta off, 2.0 beta 1 with beta on.
    defaults.setBoolean(ViewModel::betaUpdatesKey, GetParam().beta);
    http.enqueue(FakeHTTPService::answer(
        200, feed(item(QStringLiteral("2.0 beta 1"), QStringLiteral("beta")) +
                  item(QStringLiteral("1.9")) +
                  item(QStringLiteral("1.8 beta"), QStringLiteral("beta")) +
                  item(QStringLiteral("1.7")))));
    const auto model = started();
    const auto shown = model->visibleEntries();
    QStringList expected;
    for (const char *version : GetParam().shown)
        expected.append(QString::fromUtf8(version));
    EXPECT_EQ(versions(shown), expected);
    // The id is dereferenced next, so a missing one has to end the test here.
    ASSERT_TRUE(model->expandedId().has_value());
    EXPECT_EQ(*model->expandedId(), shown.first().id);
    EXPECT_EQ(shown.first().version, QString::fromUtf8(GetParam().expanded));
}

INSTANTIATE_TEST_SUITE_P(
    Channels, BetaListTest,
    testing::Values(BetaCase{"BetaOff", false, "1.9", {"1.9", "1.7"}},
                    BetaCase{
                        "BetaOn", true, "2.0 beta 1", {"2.0 beta 1", "1.9", "1.8 beta", "1.7"}}),
    [](const ::testing::TestParamInfo<BetaCase> &param) { return std::string(param.param.name); });

// A list emptied by the beta filter is not a failure: no release is open and no error is reported.
TEST_F(ReleaseNotesTest, OnlyBetaReleasesWithBetaOffLeaveAnEmptyList)
{
    http.enqueue(
        FakeHTTPService::answer(200, feed(item(QStringLiteral("2 beta"), QStringLiteral("beta")))));
    const auto model = started();
    EXPECT_TRUE(model->visibleEntries().isEmpty());
    EXPECT_FALSE(model->expandedId().has_value());
    EXPECT_FALSE(model->fetchError().has_value());
}

TEST_F(ReleaseNotesTest, DetailedNotesNeedBetaTheSwitchAndDetailedLines)
{
    http.enqueue(FakeHTTPService::answer(
        200,
        feed(item(QStringLiteral("2"), {}, QStringLiteral("Long 2")) + item(QStringLiteral("1")))));
    const auto model = started();
    const auto entries = model->allEntries();
    // Release 2 has a detailed note, but with beta off the short one is shown.
    EXPECT_EQ(model->notes(entries[0]), QStringList{QStringLiteral("Short 2")});

    // Changed after the model has loaded: the notes follow the stored switch without a new
    // download. The detailed switch is already on at this point, although the test has not set it.
    defaults.setBoolean(ViewModel::betaUpdatesKey, true);
    EXPECT_TRUE(model->detailedNotes());
    EXPECT_EQ(model->notes(entries[0]), QStringList{QStringLiteral("Long 2")});
    // Release 1 has no detailed notes, so it falls back to its short ones.
    EXPECT_EQ(model->notes(entries[1]), QStringList{QStringLiteral("Short 1")});
    // Find has to search the text that is on screen, otherwise a match could point at words the
    // reader cannot see.
    EXPECT_TRUE(model->findTexts(entries[0]).contains(QStringLiteral("Long 2")));

    // Turning the switch off is stored in the defaults and brings the short note back while beta
    // is still on.
    model->setDetailedNotes(false);
    EXPECT_EQ(defaults.boolean(ViewModel::detailedNotesKey), false);
    EXPECT_EQ(model->notes(entries[0]), QStringList{QStringLiteral("Short 2")});
}

TEST_F(ReleaseNotesTest, OneReleaseIsOpenAtATimeAndFindOpensTheMatch)
{
    http.enqueue(
        FakeHTTPService::answer(200, feed(item(QStringLiteral("2")) + item(QStringLiteral("1")))));
    const auto model = started();
    const auto entries = model->visibleEntries();
    // Opening the second release closes the first, which was open from the start; toggling it
    // again leaves none open.
    model->toggle(entries[1].id);
    EXPECT_EQ(model->expandedId(), entries[1].id);
    model->toggle(entries[1].id);
    EXPECT_FALSE(model->expandedId().has_value());

    model->findCurrentIdChanged(entries[0].findId());
    EXPECT_EQ(model->expandedId(), entries[0].id);
    // An id that belongs to no release, and then no id at all, must leave the open release alone.
    model->findCurrentIdChanged(QStringLiteral("Views/ReleaseNotes.cpp:12"));
    model->findCurrentIdChanged(std::nullopt);
    EXPECT_EQ(model->expandedId(), entries[0].id);
    EXPECT_TRUE(entries[0].findId().startsWith(QStringLiteral("release:")));
    // "release:" is eight characters long, so mid(8) is the part after the prefix, which must be
    // upper case already.
    EXPECT_EQ(entries[0].findId().mid(8), entries[0].findId().mid(8).toUpper());
}

TEST(ReleaseNotesLineTest, LongLinesAreCutForDisplayOnly)
{
    const QString line(1'000'000, QLatin1Char('x'));
    const QString shown = ViewModel::shownLine(line);
    // The extra character is the ellipsis: the cut keeps longestShownLine characters and then adds
    // it.
    EXPECT_EQ(shown.size(), ViewModel::longestShownLine + 1);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("…")));
    // Short text passes through unchanged, and its markup stays as literal characters.
    EXPECT_EQ(ViewModel::shownLine(QStringLiteral("<b>x</b>")), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(ViewModel::preview({QStringLiteral("a"), QStringLiteral("b")}),
              QStringLiteral("a · b"));
}

// Answers only after a pause, so a test can leave the page while the download waits.
class SlowHTTPService final : public HTTPService
{
public:
    QCoro::Task<HTTPResponse> data(HTTPRequest, RunContext context) override
    {
        // Counted before the first suspension, so the test can read it as soon as start() returns.
        ++started;
        try {
            // Cancelling the context ends the pause early with CancellationError. That is counted
            // and then turned into the URLError a caller of an HTTP service expects.
            co_await sleepFor(std::chrono::milliseconds(200), context.cancellation);
        } catch (const CancellationError &) {
            ++cancelled;
            throw URLError::cancelled();
        }
        co_return HTTPResponse{200, feed(item(QStringLiteral("1")))};
    }

    int started = 0;
    int cancelled = 0;
};

TEST(ReleaseNotesLeavingTest, LeavingThePageCancelsTheDownload)
{
    TemporaryHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    // Declared before the model and kept until the end, because the waiting coroutine still
    // updates its counters after the model is gone.
    SlowHTTPService slow;
    auto model = std::make_unique<ViewModel>(ViewModel::Setup{slow, defaults, address});
    model->start();
    EXPECT_TRUE(model->isLoading());
    EXPECT_EQ(slow.started, 1);
    // Destroying the model is the only signal given; nothing cancels the download explicitly.
    model.reset();
    // Runs the event loop so that the cancellation can arrive. Without one, the pause would end
    // after 200 ms with a normal answer, cancelled would stay 0 and the wait would fail after two
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&slow] { return slow.cancelled == 1; }, 2'000));
}

} // namespace
