/*
 * Tests the dates sheet of one session priority: its month grid, day list, live open-spot counts,
 * detail pop-over and the related info pop-over. The fixture builds one catalog of seven sessions
 * around a clock at the club's Jan 1, and a test that needs other data edits that catalog before
 * it opens a view. Clicks on day cells and session rows then drive the sheet, and the widgets'
 * texts and states are read back. The look-up tests also run the shared model against the fake
 * HTTP service, so they wait for the model before reading results.
 */
#include "Screenshot.h"
#include "ViewModels/Reminders/SessionPrioritiesFixture.h"

#include "Models/PriorityItem.h"
#include "Platform/IcuDateTime.h"
#include "ViewModels/Reminders/PrioritiesTexts.h"
#include "ViewModels/Reminders/SessionColors.h"
#include "Views/Settings/Reminders/CalendarSessionRow.h"
#include "Views/Settings/Reminders/Priorities/SessionChip.h"
#include "Views/Settings/Reminders/SessionCalendarView.h"
#include "Views/Settings/Reminders/SessionDayButton.h"
#include "Views/Settings/Reminders/SessionDetailView.h"
#include "Views/Settings/Reminders/SessionFactsView.h"
#include "Views/Settings/Reminders/SessionPriorityInfoView.h"
#include "Views/Settings/Reminders/SymbolLabel.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <unicode/timezone.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

const QString clubZone = QStringLiteral("America/Los_Angeles");
const QString key = QStringLiteral("optionalMedium");
const QString farZone = QStringLiteral("Pacific/Kiritimati");

// Turns a wall-clock time at the club into the UTC instant that a session stores. January there is
// UTC-8, so clubTime(2025, 1, 1, 21) is 05:00 UTC on Jan 2. The result of IcuDateTime::instant is
// dereferenced at once, so callers must pass a date and time that exist in the club's zone.
QDateTime clubTime(int year, int month, int day, int hour = 0, int minute = 0)
{
    return IcuDateTime::instant({year, month, day, hour, minute}, clubZone)->toUTC();
}

// A session lasts 90 minutes (5,400 seconds), so one from 9 PM ends at 10:30 PM; the row and
// detail tests rely on that range. The type key is the same for all, so sessions differ in id,
// start and name.
Session session(const QString &id, const QDateTime &start, const QString &name)
{
    Session result;
    result.id = id;
    result.name = name;
    result.sessionType = key;
    result.cta = QStringLiteral("Register");
    result.startTimestamp = start.toMSecsSinceEpoch();
    result.endTimestamp = start.addSecs(5'400).toMSecsSinceEpoch();
    return result;
}

QByteArray detail(int remaining, int waitlisted, int total)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("remainingSpots"), remaining},
                                     {QStringLiteral("totalWaitlisted"), waitlisted},
                                     {QStringLiteral("totalSpots"), total}})
        .toJson(QJsonDocument::Compact);
}

QStringList texts(const QList<SymbolLabel *> &lines)
{
    QStringList result;
    for (const SymbolLabel *line : lines)
        result.append(line->text());
    return result;
}

} // namespace

// The machine sits in a zone far from the club's, so a day or time taken in the machine's zone
// instead of the club's shows as a wrong day.
class SessionSheetTest : public SessionPrioritiesTest
{
public:
    // Both zone sources have to move: the C runtime rereads TZ on tzset, while ICU keeps a default
    // zone of its own. adoptDefault takes ownership of the zone passed in. The far zone is UTC+14,
    // 22 hours ahead of the club in January, so 9 PM on Jan 1 at the club is 7 PM on Jan 2 there.
    static void SetUpTestSuite()
    {
        previousZone = qgetenv("TZ");
        qputenv("TZ", farZone.toUtf8());
        tzset();
        icu::TimeZone::adoptDefault(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(farZone.toStdString())));
    }

    // Puts the process back for suites that run after this one. An unset and an empty TZ both read
    // as empty from qgetenv, and both end up unset. TZ and tzset come before detectHostTimeZone,
    // since ICU would otherwise detect the far zone again.
    static void TearDownTestSuite()
    {
        if (previousZone.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", previousZone);
        tzset();
        icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone());
    }

