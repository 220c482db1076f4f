/*
 * Tests the release notes, documentation, contact, bug report and upcoming features pages as real
 * views over a temporary home, in-memory secrets, a manual clock and a fake HTTP service. Release
 * notes tests queue a feed answer before building the view, because the model fetches as soon as
 * it is started. Documentation tests give the view a selection store and read the chosen topic
 * back from it. Text size is one integer in the shared defaults, set before a view is built or
 * while it lives. Several tests send pending deferred deletions by hand, so that replaced widgets
 * are no longer found among the children.
 */
#include "Animations.h"
#include "Models/DocumentationTopic.h"
#include "Platform/AsyncSleep.h"
#include "Platform/DebugLogService.h"
#include "Platform/KeychainService.h"
#include "Platform/UserDefaults.h"
#include "Screenshot.h"
#include "Services/Network/FakeHTTPService.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "Stores/DocumentationSelectionStore.h"
#include "Stores/LogStore.h"
#include "Ui/PageFit.h"
#include "ViewModels/DocumentationViewModel.h"
#include "Views/Documentation/DocumentationView.h"
#include "Views/Settings/Help/BugReportView.h"
#include "Views/Settings/Help/ContactSettingsView.h"
#include "Views/Settings/Help/ReleaseNotesSettingsView.h"
#include "Views/Settings/Help/UpcomingFeaturesSettingsView.h"
#include "support/InMemorySecretStore.h"
#include "support/ManualClock.h"
#include "support/ManualSleeper.h"
#include "support/TemporaryHome.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds one feed item. The note goes into CDATA as it is, so markup in it reaches the page as
// part of the note; a note holding the CDATA end mark would cut the item short. Channel and
// detailed notes are left out altogether when empty, not written as empty elements.
QByteArray feedItem(const QString &version, const QString &channel, const QString &note,
                    const QString &detailed = {})
{
    QString text = QStringLiteral("<item><vc:shortVersion>") + version +
                   QStringLiteral("</vc:shortVersion><pubDate>Tue, 04 Jun 2024 18:00:00 "
                                  "+0000</pubDate><description><![CDATA[<li>") +
                   note + QStringLiteral("</li><li>Second line</li>]]></description>");
    if (!channel.isEmpty())
        text += QStringLiteral("<vc:channel>") + channel + QStringLiteral("</vc:channel>");
    if (!detailed.isEmpty())
        text += QStringLiteral("<vc:detailedNotes><![CDATA[<li>") + detailed +
                QStringLiteral("</li>]]></vc:detailedNotes>");
    return (text + QStringLiteral("</item>")).toUtf8();
}

// Newest first: one release in the beta channel, then two without a channel. With beta updates off
// the page lists two entries, 1.2 at index 0 and 1.1 at index 1, and the tests below rely on those
// positions.
QByteArray sampleFeed()
{
    return QByteArrayLiteral("<rss><channel>") +
           feedItem(QStringLiteral("1.3 beta 1"), QStringLiteral("beta"),
                    QStringLiteral("Beta feature"), QStringLiteral("Detailed beta line")) +
           feedItem(QStringLiteral("1.2"), {},
                    QStringLiteral("<b>x</b> <a href=\"https://evil.example\">link</a>")) +
           feedItem(QStringLiteral("1.1"), {}, QStringLiteral("Older fix")) +
           QByteArrayLiteral("</channel></rss>");
}

// Collects the texts of labels with the given object name, or of all labels when the name is
// empty. isVisibleTo(&root) asks whether a label would show if the root did, so this also works on
// a view that was never shown.
QStringList labelTexts(const QWidget &root, const QString &objectName = {})
{
    QStringList texts;
    for (const QLabel *label : root.findChildren<QLabel *>()) {
        if ((objectName.isEmpty() || label->objectName() == objectName) &&
            label->isVisibleTo(&root))
            texts.append(label->text());
    }
    return texts;
}

class HelpPagesTest : public ::testing::Test
{
protected:
    // Needs an answer queued in http beforehand. Tests read the entries straight after this
    // returns, without running an event loop, so they count on the fetch being finished by then.
    // Each call starts a fetch of its own and needs its own answer.
    std::unique_ptr<ReleaseNotesSettingsView> releaseNotes()
    {
        auto model =
            std::make_shared<ReleaseNotesSettingsViewModel>(ReleaseNotesSettingsViewModel::Setup{
                http, defaults, QStringLiteral("https://feed.example/a.xml")});
        model->start();
        return std::make_unique<ReleaseNotesSettingsView>(appState, std::move(model), defaults);
    }

