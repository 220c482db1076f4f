/*
 * Builds a fixed frame of header, month bar, grid and scrolling day list once, then refills the
 * changing parts from a CalendarSessions snapshot that lays live availability over the catalog's
 * sessions. The month, the selected day and the open session's id are the state that drives the
 * drawing: a month change or a change in the view model renders everything, a day change only the
 * list. Showing the sheet resets that state and starts a look-up, whose results come back through
 * the view model's changed signal. Since rendering deletes and recreates rows and cells, an open
 * detail is remembered by session id and presented again on the new row.
 */
#include "Views/Settings/Reminders/SessionCalendarView.h"

#include "Models/PriorityItem.h"
#include "Platform/AsyncSleep.h"
#include "Platform/Clock.h"
#include "Platform/DebugLogService.h"
#include "Platform/IcuDateTime.h"
#include "ViewModels/Reminders/PrioritiesTexts.h"
#include "ViewModels/Reminders/SessionColors.h"
#include "ViewModels/Reminders/SessionPrioritiesViewModel.h"
#include "Views/AppFont.h"
#include "Views/Settings/Components/BusyIndicator.h"
#include "Views/Settings/Components/FlowLayout.h"
#include "Views/Settings/Reminders/CalendarSessionRow.h"
#include "Views/Settings/Reminders/PopoverParts.h"
#include "Views/Settings/Reminders/Priorities/SessionChip.h"
#include "Views/Settings/Reminders/SessionDayButton.h"
#include "Views/Settings/Reminders/SessionDetailView.h"
#include "Views/SymbolIconEngine.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int padding = 16;
constexpr int columns = 7;
constexpr int miniSpinner = 10;

// The button shows only an icon, so the accessible name is what a screen reader has to announce.
QToolButton *monthButton(const QString &symbol, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(SymbolIconEngine::icon(symbol));
    button->setAccessibleName(name);
    return button;
}