protected:
    // January: one late-evening session on the 1st and five kinds on the 3rd; nothing in
    // February; one in March. The clock reads Jan 1, 4 AM at the club.
    SessionSheetTest()
    {
        // The list is in start order, and tests reach into it by index: 0 is "late", 1 to 5 are
        // "third-0" to "third-4" from 8 AM to noon, 6 is "march". "Open Play 3.0-3.5" occurs three
        // times, at 0, 2 and 6, so seven sessions give five chip labels.
        QList<Session> sessions{session(QStringLiteral("late"), clubTime(2025, 1, 1, 21),
                                        QStringLiteral("Open Play 3.0-3.5"))};
        const QStringList names{
            QStringLiteral("Open Play 2.0-2.5"), QStringLiteral("Open Play 3.0-3.5"),
            QStringLiteral("Open Play 3.5-4.0"), QStringLiteral("Open Play 4.0-4.5"),
            QStringLiteral("Open Play 4.5-5.0")};
        for (int i = 0; i < names.size(); ++i)
            sessions.append(
                session(QStringLiteral("third-%1").arg(i), clubTime(2025, 1, 3, 8 + i), names[i]));
        sessions.append(session(QStringLiteral("march"), clubTime(2025, 3, 20, 18),
                                QStringLiteral("Open Play 3.0-3.5")));
        catalog.sessionsByKey.insert(key, sessions);
    }

    // Events are processed after show so that layout and visibility have settled when a test reads
    // them. The catalog comes in by value, so a test must change the fixture's catalog before this
    // call for the sheet to see it.
    std::unique_ptr<SessionCalendarView> makeSheet(std::optional<SessionCatalog> shown)
    {
        auto sheet = std::make_unique<SessionCalendarView>(
            item, QStringLiteral("Elm Ridge"), std::move(shown), model, config, defaults);
        sheet->show();
        QCoreApplication::processEvents();
        return sheet;
    }

    std::unique_ptr<SessionCalendarView> makeSheet() { return makeSheet(catalog); }

    // Finds a cell by its number in the month on display. The blanks before the 1st are null
    // entries and are skipped; a number the month doesn't have gives null.
    static SessionDayButton *cell(const SessionCalendarView &sheet, int dayNumber)
    {
        for (SessionDayButton *day : sheet.dayCells()) {
            if (day && day->text() == QString::number(dayNumber))
                return day;
        }
        return nullptr;
    }

    static int visibleDetailViews()
    {
        int count = 0;
        for (QWidget *window : QApplication::topLevelWidgets())
            count += qobject_cast<SessionDetailView *>(window) && window->isVisible() ? 1 : 0;
        return count;
    }

    static inline QByteArray previousZone;
    PriorityItem item{key};
    SessionCatalog catalog{1, QStringLiteral("Elm Ridge"), clubZone, {}, false, 0, 0};
};

TEST_F(SessionSheetTest, OpensOnTheEarliestSessionsClubDay)
{
    auto sheet = makeSheet();

    EXPECT_EQ(sheet->monthTitle()->text(), QStringLiteral("January 2025"));
    ASSERT_TRUE(sheet->selectedDay());
    ASSERT_NE(cell(*sheet, 1), nullptr);
    EXPECT_TRUE(cell(*sheet, 1)->isSelected()) << "9 PM at the club is already the 2nd here";
    EXPECT_FALSE(cell(*sheet, 2)->isSelected());
    ASSERT_NE(sheet->dayHeading(), nullptr);
    EXPECT_EQ(sheet->dayHeading()->text(), QStringLiteral("Wednesday, Jan 1"));
    ASSERT_EQ(sheet->sessionRows().size(), 1);
    EXPECT_EQ(sheet->sessionRows().first()->timeLabel()->text(), QStringLiteral("9–10:30 PM"));
    EXPECT_TRUE(cell(*sheet, 1)->isVisible());
    EXPECT_TRUE(sheet->sessionRows().first()->isVisible());
    // 7 is 1 + 5 + 1 over the three days with sessions. The schedule part is computed with the
    // catalog's own helper, so this pins how the line is put together, not the helper's wording.
    EXPECT_EQ(sheet->summaryLabel()->text(),
              QStringLiteral("Elm Ridge · 7 upcoming · ") +
                  *SessionCatalog::scheduleSummary(catalog.sessionsByKey.value(key), clubZone,
                                                   clock.now()));
    EXPECT_EQ(sheet->size(), QSize(460, 600));
}