    // The two flags pick the outcome of a report: whether the mail action accepts it, and whether
    // opening a URL works. They are captured by value because the callbacks are called long after
    // this function has returned. The time is a fixed instant, so nothing made from it differs
    // between runs.
    std::shared_ptr<BugReportViewModel> bugReportModel(bool mailTakes, bool openWorks)
    {
        return std::make_shared<BugReportViewModel>(BugReportViewModel::Setup{
            .sources = {*config, defaults, logStore, debugLog,
                        home.filePath(QStringLiteral("crashes"))},
            .now = [] { return QDateTime::fromSecsSinceEpoch(1'714'563'912, Qt::UTC); },
            .reportFolder = reportFolder,
            .actions = {.mail = [mailTakes](const QString &, const QString &,
                                            const std::optional<QString> &) { return mailTakes; },
                        .open = [openWorks](const QUrl &) { return openWorks; },
                        .reveal = [](const QString &) {}},
            .reveal = [](const QString &) {},
            .logDirectory = home.filePath(QStringLiteral("logs")),
        });
    }

    // Member order matters here. The home comes first because later members take their paths from
    // it, and it is destroyed last; the clock comes before the sleeper, stores and log service
    // that use it, and the config comes after everything it is built from.
    TemporaryHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    ManualClock clock;
    ManualSleeper sleeper{clock};
    AppStore appState{defaults, clock};
    InMemorySecretStore secrets;
    KeychainService keychain{secrets, QStringLiteral("test.ondrel")};
    DebugLogService debugLog{home.filePath(QStringLiteral("logs")), [this] { return clock.now(); }};
    LogStore logStore{defaults, debugLog, clock};
    std::unique_ptr<BotConfigStore> config = std::make_unique<BotConfigStore>(
        home.filePath(QStringLiteral("config.json")), defaults, keychain, logStore, clock, sleeper);
    FakeHTTPService http;
    // Only a path: the fixture does not create the folder, which lets a test put a plain file
    // there to make report creation fail.
    QString reportFolder = home.filePath(QStringLiteral("OndrelReports"));
};

TEST_F(HelpPagesTest, ReleaseNotesShowFeedTextLiterally)
{
    http.enqueue(FakeHTTPService::answer(200, sampleFeed()));
    const auto view = releaseNotes();
    const QStringList notes = labelTexts(*view, QStringLiteral("releaseNote"));
    EXPECT_TRUE(
        notes.contains(QStringLiteral("<b>x</b> <a href=\"https://evil.example\">link</a>")));
    // Checks every label that has text, not only the notes. Under Qt's default AutoText a label
    // would turn the markup in the 1.2 note into bold text and a link.
    for (const QLabel *label : view->findChildren<QLabel *>()) {
        if (!label->text().isEmpty()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }
    }
}

TEST_F(HelpPagesTest, FindOpensACollapsedRelease)
{
    http.enqueue(FakeHTTPService::answer(200, sampleFeed()));
    const auto view = releaseNotes();
    const auto entries = view->model().visibleEntries();
    ASSERT_EQ(entries.size(), 2);
    // The first visible release starts open, so the second is the collapsed one that find has to
    // open.
    EXPECT_EQ(view->model().expandedId(), entries[0].id);
    // No widget is touched: the view has to react to the store's change and move the open release
    // itself.
    appState.setSettingsFindCurrentId(entries[1].findId());
    EXPECT_EQ(view->model().expandedId(), entries[1].id);
    EXPECT_TRUE(
        labelTexts(*view, QStringLiteral("releaseNote")).contains(QStringLiteral("Older fix")));
}

TEST_F(HelpPagesTest, AHeaderClickOrReturnTogglesTheRelease)
{
    http.enqueue(FakeHTTPService::answer(200, sampleFeed()));
    const auto view = releaseNotes();
    view->resize(600, 400);
    view->show();
    auto headers = view->findChildren<QPushButton *>(QStringLiteral("releaseHeader"));
    ASSERT_EQ(headers.size(), 2);
    // Sent straight to the header, so the test does not depend on the window being active or the
    // header having focus.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(headers[1], &press);
    EXPECT_EQ(view->model().expandedId(), view->model().visibleEntries().at(1).id);
    // deleteLater() waits for an event loop, and none runs here. Without this, widgets already
    // replaced would still be found and could raise the header count above 2.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    headers = view->findChildren<QPushButton *>(QStringLiteral("releaseHeader"));
    ASSERT_EQ(headers.size(), 2);
    // The second release is open by now, so this click closes it and no release is left open.
    QTest::mouseClick(headers[1], Qt::LeftButton);
    EXPECT_FALSE(view->model().expandedId().has_value());
}

// The open release is the model's at once; its notes spring open while the old ones spring shut.
TEST_F(HelpPagesTest, OpeningAReleaseSpringsItsNotesOpenAndTheOldOnesShut)
{
    http.enqueue(FakeHTTPService::answer(200, sampleFeed()));
    const auto view = releaseNotes();
    view->resize(600, 400);
    view->show();
    // The release that is open from the start appears without an animation; only a change starts
    // one.
    EXPECT_TRUE(view->findChildren<QPropertyAnimation *>().isEmpty());
    const auto headers = view->findChildren<QPushButton *>(QStringLiteral("releaseHeader"));
    ASSERT_EQ(headers.size(), 2);

    QTest::mouseClick(headers[1], Qt::LeftButton);

    EXPECT_EQ(view->model().expandedId(), view->model().visibleEntries().at(1).id);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto boxes = view->findChildren<QWidget *>(QStringLiteral("releaseNotes"));
    ASSERT_EQ(boxes.size(), 2);
    // One release opens and the other closes, so both boxes must carry a spring.
    for (QWidget *box : boxes) {
        const auto *spring = box->findChild<QPropertyAnimation *>();
        ASSERT_NE(spring, nullptr);
        EXPECT_EQ(spring->duration(), 440);
        EXPECT_EQ(spring->easingCurve().type(), QEasingCurve::Custom);
        // The curve has to end at exactly 1.0, otherwise the height would jump when the animation
        // finishes.
        EXPECT_EQ(spring->easingCurve().valueForProgress(1.0), 1.0);
        // Critically damped: it never passes its end.
        EXPECT_LE(spring->easingCurve().valueForProgress(0.9), 1.0);
    }
    // Tells the boxes apart by their note, so the check does not depend on the order in which
    // findChildren() returns them.
    const bool olderOpens = boxes[1]->findChild<QLabel *>(QStringLiteral("releaseNote"))->text() ==
                            QStringLiteral("Older fix");
    QWidget *opening = olderOpens ? boxes[1] : boxes[0];
    QWidget *closing = olderOpens ? boxes[0] : boxes[1];
    // No animation time has passed since the click, so the opening box is still limited to its
    // starting height.
    EXPECT_EQ(opening->maximumHeight(), 0);

    // The rebuilt page is shown on the next event pass, as every widget added to a shown window.
    QCoreApplication::processEvents();
    finishAnimations(*view);

    EXPECT_TRUE(opening->isVisible());
    // QWIDGETSIZE_MAX is Qt's value for no limit. A finished box must drop its height limit, or
    // notes that later wrap to more lines would be cut off.
    EXPECT_EQ(opening->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_FALSE(closing->isVisible());
}

// A feed of many releases whose first notes are longer than a collapsed row can show.
QByteArray longFeed()
{
    QByteArray feed = QByteArrayLiteral("<rss><channel>");
    // Counts down from 1.12 to 1.1, so there are 12 releases with the newest first, and index 11
    // is 1.1. The number stands at the end of the note, where a collapsed row has already cut the
    // text.
    for (int minor = 12; minor > 0; --minor)
        feed += feedItem(QStringLiteral("1.%1").arg(minor), {},
                         QStringLiteral("Sessions at every club are read again after a failed "
                                        "sync, and the calendar keeps its place %1")
                             .arg(minor));
    return feed + QByteArrayLiteral("</channel></rss>");
}

class WhatsNewPlaceTest : public HelpPagesTest
{
protected:
    // Shows the long feed in a window too small for it, so the page has to scroll and the previews
    // have to be cut. The wait uses EXPECT because a gtest ASSERT cannot be used in a function
    // that returns a value.
    std::unique_ptr<ReleaseNotesSettingsView> shownLong()
    {
        http.enqueue(FakeHTTPService::answer(200, longFeed()));
        auto view = releaseNotes();
        view->resize(560, 360);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        QCoreApplication::processEvents();
        return view;
    }
    // Headers are counted from the top, 0 being the newest release. value() returns null for an
    // index past the end, so a missing header doesn't read outside the list.
    static QPushButton *header(const ReleaseNotesSettingsView &view, int index)
    {
        return view.findChildren<QPushButton *>(QStringLiteral("releaseHeader")).value(index);
    }
};

TEST_F(WhatsNewPlaceTest, CollapsedSummariesEndInAnEllipsisWhereTheyAreCut)
{
    const auto view = shownLong();
    int collapsed = 0;
    for (const QLabel *preview : view->findChildren<QLabel *>(QStringLiteral("releasePreview"))) {
        // The open release shows its notes instead of a preview, so its hidden label must not be
        // counted.
        if (!preview->isVisible())
            continue;
        ++collapsed;
        // The label's own text is checked, so the cut has to be made in the string and not merely
        // while painting. It must fit the width, keep the start of the note and end in U+2026.
        const QString shown = preview->text();
        EXPECT_LE(preview->fontMetrics().horizontalAdvance(shown), preview->contentsRect().width())
            << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Sessions"))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    }
    // 12 releases less the open one.
    EXPECT_EQ(collapsed, 11);
}

// Opening a release far down keeps it where the member clicked, on screen.
TEST_F(WhatsNewPlaceTest, AReleaseOpensWhereItIs)
{
    const auto view = shownLong();
    auto *scroll = view->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    QScrollBar *bar = scroll->verticalScrollBar();
    // Scrolls to the end so that the last header is on screen before it is clicked.
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    QPushButton *last = header(*view, 11);
    // Measured against the viewport, not the scrolled content: 0 is the top visible pixel and a
    // negative value would lie above it.
    const int before = last->mapTo(scroll->viewport(), QPoint()).y();
    ASSERT_GE(before, 0);

    QTest::mouseClick(last, Qt::LeftButton);
    // The order counts: drop replaced widgets, let the layout settle, run the springs to their
    // end, then settle again, so the position is measured with final heights and the final scroll
    // range.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    finishAnimations(*view);
    QCoreApplication::processEvents();

    // The scroll area and the header must be the same objects as before the click. A rebuilt
    // scroll area would lose its position, and the header pointer is used again just below.
    EXPECT_EQ(view->findChild<QScrollArea *>(), scroll);
    ASSERT_EQ(header(*view, 11), last);
    const QRect shown(last->mapTo(scroll->viewport(), QPoint()), last->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown))
        << "header at " << shown.y() << ", was at " << before;
}

TEST_F(WhatsNewPlaceTest, FindOpensAReleaseWithItsSpring)
{
    const auto view = shownLong();
    // Index 2 is closed at first while index 0 is open, so finding it moves two boxes.
    const AppcastEntry third = view->model().visibleEntries().at(2);
    appState.setSettingsFindCurrentId(third.findId());
    ASSERT_EQ(view->model().expandedId(), third.id);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Animations are not finished here, so those started by the find must still be running. Boxes
    // without a spring count as 0.
    int springs = 0;
    for (const QWidget *box : view->findChildren<QWidget *>(QStringLiteral("releaseNotes"))) {
        const auto *spring = box->findChild<QPropertyAnimation *>();
        springs += spring && spring->state() == QAbstractAnimation::Running ? 1 : 0;
    }
    EXPECT_EQ(springs, 2) << "the found release opens and the open one closes, both moving";
}

TEST_F(WhatsNewPlaceTest, HeadersAreWholeAtTheLargestTextSize)
{
    // Set before the view is built, so the rows are laid out at the large size from the start.
    defaults.setInteger(QStringLiteral("appFontSizeOffset"), 8);
    const auto view = shownLong();
    for (int index = 0; index < 12; ++index) {
        const QPushButton *row = header(*view, index);
        // QPushButton works out its size hint from its own text and icon, not from a layout placed
        // inside it. A row that does not allow for its layout would be smaller than this minimum
        // and clip the text.
        const QSize needed = row->layout()->minimumSize();
        EXPECT_GE(row->width(), needed.width()) << row->accessibleName().toStdString();
        EXPECT_GE(row->height(), needed.height()) << row->accessibleName().toStdString();
    }
}

TEST_F(HelpPagesTest, LeavingWhatsNewMidFetchTouchesNoWidget)
{
    // Answers only after 100 ms, so the view can be destroyed while the fetch is still waiting. It
    // counts cancellations and passes them on as the URL error for a cancelled request. It is
    // declared before the model and view, and so outlives both.
    class Slow final : public HTTPService
    {
    public:
        QCoro::Task<HTTPResponse> data(HTTPRequest, RunContext context) override
        {
            try {
                co_await sleepFor(std::chrono::milliseconds(100), context.cancellation);
            } catch (const CancellationError &) {
                ++cancelled;
                throw URLError::cancelled();
            }
            co_return HTTPResponse{200, sampleFeed()};
        }
        int cancelled = 0;
    } slow;
    auto model =
        std::make_shared<ReleaseNotesSettingsViewModel>(ReleaseNotesSettingsViewModel::Setup{
            slow, defaults, QStringLiteral("https://feed.example/a.xml")});
    model->start();
    // The model is moved in, so the test holds no reference that would keep it alive once the view
    // is gone.
    auto view = std::make_unique<ReleaseNotesSettingsView>(appState, std::move(model), defaults);
    view.reset();
    // If the fetch were not cancelled it would end normally after 100 ms, the count would stay 0
    // and this wait would run out after 2 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&slow] { return slow.cancelled == 1; }, 2'000));
}

class DocumentationFitTest : public HelpPagesTest, public testing::WithParamInterface<int>
{};

// At the window's default size no topic title needs the list to scroll sideways.
TEST_P(DocumentationFitTest, EveryTopicTitleFitsTheList)
{
    // Set before the view is built, so the list chooses its width for this text size.
    defaults.setInteger(QStringLiteral("appFontSizeOffset"), GetParam());
    DocumentationSelectionStore store(QStringLiteral("getting-started"));
    DocumentationView view(store, defaults);
    view.resize(900, 560);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
    const QListWidget &list = view.topicList();
    for (int row = 0; row < list.count(); ++row) {
        const QModelIndex index = list.model()->index(row, 0);
        // The size hint is the width a row asks for; one wider than the viewport would make the
        // list scroll sideways. The title is printed to show which topic is too long.
        EXPECT_LE(list.sizeHintForIndex(index).width(), list.viewport()->width())
            << list.item(row)->text().toStdString();
    }
}

// Beside the list, at the window's default size, no topic's page scrolls sideways.
TEST_P(DocumentationFitTest, EveryTopicPageFitsBesideTheList)
{
    defaults.setInteger(QStringLiteral("appFontSizeOffset"), GetParam());
    // Each topic gets a new store and view, so no page is measured with a layout left over from
    // the one before.
    for (const DocumentationTopic &topic : DocumentationTopic::all()) {
        DocumentationSelectionStore store(topic.id);
        DocumentationView view(store, defaults);
        view.resize(900, 560);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents();
        const QPointer<DocumentationPageView> page = view.page();
        ASSERT_TRUE(page);
        EXPECT_FALSE(page->horizontalScrollBar()->isVisible()) << topic.title.toStdString();
    }
}

// Runs both fit tests at the normal size and at 8 pixels more.
INSTANTIATE_TEST_SUITE_P(TextSizes, DocumentationFitTest, testing::Values(0, 8),
                         [](const auto &testInfo) {
                             // Test names may hold only letters, digits and underscores, hence
                             // "Plus0" and "Plus8".
                             return "Plus" + std::to_string(testInfo.param);
                         });

// One search: the topic open at first, the text typed, the topic expected afterwards, the number
// of rows still listed and whether the page has any marks. An empty selectedAfter means that the
// topic must not change.
struct MarkCase
{
    const char *name;
    const char *topic;
    const char *query;
    std::optional<const char *> selectedAfter;
    int listed;
    bool anyMarked;
};

class DocumentationSearchTest : public HelpPagesTest, public testing::WithParamInterface<MarkCase>
{};

TEST_P(DocumentationSearchTest, FiltersSelectsAndMarks)
{
    const auto &param = GetParam();
    DocumentationSelectionStore store(QString::fromUtf8(param.topic));
    DocumentationView view(store, defaults);
    view.searchField().setText(QString::fromUtf8(param.query));
    // Filtered rows stay in the list as hidden items, so count() alone would always give the full
    // number.
    int listed = 0;
    for (int row = 0; row < view.topicList().count(); ++row)
        listed += view.topicList().item(row)->isHidden() ? 0 : 1;
    EXPECT_EQ(listed, param.listed);
    ASSERT_NE(view.page(), nullptr);
    EXPECT_EQ(store.topicId(), QString::fromUtf8(param.selectedAfter.value_or(param.topic)));
    EXPECT_EQ(!view.page()->markedTexts().isEmpty(), param.anyMarked);
}

// A topic that matches stays open, as menu-bar does among 12 matches. One that doesn't gives way
// to the first match, so "korvel" moves from shortcuts to dupr. With no match at all the page
// stays, unmarked, beside an empty list. Spaces alone filter nothing and list all 16 topics. A
// match in a title lists the topic but marks nothing. The row counts follow from the documentation
// texts and change with them.
INSTANTIATE_TEST_SUITE_P(
    Queries, DocumentationSearchTest,
    testing::Values(MarkCase{"MatchKeepsTopic", "menu-bar", "sync", std::nullopt, 12, true},
                    MarkCase{"MovesToFirstMatch", "shortcuts", "korvel", "dupr", 2, true},
                    MarkCase{"NoMatchKeepsPageUnmarked", "logs", "zzzqqq", std::nullopt, 0, false},
                    MarkCase{"SpacesListAll", "logs", "   ", std::nullopt, 16, false},
                    MarkCase{"TitleIsNeverMarked", "data", "Backup, Bug Reports", std::nullopt, 1,
                             false}),
    [](const ::testing::TestParamInfo<MarkCase> &param) { return std::string(param.param.name); });

TEST_F(HelpPagesTest, MarksKeepTheTextsOwnLetters)
{
    DocumentationSelectionStore store(QStringLiteral("menu-bar"));
    DocumentationView view(store, defaults);
    // Typed in lower case, yet the marks must include "Sync": matching ignores case, and the page
    // keeps its own spelling instead of taking over the query's.
    view.searchField().setText(QStringLiteral("sync"));
    const QStringList marked = view.page()->markedTexts();
    ASSERT_FALSE(marked.isEmpty());
    EXPECT_TRUE(marked.contains(QStringLiteral("Sync")));
}

// Every piece of a page's body with its format, so two pages can be compared.
QList<std::pair<QString, QTextCharFormat>> bodyPieces(const DocumentationPageView &page)
{
    QList<std::pair<QString, QTextCharFormat>> pieces;
    const QTextDocument &document = *page.body().document();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // A fragment is a run of text in one format, so a mark splits the text around it.
        // Comparing text and format together catches a mark in the wrong place as well as one left
        // behind by an earlier query.
        for (auto it = block.begin(); !it.atEnd(); ++it)
            pieces.append({it.fragment().text(), it.fragment().charFormat()});
    }
    return pieces;
}

TEST_F(HelpPagesTest, SearchMovesTheMarksOfThePageShownAsANewPageWouldSetThem)
{
    DocumentationSelectionStore store(QStringLiteral("sync"));
    DocumentationView view(store, defaults);
    // A guarded pointer: it turns null if the view deletes this page, so the comparison in the
    // loop can't be made against a dead object.
    const QPointer<DocumentationPageView> page = view.page();
    const auto topic = DocumentationTopic::topic(QStringLiteral("sync"), DocumentationTopic::all());
    ASSERT_TRUE(topic);
    // The queries run one after another on the same page, so each has to remove the marks of the
    // one before. The last two, spaces and nothing, must leave none.
    for (const QString &query : {QStringLiteral("sync"), QStringLiteral("SYNC NOW"),
                                 QStringLiteral("s"), QStringLiteral("  "), QString()}) {
        view.searchField().setText(query);
        ASSERT_EQ(view.page(), page.data()) << query.toStdString();
        // A page built with the query from the start is the reference for the page that was
        // updated in place. Its offset of 0 has to match the view's, and this test leaves the text
        // size setting alone.
        const DocumentationPageView fresh(
            {.topic = *topic, .query = query, .textSizeOffset = 0, .onOpen = {}});
        EXPECT_EQ(bodyPieces(*page), bodyPieces(fresh)) << query.toStdString();
        EXPECT_EQ(page->markedTexts(), fresh.markedTexts()) << query.toStdString();
        // Marks that changed the wrapping, or a height not updated after them, would show up here.
        EXPECT_EQ(page->body().height(), fresh.body().height()) << query.toStdString();
    }
}

TEST_F(HelpPagesTest, RelatedButtonsOpenFilteredOutTopics)
{
    DocumentationSelectionStore store(QStringLiteral("dupr"));
    DocumentationView view(store, defaults);
    // This search leaves the sync topic out of the list, while the page of dupr still offers a
    // button to it.
    view.searchField().setText(QStringLiteral("korvel"));
    auto *button = view.page()->findChild<QPushButton *>(QStringLiteral("related:sync"));
    ASSERT_NE(button, nullptr);
    button->click();
    // The clicked button belongs to the page that has just been replaced, so it must not be used
    // after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(store.topicId(), QStringLiteral("sync"));
    // The open topic has no listed row to select, so the list has no current item although the
    // page is shown.
    EXPECT_EQ(view.topicList().currentItem(), nullptr);
    EXPECT_EQ(view.page()->objectName(), QStringLiteral("documentationPage:sync"));
}

TEST_F(HelpPagesTest, NoSelectionShowsChooseATopic)
{
    DocumentationSelectionStore store(std::nullopt);
    DocumentationView view(store, defaults);
    // Without a selected topic there is no page at all, so code calling page() has to expect null.
    EXPECT_EQ(view.page(), nullptr);
}

class DocumentationSizeTest : public HelpPagesTest, public testing::WithParamInterface<int>
{};

TEST_P(DocumentationSizeTest, SizesFollowTheOffsetLive)
{
    const int offset = GetParam();
    DocumentationSelectionStore store(QStringLiteral("sync"));
    DocumentationView view(store, defaults);
    // Changed after the view was built, so the open page has to resize. The title is looked up
    // only afterwards, in case the page was built anew.
    defaults.setInteger(QStringLiteral("appFontSizeOffset"), offset);
    auto *title = view.page()->findChild<QLabel *>(QStringLiteral("documentationTitle"));
    ASSERT_NE(title, nullptr);
    // Each size is a base plus the offset. At -2 the title is 24 pixels, the summary 13, and
    // headings, text and list 11.
    EXPECT_EQ(title->font().pixelSize(), 26 + offset);
    EXPECT_TRUE(title->font().bold());
    const QTextDocument &document = *view.page()->body().document();
    // The checks rely on the order of the body: the summary is the first block, the first heading
    // the second and that heading's text the third.
    const QTextBlock summary = document.begin();
    EXPECT_EQ(summary.begin().fragment().charFormat().font().pixelSize(), 15 + offset);
    const QTextBlock heading = summary.next();
    EXPECT_EQ(heading.begin().fragment().charFormat().font().pixelSize(), 13 + offset);
    EXPECT_TRUE(heading.begin().fragment().charFormat().font().bold());
    EXPECT_EQ(heading.next().begin().fragment().charFormat().font().pixelSize(), 13 + offset);
    EXPECT_EQ(view.topicList().font().pixelSize(), 13 + offset);
}

INSTANTIATE_TEST_SUITE_P(Offsets, DocumentationSizeTest, testing::Values(-2, 0, 8),
                         [](const ::testing::TestParamInfo<int> &param) {
                             // A minus sign is not allowed in a test name. The name is fixed, so a
                             // second negative offset would clash with this one.
                             return param.param < 0 ? std::string("Minus2")
                                                    : "Plus" + std::to_string(param.param);
                         });

TEST_F(HelpPagesTest, ContactRowsRunTheirActions)
{
    QStringList opened;
    int documentation = 0;
    // The callbacks only record what they are given, so the clicks below open nothing outside the
    // test.
    ContactSettingsView view(
        appState, *config, defaults,
        ContactSettingsView::Actions{
            .openDocumentation = [&documentation] { ++documentation; },
            .openUrl =
                [&opened](const QUrl &url) { opened.append(QString::fromUtf8(url.toEncoded())); },
            .makeBugReport =
                [this](QWidget &page, const BotConfigStore &) {
                    // The new sheet gets the page as its Qt parent, which deletes it along with
                    // itself.
                    return new BugReportView(bugReportModel(true, true), defaults, &page);
                },
        });
    // Each Open says what it opens.
    QSet<QString> openNames;
    for (const QPushButton *open : view.findChildren<QPushButton *>()) {
        if (open->objectName().startsWith(QStringLiteral("open:"))) {
            // mid(5) drops the "open:" prefix, so "open:PayPal" must be read out as "Open PayPal".
            EXPECT_EQ(open->accessibleName(), QStringLiteral("Open ") + open->objectName().mid(5));
            openNames.insert(open->accessibleName());
        }
    }
    // The names are kept in a set, so two buttons with the same name count once and the total is
    // of different names.
    EXPECT_GE(openNames.size(), 7);
    view.findChild<QPushButton *>(QStringLiteral("open:Documentation"))->click();
    view.findChild<QPushButton *>(QStringLiteral("open:Email the Developer"))->click();
    view.findChild<QPushButton *>(QStringLiteral("open:PayPal"))->click();
    EXPECT_EQ(documentation, 1);
    // Documentation has a callback of its own and leaves no URL here. The others appear in click
    // order, in encoded form, with the space in the subject written as %20.
    EXPECT_EQ(opened, (QStringList{
                          QStringLiteral("mailto:support@ondrel.example?subject=Ondrel%20Feedback"),
                          QStringLiteral("https://paypal.ondrel.example/ondrel")}));
    // Shown only now: the key press needs a focused button, and the sheet can be visible only if
    // its page is.
    view.show();
    auto *report = view.findChild<QPushButton *>(QStringLiteral("open:Report a Bug"));
    report->setFocus();
    QTest::keyClick(report, Qt::Key_Return);
    ASSERT_NE(view.bugReport(), nullptr);
    EXPECT_TRUE(view.bugReport()->isVisible());
    view.bugReport()->reject();
}

TEST_F(HelpPagesTest, TheSheetShowsTheErrorAndTheManualAttachment)
{
    // A plain file where the report folder belongs, so the log file cannot be created there.
    QFile blocker(reportFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    BugReportView failing(bugReportModel(false, true), defaults);
    // Without logs attached there would be no file to write and this failure could not happen.
    failing.attachLogs().setChecked(true);
    failing.createButton().click();
    EXPECT_TRUE(failing.errorLine().isVisibleTo(&failing));
    EXPECT_TRUE(
        failing.errorLine().text().startsWith(QStringLiteral("Couldn't create the log file: ")));

    // With the path free again the report can be written, which leaves the refused mail as the
    // only obstacle.
    QFile::remove(reportFolder);
    BugReportView manual(bugReportModel(false, true), defaults);
    // Quotes, a dollar sign with brackets, a semicolon and a line break in the details must not
    // keep the report from being made.
    manual.details().setPlainText(QStringLiteral("\"quoted\" $(id); next\nline"));
    manual.attachLogs().setChecked(true);
    manual.createButton().click();
    // The mail action refused but opening works, so the sheet asks the user to attach the file by
    // hand. The report is already made: creating is disabled, and the cancel button now just
    // closes.
    EXPECT_TRUE(manual.manualNote().isVisibleTo(&manual));
    EXPECT_FALSE(manual.createButton().isEnabled());
    EXPECT_EQ(manual.cancelButton().text(), QStringLiteral("Done"));

    // Neither way works here. The sheet must say so and keep the typed details, so that nothing
    // has to be written again.
    BugReportView unopened(bugReportModel(false, false), defaults);
    unopened.details().setPlainText(QStringLiteral("kept"));
    unopened.createButton().click();
    EXPECT_EQ(unopened.errorLine().text(), BugReportViewModel::notOpenedText);
    EXPECT_EQ(unopened.details().toPlainText(), QStringLiteral("kept"));
}

class HelpScreenshotTest : public HelpPagesTest, public testing::WithParamInterface<int>
{};

TEST_P(HelpScreenshotTest, RendersEveryState)
{
    const int offset = GetParam();
    defaults.setInteger(QStringLiteral("appFontSizeOffset"), offset);
    // Goes into every image name, so the runs at different text sizes do not overwrite each other.
    const QString suffix = QStringLiteral("-offset%1").arg(offset);
    const QSize pageSize(560, 480);

    {
        // Sleeps for an hour, so the page stays in its loading state for the picture. Being
        // declared first in this block, it is destroyed after the view and model that use it.
        class Never final : public HTTPService
        {
        public:
            QCoro::Task<HTTPResponse> data(HTTPRequest, RunContext context) override
            {
                co_await sleepFor(std::chrono::hours(1), context.cancellation);
                co_return HTTPResponse{};
            }
        } never;
        auto model =
            std::make_shared<ReleaseNotesSettingsViewModel>(ReleaseNotesSettingsViewModel::Setup{
                never, defaults, QStringLiteral("https://f.example/a")});
        model->start();
        ReleaseNotesSettingsView loading(appState, model, defaults);
        Screenshot::capture(loading, pageSize, QStringLiteral("whatsnew-loading") + suffix);
    }
    // A server error gives the failure state. Every releaseNotes() call below fetches again, so
    // each has its own answer queued first.
    http.enqueue(FakeHTTPService::answer(503));
    Screenshot::capture(*releaseNotes(), pageSize, QStringLiteral("whatsnew-failure") + suffix);
    http.enqueue(FakeHTTPService::answer(200, sampleFeed()));
    const auto list = releaseNotes();
    Screenshot::capture(*list, pageSize, QStringLiteral("whatsnew-list") + suffix);
    PageFit::expectTextFollows(*list, offset);
    // From here on the beta release is listed too, and it is the only item in the feed with
    // detailed notes.
    defaults.setBoolean(ReleaseNotesSettingsViewModel::betaUpdatesKey, true);
    http.enqueue(FakeHTTPService::answer(200, sampleFeed()));
    Screenshot::capture(*releaseNotes(), pageSize, QStringLiteral("whatsnew-detailed") + suffix);

    DocumentationSelectionStore store(QStringLiteral("shortcuts"));
    DocumentationView documentation(store, defaults);
    Screenshot::capture(documentation, QSize(820, 560),
                        QStringLiteral("documentation-first") + suffix);
    // The same view is taken from no search to one with matches and then to one without, so the
    // three pictures share one starting topic.
    documentation.searchField().setText(QStringLiteral("sync"));
    Screenshot::capture(documentation, QSize(820, 560),
                        QStringLiteral("documentation-search") + suffix);
    documentation.searchField().setText(QStringLiteral("zzzqqq"));
    Screenshot::capture(documentation, QSize(820, 560),
                        QStringLiteral("documentation-nomatch") + suffix);

    // The actions are left empty, which is enough because nothing on this page is clicked.
    ContactSettingsView contact(appState, *config, defaults, ContactSettingsView::Actions{});
    Screenshot::capture(contact, pageSize, QStringLiteral("contact-page") + suffix);
    PageFit::expectTextFollows(contact, offset);
    UpcomingFeaturesSettingsView upcoming(appState, defaults);
    Screenshot::capture(upcoming, pageSize, QStringLiteral("upcoming-page") + suffix);
    PageFit::expectTextFollows(upcoming, offset);

    BugReportView editing(bugReportModel(false, true), defaults);
    editing.details().setPlainText(QStringLiteral("The sync stopped halfway."));
    // The sheets are captured at the size they ask for, not at the page size, since they size
    // themselves.
    Screenshot::capture(editing, editing.sizeHint(), QStringLiteral("bugreport-editing") + suffix);
    // Both ways of sending fail, so one click on create brings up the error state without any
    // logs.
    BugReportView error(bugReportModel(false, false), defaults);
    error.createButton().click();
    Screenshot::capture(error, error.sizeHint(), QStringLiteral("bugreport-error") + suffix);
    BugReportView manual(bugReportModel(false, true), defaults);
    // Logs have to be attached here, or there would be no file for the sheet to ask about.
    manual.attachLogs().setChecked(true);
    manual.createButton().click();
    Screenshot::capture(manual, manual.sizeHint(), QStringLiteral("bugreport-manual") + suffix);
}

// Uses the same list of offsets as the window fit suite below, so both cover the same text sizes.
INSTANTIATE_TEST_SUITE_P(Offsets, HelpScreenshotTest, testing::ValuesIn(PageFit::offsets()),
                         PageFit::offsetName);

class HelpPageSizeTest : public HelpPagesTest, public testing::WithParamInterface<int>
{};

TEST_P(HelpPageSizeTest, EveryHelpPageFitsTheWindowAtTheTextSize)
{
    const PageFit::Host host{appState, *config, defaults};
    // Only the first of the three checks starts a fetch, so its answer has to be waiting before
    // that check runs.
    http.enqueue(FakeHTTPService::answer(200, sampleFeed()));
    PageFit::check(
        host, SettingsTab::whatsNew,
        [this](AppStore &state, BotConfigStore &) {
            // The page is built on the store passed in, not on the fixture's own member. The model
            // is started before the view exists, as in releaseNotes().
            auto model = std::make_shared<ReleaseNotesSettingsViewModel>(
                ReleaseNotesSettingsViewModel::Setup{http, defaults,
                                                     QStringLiteral("https://feed.example/a.xml")});
            model->start();
            return new ReleaseNotesSettingsView(state, std::move(model), defaults);
        },
        GetParam(), QStringLiteral("whatsnew-window"));
    PageFit::check(
        host, SettingsTab::contact,
        [this](AppStore &state, BotConfigStore &settings) {
            // This factory also takes the settings it is given, because the contact page reads the
            // bot config; the other two ignore that argument.
            return new ContactSettingsView(state, settings, defaults,
                                           ContactSettingsView::Actions{});
        },
        GetParam(), QStringLiteral("contact-window"));
    PageFit::check(
        host, SettingsTab::upcoming,
        [this](AppStore &state, BotConfigStore &) {
            return new UpcomingFeaturesSettingsView(state, defaults);
        },
        GetParam(), QStringLiteral("upcoming-window"));
}

INSTANTIATE_TEST_SUITE_P(TextSizes, HelpPageSizeTest, testing::ValuesIn(PageFit::offsets()),
                         PageFit::offsetName);

} // namespace
