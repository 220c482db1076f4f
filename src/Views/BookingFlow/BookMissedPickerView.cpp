/*
 * Draws the picker and keeps it in step with its view model. The constructor builds the header,
 * list and footer once, with one row button for each session in the model's two lists; after that
 * refresh() only restyles those rows and the book button when the model signals a change. Clicks
 * and shortcuts go to the model, and the view holds no ticks of its own. Rows and sessions are
 * matched by index, so both lists must keep the length and order they had at construction.
 */
#include "Views/BookingFlow/BookMissedPickerView.h"

#include "Models/SessionShortName.h"
#include "Platform/Clock.h"
#include "ViewModels/BookingFlow/BookMissedPickerViewModel.h"
#include "Views/BookingFlow/PickerStyle.h"
#include "Views/BookingFlow/SessionRowButton.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// The line under a row starts where the row's text does.
QWidget *indentedDivider()
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(42, 0, 0, 0);
    layout->addWidget(divider(box));
    return box;
}

} // namespace

BookMissedPickerView::BookMissedPickerView(BookMissedPickerViewModel &model, const Clock &clock,
                                           QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_clock(clock)
{
    setFixedWidth(width);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(header());
    root->addWidget(divider(this));
    // Stretch 1 gives spare height to the list, while the header and footer keep their own.
    root->addWidget(list(), 1);
    root->addWidget(divider(this));
    root->addWidget(footer());
    connect(&m_model, &BookMissedPickerViewModel::changed, this, &BookMissedPickerView::refresh);
    // Has to follow list() and footer(), which fill the row lists and create the book button that
    // refresh() writes to.
    refresh();
}

void BookMissedPickerView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs on every show event, so graying is worked out anew when the picker comes back after
    // being hidden.
    m_model.recomputeGrayed();
}

QWidget *BookMissedPickerView::header()
{
    auto *box = new QWidget(this);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 12, 16, 8);
    layout->setSpacing(4);
    auto *title = new QLabel(QStringLiteral("Book Missed — Select Sessions"), box);
    title->setFont(PickerStyle::font(PickerStyle::Text::headline));
    // Read once: refresh() does not touch the header, so a note that changed later would not
    // appear.
    auto *note = new QLabel(m_model.headerNote(), box);
    note->setFont(PickerStyle::font(PickerStyle::Text::caption));
    note->setStyleSheet(PickerStyle::colorStyle(PickerStyle::secondary(palette())));
    layout->addWidget(title);
    layout->addWidget(note);
    return box;
}

QWidget *BookMissedPickerView::list()
{
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // An empty section gets neither label nor rows; with both lists empty only the stretch is
    // left.
    if (!m_model.candidates().isEmpty()) {
        layout->addWidget(sectionLabel(QStringLiteral("⚡ Available Now"), 0));
        addRows(layout, false);
    }
    if (!m_model.upcomingConflicts().isEmpty()) {
        layout->addWidget(sectionLabel(QStringLiteral("⏳ Opening Soon — Conflicts"), 4));
        auto *note = new QLabel(
            QStringLiteral("Selecting one of these will uncheck conflicting sessions above."),
            content);
        note->setFont(PickerStyle::font(PickerStyle::Text::caption2));
        note->setStyleSheet(PickerStyle::colorStyle(PickerStyle::secondary(palette())));
        // The view is 300 wide and the side margins take 32, which leaves at most 268 for the
        // sentence, so it has to wrap.
        note->setWordWrap(true);
        note->setContentsMargins(16, 0, 16, 4);
        layout->addWidget(note);
        addRows(layout, true);
    }
    // Takes up leftover height, so that a short list stays packed at the top.
    layout->addStretch(1);

    auto *scroll = new QScrollArea(this);
    scroll->setWidget(content);
    // Lets the content follow the viewport's width, which matters because the horizontal scroll
    // bar is off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A longer list scrolls within this height instead of making the picker taller.
    scroll->setMaximumHeight(320);
    return scroll;
}

QWidget *BookMissedPickerView::footer()
{
    auto *box = new QWidget(this);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(16, 10, 16, 10);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), box);
    // Created without text; refresh() sets the title and whether it can be pressed.
    m_bookButton = new QPushButton(box);
    m_bookButton->setDefault(true);
    layout->addWidget(cancel);
    layout->addStretch(1);
    layout->addWidget(m_bookButton);
    connect(cancel, &QPushButton::clicked, &m_model, &BookMissedPickerViewModel::cancel);
    connect(m_bookButton, &QPushButton::clicked, &m_model, &BookMissedPickerViewModel::book);
    // Escape alone belongs to the panel, which it closes.
    auto *cancelKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Escape), this);
    connect(cancelKey, &QShortcut::activated, &m_model, &BookMissedPickerViewModel::cancel);
    // Qt tells the main Return key from the keypad's Enter, so each needs its own shortcut.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *bookKey = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        connect(bookKey, &QShortcut::activated, &m_model, &BookMissedPickerViewModel::book);
    }
    return box;
}