TEST_F(SessionSheetTest, GridHasLeadingBlanksDisabledDaysAndAtMostFourDots)
{
    auto sheet = makeSheet();

    ASSERT_EQ(sheet->weekdayLabels().size(), 7);
    EXPECT_EQ(sheet->weekdayLabels().first()->text(),
              IcuDateTime::veryShortWeekdaySymbols().first());
    const QList<SessionDayButton *> cells = sheet->dayCells();
    // The week starts on Sunday here, so three null cells stand for Sunday to Tuesday and 31 day
    // cells follow, 34 in all.
    ASSERT_EQ(cells.size(), 3 + 31) << "Jan 1, 2025 is a Wednesday";
    EXPECT_EQ(std::count(cells.cbegin(), cells.cbegin() + 3, nullptr), 3);
    EXPECT_TRUE(cell(*sheet, 1)->isEnabled());
    EXPECT_EQ(cell(*sheet, 1)->dots().size(), 1);
    EXPECT_FALSE(cell(*sheet, 2)->isEnabled());
    EXPECT_TRUE(cell(*sheet, 2)->dots().isEmpty());

    // mid(1, 5) skips "late" and takes the five sessions of the 3rd. The grid stops at four dots,
    // so the noon session has none. A dot's colour comes from its label's place in the chips of
    // the whole key, not of the day, which keeps the dots and the chip row in step.
    const QList<Session> third = catalog.sessionsByKey.value(key).mid(1, 5);
    const QStringList chips = catalog.chips(key);
    ASSERT_EQ(cell(*sheet, 3)->dots().size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cell(*sheet, 3)->dots()[i],
                  SessionColors::color(SessionCatalog::chipLabel(third[i]), chips))
            << "dot " << i << " follows the sessions' start order";
    ASSERT_NE(sheet->chipsRow(), nullptr) << "five chip labels";
    const QList<SessionChip *> shown = sheet->chipsRow()->findChildren<SessionChip *>();
    ASSERT_EQ(shown.size(), chips.size());
    for (int i = 0; i < chips.size(); ++i) {
        EXPECT_EQ(shown[i]->text(), chips[i]);
        EXPECT_EQ(shown[i]->color(), SessionColors::color(chips[i], chips));
    }
}

TEST_F(SessionSheetTest, MonthButtonsStayWithinThisMonthAndTheLastSessionsMonth)
{
    auto sheet = makeSheet();
    EXPECT_FALSE(sheet->previousMonthButton()->isEnabled());
    EXPECT_TRUE(sheet->nextMonthButton()->isEnabled());

    sheet->nextMonthButton()->click();
    EXPECT_EQ(sheet->monthTitle()->text(), QStringLiteral("February 2025"));
    EXPECT_FALSE(sheet->selectedDay());
    ASSERT_NE(sheet->dayHint(), nullptr);
    EXPECT_EQ(sheet->dayHint()->text(), SessionCalendarView::dayListHint);
    EXPECT_EQ(sheet->dayHeading(), nullptr);
    for (const SessionDayButton *day : sheet->dayCells())
        EXPECT_TRUE(!day || !day->isEnabled());

    sheet->nextMonthButton()->click();
    EXPECT_EQ(sheet->monthTitle()->text(), QStringLiteral("March 2025"));
    EXPECT_FALSE(sheet->nextMonthButton()->isEnabled());
    EXPECT_TRUE(cell(*sheet, 20)->isSelected());
    EXPECT_EQ(sheet->dayHeading()->text(), QStringLiteral("Thursday, Mar 20"));
    // Called past the disabled button, so the limit must hold in shiftMonth itself: one step on
    // from March stays in March. The three steps back go to February, then January, and the third
    // changes nothing because January is the clock's month.
    sheet->shiftMonth(1);
    EXPECT_EQ(sheet->monthTitle()->text(), QStringLiteral("March 2025"));

    sheet->shiftMonth(-1);
    sheet->shiftMonth(-1);
    sheet->shiftMonth(-1);
    EXPECT_EQ(sheet->monthTitle()->text(), QStringLiteral("January 2025"));
    EXPECT_FALSE(sheet->previousMonthButton()->isEnabled());
    EXPECT_TRUE(cell(*sheet, 1)->isSelected()) << "the first session day of the month";
}