// Widgets added to a sheet already on screen stay hidden until shown.
void showChildren(QWidget &container)
{
    // Direct children are enough: showing a widget also shows its descendants, except those
    // explicitly hidden.
    for (QWidget *child : container.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->show();
}

// Deletes at once rather than later, so it must not run on a layout whose widget is in the middle
// of emitting a signal. Spacers have no widget, and deleting null does nothing. Widgets inside a
// nested layout would be left behind, so use it only on flat layouts.
void clear(QLayout &layout)
{
    while (QLayoutItem *item = layout.takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

// Members are initialised in the order the class declares them, and some depend on earlier ones:
// m_month calls now(), which reads m_priorities, the title needs m_info, and both inner layouts
// need their widgets. Keep that order when adding or moving members.
SessionCalendarView::SessionCalendarView(const PriorityItem &item, std::optional<QString> clubName,
                                         std::optional<SessionCatalog> catalog,
                                         SessionPrioritiesViewModel &priorities,
                                         BotConfigStore &config, UserDefaults &defaults,
                                         QWidget *parent)
    : QDialog(parent)
    , m_key(item.key())
    , m_info(item.info())
    , m_clubName(std::move(clubName))
    , m_catalog(std::move(catalog))
    , m_priorities(&priorities)
    , m_config(config)
    , m_defaults(defaults)
    , m_month(now())
    , m_tasks([](const QString &what, const QString &error) {
        DebugLogService::shared().log(DebugLogService::Level::error, QStringLiteral("app"),
                                      what + QStringLiteral(" failed: ") + error);
    })
    , m_column(new QVBoxLayout(this))
    , m_title(PopoverParts::plainLabel(m_info.displayName, TextStyle::headline, defaults, this))
    , m_summary(PopoverParts::secondaryLabel({}, TextStyle::caption, defaults, this))
    , m_checking(new QWidget(this))
    , m_previous(
          monthButton(QStringLiteral("chevron.left"), QStringLiteral("Previous month"), this))
    , m_next(monthButton(QStringLiteral("chevron.right"), QStringLiteral("Next month"), this))
    , m_monthTitle(
          PopoverParts::plainLabel({}, TextStyle::subheadline, defaults, this, QFont::DemiBold))
    , m_done(new QPushButton(QStringLiteral("Done"), this))
    , m_grid(new QWidget(this))
    , m_gridLayout(new QGridLayout(m_grid))
    , m_dayList(new QWidget)
    , m_dayListLayout(new QVBoxLayout(m_dayList))
{
    // A sheet is a window of its own: its buttons and boxes follow the text size through it.
    AppFont::apply(*this, TextStyle::body, std::nullopt, AppFont::Design::standard, defaults);
    // Window modality blocks only the parent's window; without a parent there is none to block, so
    // the whole application is blocked instead.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    setWindowTitle(m_info.displayName);
    setFixedSize(sheetWidth, sheetHeight);
    m_column->setContentsMargins(padding, padding, padding, padding);
    m_column->setSpacing(10);

    auto *checkingLine = new QHBoxLayout(m_checking);
    checkingLine->setContentsMargins(0, 0, 0, 0);
    checkingLine->setSpacing(4);
    checkingLine->addWidget(new BusyIndicator(m_checking, miniSpinner));
    checkingLine->addWidget(
        PopoverParts::secondaryLabel(checkingText, TextStyle::caption2, defaults, m_checking));
    checkingLine->addStretch(1);
    // Stays hidden until renderHeader finds that one of this key's sessions is being checked.
    m_checking->hide();

    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(m_title);
    titles->addWidget(m_summary);
    titles->addWidget(m_checking);
    auto *header = new QHBoxLayout;
    header->addLayout(titles, 1);
    header->addWidget(m_done, 0, Qt::AlignTop);
    m_done->setDefault(true);
    // accept() ends in done(), so this button cancels the look-up just as Escape or the close box
    // does.
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    m_column->addLayout(header);

    m_monthTitle->setWordWrap(false);
    auto *monthBar = new QHBoxLayout;
    monthBar->addWidget(m_previous);
    monthBar->addStretch(1);
    monthBar->addWidget(m_monthTitle);
    monthBar->addStretch(1);
    monthBar->addWidget(m_next);
    connect(m_previous, &QToolButton::clicked, this, [this] { shiftMonth(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { shiftMonth(1); });
    m_column->addLayout(monthBar);

    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setHorizontalSpacing(2);
    m_gridLayout->setVerticalSpacing(4);
    // Equal stretch shares the width evenly, so the day columns do not shift with their contents.
    for (int column = 0; column < columns; ++column)
        m_gridLayout->setColumnStretch(column, 1);
    m_column->addWidget(m_grid);
    m_column->addWidget(PopoverParts::divider(this));

    auto *scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    // The list takes the width of the viewport, which is why no horizontal bar is needed.
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_dayListLayout->setContentsMargins(0, 0, 0, 0);
    m_dayListLayout->setSpacing(6);
    // Hands m_dayList, created without a parent, over to the scroll area, which deletes it from
    // then on.
    scroller->setWidget(m_dayList);
    // The only stretching row: the sheet's size is fixed, so a month with more weeks leaves less
    // height for the list, which then scrolls.
    m_column->addWidget(scroller, 1);

    // The catalog is swapped before rendering because render() reads m_catalog; the other way
    // round, the sheet would draw the old sessions until the next change.
    connect(&priorities, &SessionPrioritiesViewModel::changed, this, [this] {
        adoptReloadedCatalog();
        render();
    });
    // Replaces the plain current time that m_month was initialised with by a proper opening month
    // and day, so the getters give real values before the sheet is first shown.
    const CalendarSessions::MonthChoice opening = data().opening(now());
    m_month = opening.month;
    m_selectedDay = opening.selectedDay;
    render();
}

// Deleting a sheet does not pass through done(), so the look-up is cancelled here too. The signals
// are cut because the detail is a child, deleted only after this class's members are gone: a late
// dismissed signal would write to destroyed members.
SessionCalendarView::~SessionCalendarView()
{
    m_lookUp.cancel();
    if (m_detail)
        disconnect(m_detail, nullptr, this, nullptr);
    if (m_priorities)
        disconnect(m_priorities, nullptr, this, nullptr);
}

// Accepting, rejecting and closing the window all arrive here, which makes it the one place to
// stop the look-up and take the detail down with the sheet.
void SessionCalendarView::done(int result)
{
    m_lookUp.cancel();
    closeDetail();
    QDialog::done(result);
}

QList<QLabel *> SessionCalendarView::weekdayLabels() const
{
    return m_weekdays;
}

SessionDetailView *SessionCalendarView::detailView() const
{
    // A detail that still exists but is hidden counts as closed.
    return m_detail && m_detail->isVisible() ? m_detail.data() : nullptr;
}

void SessionCalendarView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; reacting to them would throw away the user's month and day and start the look-up
    // again.
    if (!event->spontaneous())
        appear();
}

QString SessionCalendarView::zoneId() const
{
    return m_catalog ? m_catalog->timezone : QString();
}

QDateTime SessionCalendarView::now() const
{
    // Uses the view model's clock so that the sheet agrees with it on the time, and falls back to
    // system time in UTC once the model is gone.
    return m_priorities ? m_priorities->clock().now() : QDateTime::currentDateTimeUtc();
}

QList<Session> SessionCalendarView::keySessions() const
{
    // Without a catalog, or with a key the catalog does not know, the result is an empty list.
    return m_catalog ? m_catalog->sessionsByKey.value(m_key) : QList<Session>();
}

// Computes a new snapshot at each call from the catalog and the current availability. Callers that
// draw several parts should take one and pass it on, so that the parts agree.
CalendarSessions SessionCalendarView::data() const
{
    const QHash<QString, SessionAvailability> live =
        m_priorities ? m_priorities->availability() : QHash<QString, SessionAvailability>();
    return CalendarSessions(CalendarSessions::overlaid(keySessions(), live),
                            m_catalog ? m_catalog->chips(m_key) : QStringList(), zoneId());
}

bool SessionCalendarView::isCheckingAvailability() const
{
    if (!m_priorities)
        return false;
    const QList<Session> sessions = keySessions();
    // Only this key's sessions count: checks running for other keys leave the line hidden.
    return std::any_of(sessions.cbegin(), sessions.cend(), [this](const Session &session) {
        return m_priorities->checkingAvailability().contains(session.id);
    });
}

void SessionCalendarView::appear()
{
    // Chosen again at each showing, since time may have passed since the sheet was built or last
    // closed.
    const CalendarSessions::MonthChoice opening = data().opening(now());
    m_month = opening.month;
    m_selectedDay = opening.selectedDay;
    // Must come before render(), which would otherwise open the remembered session's detail again.
    closeDetail();
    render();
    // Stops a look-up left from an earlier showing, then takes a fresh token, because the old one
    // is cancelled and would end the new look-up at once.
    m_lookUp.cancel();
    m_lookUp = CancellationToken();
    // The sessions and the time are fixed at this moment, so a catalog adopted later does not
    // change a look-up already running.
    if (m_priorities)
        m_tasks.start(lookUp(m_priorities, keySessions(), &m_config, now(), m_lookUp),
                      QStringLiteral("Looking up open spots"));
}

// Static, with its arguments taken by value, so that the coroutine never touches the sheet after a
// suspension, when it may already be deleted. The config is a bare pointer and has to outlive the
// task.
QCoro::Task<> SessionCalendarView::lookUp(QPointer<SessionPrioritiesViewModel> priorities,
                                          QList<Session> sessions, BotConfigStore *config,
                                          QDateTime now, CancellationToken sheet)
{
    try {
        // Begins from the event loop, once the sheet is on screen, never inside its showing.
        const std::chrono::milliseconds noTime(0);
        co_await sleepFor(noTime, sheet);
        // The view model may have been destroyed while the coroutine was suspended; the QPointer
        // is null in that case.
        if (!priorities)
            co_return;
        co_await priorities->loadAvailability(std::move(sessions), config, std::move(now),
                                              std::move(sheet));
    } catch (const CancellationError &) {
        // The sheet or its page closed: the look-up is over and nothing is left to show.
    }
}

void SessionCalendarView::adoptReloadedCatalog()
{
    // The club's id comes from the catalog held so far, so a sheet opened without one stays
    // without one.
    if (!m_catalog || !m_priorities)
        return;
    // When the view model has no catalog for the club, the old one is kept, so the sheet does not
    // go blank.
    if (std::optional<SessionCatalog> reloaded = m_priorities->catalog(m_catalog->clubId))
        m_catalog = std::move(reloaded);
}

void SessionCalendarView::shiftMonth(int delta)
{
    const std::optional<CalendarSessions::MonthChoice> choice =
        data().shiftMonth(m_month, delta, now());
    // No choice means the move is not possible, and month, day and detail all stay as they are.
    if (!choice)
        return;
    m_month = choice->month;
    m_selectedDay = choice->selectedDay;
    closeDetail();
    render();
}

void SessionCalendarView::selectDay(const QDateTime &day)
{
    // Does not call render(): the call normally comes from a day button's click, and renderGrid
    // would delete that button while it is still emitting the signal.
    const CalendarSessions current = data();
    // Reduced to the start of the day because markSelectedDay compares for equality: 15:30 on the
    // 14th has to match the cell of the 14th.
    m_selectedDay = current.startOfDay(day);
    closeDetail();
    markSelectedDay();
    renderDayList(current);
}

void SessionCalendarView::openDetail(const Session &session)
{
    // Stored even if no row matches yet; the next renderDayList with sessions then either presents
    // this session or forgets it.
    m_detailSessionId = session.id;
    const auto row =
        std::find_if(m_rows.cbegin(), m_rows.cend(), [&](const CalendarSessionRow *each) {
            return each->session().id == session.id;
        });
    if (row != m_rows.cend())
        presentDetail(**row);
}

void SessionCalendarView::render()
{
    // One snapshot serves all the parts, so the dots, chips and rows cannot disagree. The day list
    // comes last, since it may present the detail again.
    const CalendarSessions current = data();
    renderHeader(current);
    renderChips(current);
    renderMonthBar(current);
    renderGrid(current);
    renderDayList(current);
}

void SessionCalendarView::renderHeader(const CalendarSessions &)
{
    // The summary is made from the catalog's own sessions, without the live availability laid over
    // them, so the snapshot is not needed here.
    m_summary->setText(PrioritiesTexts::headerLine(m_clubName, keySessions(), zoneId(), now()));
    m_checking->setVisible(isCheckingAvailability());
}

void SessionCalendarView::renderChips(const CalendarSessions &current)
{
    // Deleting the widget also takes it out of m_column, which keeps the insert position below
    // correct at each render.
    delete m_chips;
    m_chips = nullptr;
    if (current.chips().size() < 2)
        return;
    m_chips = new QWidget(this);
    auto *flow = new FlowLayout(4, m_chips);
    flow->setContentsMargins(0, 0, 0, 0);
    // Chips and session rows both take their color from the label and the full chip list, so a
    // label looks the same in both places.
    for (const QString &chip : current.chips())
        flow->addWidget(
            new SessionChip(chip, SessionColors::color(chip, current.chips()), m_defaults));
    // Index 0 is the header and index 1 the month bar, so inserting at 1 puts the chips between
    // them.
    m_column->insertWidget(1, m_chips);
    m_chips->show();
}

void SessionCalendarView::renderMonthBar(const CalendarSessions &current)
{
    m_monthTitle->setText(
        IcuDateTime::format(m_month, QStringLiteral("MMMM yyyy"), QString(), zoneId()));
    // Browsing runs from the current month to the last one in the snapshot: if it is March and the
    // last month is May, March disables this button and May the next one.
    m_previous->setEnabled(m_month > current.startOfMonth(now()));
    m_next->setEnabled(m_month < current.lastMonth(now()));
}

void SessionCalendarView::renderGrid(const CalendarSessions &current)
{
    clear(*m_gridLayout);
    // These lists hold plain pointers to the widgets just deleted, so they must be emptied along
    // with the layout.
    m_weekdays.clear();
    m_days.clear();
    const QStringList symbols = IcuDateTime::veryShortWeekdaySymbols(QString());
    // The smaller of the two counts guards the index if fewer symbols than columns come back.
    for (int column = 0; column < std::min<int>(columns, symbols.size()); ++column) {
        QLabel *weekday =
            PopoverParts::secondaryLabel(symbols[column], TextStyle::caption2, m_defaults, m_grid);
        weekday->setAlignment(Qt::AlignCenter);
        m_weekdays.append(weekday);
        m_gridLayout->addWidget(weekday, 0, column);
    }
    // Compared by start of day, so today's own cell does not count as past.
    const QDateTime today = current.startOfDay(now());
    const QList<std::optional<QDateTime>> cells = current.daysInGrid(m_month);
    for (int index = 0; index < cells.size(); ++index) {
        // Row 0 holds the weekday names. With three blanks before the 1st, the 1st has index 3 and
        // lands in row 1, column 3; the 5th has index 7 and starts row 2 at column 0.
        const int row = 1 + index / columns;
        const int column = index % columns;
        if (!cells[index]) {
            auto *blank = new QWidget(m_grid);
            blank->setMinimumHeight(SessionDayButton::minimumCellHeight);
            // The null keeps m_days in step with the cells, so an index means the same in both
            // lists.
            m_days.append(nullptr);
            m_gridLayout->addWidget(blank, row, column);
            continue;
        }
        const QDateTime day = *cells[index];
        auto *button =
            new SessionDayButton(day, IcuDateTime::components(day, zoneId()).day,
                                 current.dotColors(day), day < today, m_defaults, m_grid);
        // A day without sessions cannot be clicked, though its number is still drawn.
        button->setEnabled(!current.sessionsOn(day).isEmpty());
        connect(button, &SessionDayButton::clicked, this, [this, day] { selectDay(day); });
        m_days.append(button);
        m_gridLayout->addWidget(button, row, column);
    }
    showChildren(*m_grid);
    // New buttons start unselected, so the mark has to be set again after each rebuild.
    markSelectedDay();
}

void SessionCalendarView::markSelectedDay()
{
    for (SessionDayButton *day : std::as_const(m_days)) {
        // With no selected day, or one outside this month, every button ends up unselected.
        if (day)
            day->setSelected(m_selectedDay && day->day() == *m_selectedDay);
    }
}

void SessionCalendarView::renderDayList(const CalendarSessions &current)
{
    clear(*m_dayListLayout);
    // The rows, heading and hint were deleted with the layout's contents; resetting the pointers
    // here lets each branch set only what it creates.
    m_rows.clear();
    m_dayHeading = nullptr;
    m_dayHint = nullptr;
    const QList<Session> sessions =
        m_selectedDay ? current.sessionsOn(*m_selectedDay) : QList<Session>();
    if (sessions.isEmpty()) {
        m_dayHint =
            PopoverParts::secondaryLabel(dayListHint, TextStyle::caption, m_defaults, m_dayList);
        m_dayListLayout->addWidget(m_dayHint);
        m_dayListLayout->addStretch(1);
        showChildren(*m_dayList);
        // No row is left to attach a detail to, so an open one closes and its id is forgotten.
        closeDetail();
        return;
    }
    // Dereferencing the day is fine at this point: a list that is not empty can only come from a
    // selected day.
    m_dayHeading =
        PopoverParts::secondaryLabel(PrioritiesTexts::dayHeading(*m_selectedDay, zoneId()),
                                     TextStyle::caption, m_defaults, m_dayList, QFont::DemiBold);
    m_dayListLayout->addWidget(m_dayHeading);
    const QString zone = zoneId();
    // Taken once, so that all rows judge their status at the same instant.
    const QDateTime moment = now();
    for (const Session &session : sessions) {
        const QString label = current.label(session);
        const CalendarSessionRow::Texts texts{
            SessionCatalog::timeRange(session.startDate(), session.endDate(), zone), label,
            PrioritiesTexts::courtText(session), PrioritiesTexts::status(session, zone, moment)};
        auto *row = new CalendarSessionRow(
            session, texts, SessionColors::color(label, current.chips()), m_defaults, m_dayList);
        connect(row, &CalendarSessionRow::clicked, this, [this, session] { openDetail(session); });
        m_rows.append(row);
        m_dayListLayout->addWidget(row);
    }
    m_dayListLayout->addStretch(1);
    showChildren(*m_dayList);
    if (!m_detailSessionId)
        return;
    // The row that the detail belonged to is gone, so the same session is looked for among the new
    // ones. If found, its detail opens afresh with current data; if the session has vanished, the
    // detail closes.
    const auto open =
        std::find_if(m_rows.cbegin(), m_rows.cend(), [this](const CalendarSessionRow *row) {
            return row->session().id == *m_detailSessionId;
        });
    if (open == m_rows.cend())
        closeDetail();
    else
        presentDetail(**open);
}

void SessionCalendarView::presentDetail(const CalendarSessionRow &row)
{
    if (m_detail) {
        // Cut before closing: openDetail has already stored the new session's id, and the old
        // view's dismissed signal would erase it.
        disconnect(m_detail, nullptr, this, nullptr);
        m_detail->close();
    }
    const QString zone = zoneId();
    const QDateTime moment = now();
    auto *view = new SessionDetailView(row.session(), m_key, m_catalog, zone,
                                       PrioritiesTexts::status(row.session(), zone, moment), moment,
                                       m_defaults, this);
    // Runs when the detail goes away by itself; without clearing the id, the next render would
    // bring it back.
    connect(view, &SessionDetailView::dismissed, this, [this] {
        m_detail = nullptr;
        m_detailSessionId.reset();
    });
    // Stored before popUp, so that a dismissal during that call would not be overwritten by a
    // stale pointer.
    m_detail = view;
    view->popUp(row);
}

void SessionCalendarView::closeDetail()
{
    if (m_detail) {
        // The state is reset below in either case, so the dismissed handler has nothing to add.
        // The id is cleared even with no view open, which also drops a session still waiting for
        // its row.
        disconnect(m_detail, nullptr, this, nullptr);
        m_detail->close();
    }
    m_detail = nullptr;
    m_detailSessionId.reset();
}