QWidget *BookMissedPickerView::sectionLabel(const QString &text, int extraTop)
{
    auto *label = new QLabel(text);
    label->setFont(PickerStyle::font(PickerStyle::Text::caption, QFont::DemiBold));
    // The first section passes 0 and gets a top margin of 4; the second passes 4 and gets 8, which
    // sets it apart from the rows above.
    label->setContentsMargins(16, 4 + extraTop, 16, 4);
    // A label does not fill its background by default, so without this the Button role would not
    // show.
    label->setAutoFillBackground(true);
    label->setBackgroundRole(QPalette::Button);
    label->setStyleSheet(PickerStyle::colorStyle(PickerStyle::secondary(palette())));
    return label;
}

// Rows are created blank; their text and colours come from the first refresh().
void BookMissedPickerView::addRows(QVBoxLayout *layout, bool upcoming)
{
    const QList<ConflictCandidate> &list =
        upcoming ? m_model.upcomingConflicts() : m_model.candidates();
    for (const ConflictCandidate &candidate : list) {
        auto *row = new SessionRowButton(10, QMargins(16, 8, 16, 8));
        // Copied and captured by value, because the handler runs long after the loop's candidate
        // reference has ended.
        const QString id = candidate.id();
        if (upcoming) {
            connect(row, &SessionRowButton::clicked, this,
                    [this, id] { m_model.clickUpcoming(id); });
            m_upcomingRows.append(row);
        } else {
            connect(row, &SessionRowButton::clicked, this,
                    [this, id] { m_model.clickCandidate(id); });
            m_candidateRows.append(row);
        }
        layout->addWidget(row);
        layout->addWidget(indentedDivider());
    }
}

void BookMissedPickerView::refresh()
{
    const QPalette &colors = palette();
    // Taken once, so every row in a pass measures its opening time against the same moment.
    const QDateTime now = m_clock.now();
    // Fills in what both kinds of row share; the loops below add the mark's colour, the detail
    // line and the background.
    const auto look = [&](const ConflictCandidate &candidate, bool ticked, bool grayed) {
        SessionRowButton::Look result;
        result.mark = ticked ? QStringLiteral("☑") : QStringLiteral("☐");
        result.markPixelSize = 15;
        // Ranks count from zero but are shown from one: rank 0 reads "#1" and rank 2 reads "#3".
        result.badge = QStringLiteral("#%1").arg(candidate.priorityRank + 1);
        result.badgeColor = grayed ? PickerStyle::secondary(colors) : PickerStyle::accent(colors);
        result.title = SessionShortName::of(candidate.session.name);
        result.titleColor = grayed ? PickerStyle::secondary(colors) : PickerStyle::primary(colors);
        result.timeRange = candidate.session.displayTimeRange();
        result.timeColor =
            grayed ? PickerStyle::quaternary(colors) : PickerStyle::secondary(colors);
        result.detailColor = PickerStyle::orange();
        return result;
    };
    for (qsizetype index = 0; index < m_candidateRows.size(); ++index) {
        const ConflictCandidate &candidate = m_model.candidates().at(index);
        const bool ticked = m_model.checkedIds().contains(candidate.id());
        const bool grayed = m_model.grayedIds().contains(candidate.id());
        SessionRowButton::Look rowLook = look(candidate, ticked, grayed);
        // Grayed wins over ticked: a session that is both keeps its ☑, but in faded gray and
        // without the accent background.
        rowLook.markColor = grayed   ? PickerStyle::withOpacity(Qt::gray, 0.3)
                            : ticked ? PickerStyle::accent(colors)
                                     : QColor(Qt::gray);
        rowLook.detail = m_model.candidateSubtitle(candidate.id());
        if (ticked && !grayed)
            rowLook.background = PickerStyle::withOpacity(PickerStyle::accent(colors), 0.06);
        m_candidateRows.at(index)->setLook(rowLook);
    }
    for (qsizetype index = 0; index < m_upcomingRows.size(); ++index) {
        const ConflictCandidate &candidate = m_model.upcomingConflicts().at(index);
        const bool waiting = m_model.waitForIds().contains(candidate.id());
        // Upcoming rows are never grayed, so only waiting or not waiting changes their look.
        SessionRowButton::Look rowLook = look(candidate, waiting, false);
        rowLook.markColor = waiting ? PickerStyle::orange() : QColor(Qt::gray);
        // Depends on the current time but is worked out only here, so the text moves on just when
        // the model signals a change.
        rowLook.detail = BookMissedPickerViewModel::openingText(candidate.session, now);
        if (waiting)
            rowLook.background = PickerStyle::withOpacity(PickerStyle::orange(), 0.06);
        m_upcomingRows.at(index)->setLook(rowLook);
    }
    m_bookButton->setText(m_model.bookButtonTitle());
    m_bookButton->setEnabled(m_model.canBook());
}