TEST_F(SessionSheetTest, WithoutACatalogTheCurrentMonthIsEmptyAndTheListShowsItsHint)
{
    // Signed in on purpose: the lack of requests checked at the end then comes from having no
    // sessions and not from having no login.
    signIn();
    auto sheet = makeSheet(std::nullopt);

    EXPECT_EQ(sheet->summaryLabel()->text(), QStringLiteral("Elm Ridge · 0 upcoming"));
    EXPECT_EQ(sheet->chipsRow(), nullptr);
    EXPECT_FALSE(sheet->previousMonthButton()->isEnabled());
    EXPECT_FALSE(sheet->nextMonthButton()->isEnabled());
    for (const SessionDayButton *day : sheet->dayCells())
        EXPECT_TRUE(!day || (!day->isEnabled() && day->dots().isEmpty()));
    ASSERT_NE(sheet->dayHint(), nullptr);
    EXPECT_EQ(sheet->dayHint()->text(), SessionCalendarView::dayListHint);
    EXPECT_TRUE(http.requests().isEmpty()) << "no sessions to look up";
}

TEST_F(SessionSheetTest, ChecksOpenSpotsWhileOpenAndShowsTheLiveCounts)
{
    signIn();
    registration.insert(QStringLiteral("late"), detail(3, 0, 16));
    // Built by hand instead of through makeSheet, because the observer must be connected before
    // show to see the look-up start. Qt calls slots in the order of connection, so whatever the
    // sheet connected while it was constructed has run before the row's visibility is noted.
    auto sheet = std::make_unique<SessionCalendarView>(item, QStringLiteral("Elm Ridge"), catalog,
                                                       model, config, defaults);
    QList<bool> checkingShown;
    QObject::connect(&model, &SessionPrioritiesViewModel::changed, sheet.get(),
                     [&] { checkingShown.append(sheet->checkingRow()->isVisible()); });
    sheet->show();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return model.availability().contains(QStringLiteral("late")); }));

    ASSERT_GE(checkingShown.size(), 2);
    EXPECT_TRUE(checkingShown.first()) << "\"Checking open spots…\" while the look-up runs";
    EXPECT_FALSE(checkingShown.last());
    EXPECT_FALSE(sheet->checkingRow()->isVisible());
    ASSERT_EQ(sheet->sessionRows().size(), 1);
    EXPECT_EQ(sheet->sessionRows().first()->statusLabel()->text(),
              QStringLiteral("3/16 open spots"));
}

// name becomes the test's suffix; deletes chooses between destroying the sheet and rejecting it,
// which leaves the object alive.
struct ClosingCase
{
    const char *name;
    bool deletes;
};

class SheetClosingTest : public SessionSheetTest, public ::testing::WithParamInterface<ClosingCase>
{};

TEST_P(SheetClosingTest, ClosingTheSheetMidLookUpPublishesNothing)
{
    signIn();
    std::unique_ptr<SessionCalendarView> sheet;
    bool asked = false;
    // The sheet goes away inside the first request, in the midst of the look-up. The handler can
    // run again for later requests, and reset on an empty pointer does nothing. The answers stay
    // good ones, so that an empty availability comes from the closing and not from a failed call.
    http.setHandler([&](const HTTPRequest &request) {
        asked = true;
        if (GetParam().deletes)
            sheet.reset();
        else if (sheet)
            sheet->reject();
        if (request.url.path().endsWith(QStringLiteral("/auth/v2/login")))
            return FakeHTTPService::Answer(FakeHTTPService::answer(200, loginAnswer));
        return FakeHTTPService::Answer(FakeHTTPService::answer(200, detail(3, 0, 16)));
    });
    sheet = std::make_unique<SessionCalendarView>(item, QStringLiteral("Elm Ridge"), catalog, model,
                                                  config, defaults);
    sheet->show();
    // checkingAvailability is empty before the look-up starts too, so asked has to be true before
    // its emptiness means the end. The extra round of events lets late results arrive, which the
    // checks below would then catch.
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked && model.checkingAvailability().isEmpty(); }));
    QCoreApplication::processEvents();

    EXPECT_TRUE(model.availability().isEmpty());
    EXPECT_TRUE(requestsTo(QStringLiteral("/registration")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Sheet, SheetClosingTest,
                         ::testing::Values(ClosingCase{"closed", false},
                                           ClosingCase{"deleted", true}),
                         [](const auto &testCase) { return std::string(testCase.param.name); });

// A click on another row replaces the open pop-over, and closing it by hand clears the sheet's
// session id. The count over the application's windows catches a first view left open beside the
// second.
TEST_F(SessionSheetTest, OneDetailPopoverAtATime)
{
    auto sheet = makeSheet();
    cell(*sheet, 3)->click();
    ASSERT_EQ(sheet->sessionRows().size(), 5);

    sheet->sessionRows()[0]->click();
    ASSERT_NE(sheet->detailView(), nullptr);
    EXPECT_EQ(sheet->detailView()->sessionId(), QStringLiteral("third-0"));
    sheet->sessionRows()[1]->click();
    ASSERT_NE(sheet->detailView(), nullptr);
    EXPECT_EQ(sheet->detailView()->sessionId(), QStringLiteral("third-1"));
    EXPECT_EQ(visibleDetailViews(), 1);

    sheet->detailView()->close();
    EXPECT_FALSE(sheet->detailSessionId());
    EXPECT_EQ(visibleDetailViews(), 0);
    sheet->sessionRows()[2]->click();
    cell(*sheet, 1)->click();
    EXPECT_EQ(visibleDetailViews(), 0) << "another day closes the pop-over";
}

TEST_F(SessionSheetTest, DetailShowsTheSessionInTheClubsZone)
{
    // The list is a copy, so the edits reach the catalog only through the insert below. late stays
    // a reference into the copy and is read again for its chip label.
    QList<Session> sessions = catalog.sessionsByKey.value(key);
    Session &late = sessions.first();
    late.location = QStringLiteral("Court 3, Elm Ridge");
    // 03:00 UTC on Dec 29 is 7 PM on Saturday, Dec 28 at the club; the machine's zone would give 5
    // PM on the 29th.
    late.bookingOpensAt = QStringLiteral("2024-12-29T03:00:00Z");
    late.details = QStringLiteral("Bring <b>water</b>");
    catalog.sessionsByKey.insert(key, sessions);
    catalog.standardDescription = QStringLiteral("Bring water");
    auto sheet = makeSheet();
    ASSERT_EQ(sheet->sessionRows().size(), 1);
    ASSERT_NE(sheet->sessionRows().first()->courtLabel(), nullptr);
    EXPECT_EQ(sheet->sessionRows().first()->courtLabel()->text(), QStringLiteral("Court 3"));
    sheet->sessionRows().first()->click();
    const SessionDetailView *shown = sheet->detailView();
    ASSERT_NE(shown, nullptr);

    EXPECT_EQ(texts(shown->infoLines()),
              (QStringList{QStringLiteral("Wednesday, Jan 1 · 9–10:30 PM"),
                           QStringLiteral("Court 3, Elm Ridge"), QStringLiteral("Open"),
                           QStringLiteral("Booking opens Sat Dec 28, 7:00 PM")}));
    EXPECT_EQ(shown->facts()->lineTexts(),
              (QStringList{QStringLiteral("90 min"),
                           *SessionCatalog::scheduleSummary(
                               catalog.sessions(key, SessionCatalog::chipLabel(late)), clubZone,
                               clock.now()),
                           QStringLiteral("1 coming up")}));
    ASSERT_NE(shown->exactSessionLine(), nullptr) << "the March session has the same chip";
    EXPECT_EQ(shown->exactSessionLine()->text(), QStringLiteral("This exact session: 3 coming up"));
    ASSERT_NE(shown->details(), nullptr);
    const auto *details = qobject_cast<QLabel *>(shown->details()->widget());
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->textFormat(), Qt::PlainText);
    EXPECT_EQ(details->text(), QStringLiteral("Bring <b>water</b>"));
}

TEST_F(SessionSheetTest, DetailLeavesOutWhatTheSessionLacks)
{
    QList<Session> sessions = catalog.sessionsByKey.value(key);
    sessions[1].bookingOpensAt = QStringLiteral("soon");
    sessions[1].details = QStringLiteral("Bring water");
    catalog.sessionsByKey.insert(key, sessions);
    catalog.standardDescription = QStringLiteral("Bring water");
    // Built directly, with the status passed in, so no sheet takes part. "third-0" has a name that
    // occurs once in the catalog, which is why no exact-session line is expected.
    const SessionDetailView shown(sessions[1], key, catalog, clubZone, QStringLiteral("Open"),
                                  clock.now(), defaults);

    EXPECT_EQ(shown.infoLines().size(), 2) << "no place and no readable opening";
    EXPECT_EQ(shown.exactSessionLine(), nullptr);
    EXPECT_EQ(shown.details(), nullptr) << "the club's standard text";
    EXPECT_EQ(shown.nameLabel()->textFormat(), Qt::PlainText);
}

TEST_F(SessionSheetTest, InfoPopoverDescribesTheKeyFromTheCatalog)
{
    QList<Session> sessions = catalog.sessionsByKey.value(key);
    sessions[2].details = QStringLiteral("Paddles provided");
    catalog.sessionsByKey.insert(key, sessions);
    const SessionPriorityInfoView withCatalog(item, catalog, clock.now(), defaults);
    const SessionPriorityInfoView withoutCatalog(item, std::nullopt, clock.now(), defaults);

    EXPECT_EQ(withCatalog.title()->text(), item.info().displayName);
    EXPECT_EQ(withCatalog.detail()->text(), item.info().detail);
    EXPECT_EQ(withCatalog.facts()->lineTexts().last(), QStringLiteral("7 coming up"));
    ASSERT_NE(withCatalog.specialText(), nullptr);
    EXPECT_LE(withCatalog.specialText()->height(),
              SessionPriorityInfoView::specialTextMaximumHeight);
    EXPECT_TRUE(withoutCatalog.facts()->lineTexts().isEmpty());
    EXPECT_EQ(withoutCatalog.specialText(), nullptr);
}

TEST_F(SessionSheetTest, RendersTheInfoPopoverSheetAndDetailPopover)
{
    signIn();
    registration.insert(QStringLiteral("late"), detail(3, 0, 16));
    QList<Session> sessions = catalog.sessionsByKey.value(key);
    // Index 1 is "third-0", the first row of Jan 3, so the row clicked below opens a detail with
    // place, text and instructor.
    sessions[1].location = QStringLiteral("Court 1, Elm Ridge");
    sessions[1].details = QStringLiteral("Balls and paddles provided. Arrive ten minutes early.");
    sessions[1].instructors = QStringList{QStringLiteral("Grace Hopper")};
    catalog.sessionsByKey.insert(key, sessions);

    SessionPriorityInfoView info(item, catalog, clock.now(), defaults);
    // The pop-over lives on the stack. With delete-on-close set, closing it would delete an object
    // that was not allocated with new.
    info.setAttribute(Qt::WA_DeleteOnClose, false);
    info.adjustSize();
    Screenshot::capture(info, info.size(), QStringLiteral("priorities-info"));

    auto sheet = makeSheet();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return model.availability().contains(QStringLiteral("late")); }));
    cell(*sheet, 3)->click();
    Screenshot::capture(*sheet, QSize(460, 600), QStringLiteral("priorities-sheet"));
    sheet->sessionRows().first()->click();
    ASSERT_NE(sheet->detailView(), nullptr);
    Screenshot::capture(*sheet->detailView(), sheet->detailView()->size(),
                        QStringLiteral("priorities-detail"));
}
