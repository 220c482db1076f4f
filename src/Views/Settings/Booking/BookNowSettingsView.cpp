/*
 * Lays out the Book Now page and ties it to a view model over the bot configuration. The switches
 * pass each change straight to the model, while the waiting time is typed as free text that the
 * model holds until it is applied: on Return, when the field loses focus, when the window closes
 * or when the page is destroyed. The model's text flows back into the field through
 * showThresholdText, and its dirty state drives the Cancel overlay. The event filter and showEvent
 * work together to catch the moments that no signal reports.
 */
#include "Views/Settings/Booking/BookNowSettingsView.h"

#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "ViewModels/BookingSettings/BookNowSettingsViewModel.h"
#include "Views/Palette.h"
#include "Views/Settings/Booking/PageForm.h"
#include "Views/Settings/Components/DirtyCancelOverlay.h"
#include "Views/Settings/Components/ExplanationRowView.h"
#include "Views/Settings/Components/WholeRowToggleStyle.h"
#include "Views/Settings/Findable.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QString thresholdCaption = QStringLiteral(
    "When you tap Book Now, the app first looks for a session whose booking window is already "
    "open. If none exists, it checks how soon the next one opens.");
const QString waitText = QStringLiteral("Wait up to");
// The limits 1 and 120 are plain text here, not read from the view model, so a change of the
// accepted range has to be made in this sentence too.
const QString rangeText = QStringLiteral("min (1–120) for the next session to open");
const QString contextCaption = QStringLiteral(
    "Controls which sessions appear as ⬅️ Previous and ➡️ Next in Book Now logs.");
const QString prevTitle = QStringLiteral("Previous session respects schedule");
const QString prevCaption =
    QStringLiteral("Off: shows the closest past-bookable session regardless of your time windows.");
const QString nextTitle = QStringLiteral("Next session respects schedule");
const QString nextCaption = QStringLiteral(
    "Off: shows the next session whose window opens soonest, ignoring time windows.");
// Kept apart from the sentence that follows it on the page, because only this one is given to
// Findable.
const QString conflictFirstSentence = QStringLiteral(
    "When multiple sessions are available at the same time, a window appears so you can choose "
    "which one to book.");
const QString backToBackTitle = QStringLiteral("Allow back-to-back sessions");
const QString backToBackCaption = QStringLiteral(
    "Sessions ending and starting at the exact same time are not treated as conflicting.");

// The last line's "Note: " prefix is matched literally in buildLimits, so rewording the prefix
// means changing it there as well.
const QStringList limitLines{
    QStringLiteral("Booking decisions always respect your schedule (days and time windows)"),
    QStringLiteral("Respects maxBookingsPerDay per day"),
    QStringLiteral("Respects maxBookingsPerWeek weekly cap"),
    QStringLiteral("Skips sessions already booked or on waitlist"),
    QStringLiteral("Higher-priority session types are booked first"),
    QStringLiteral("Session list is always freshly fetched before booking"),
    QStringLiteral(
        "Note: context display toggles (above) only affect the ⬅️/➡️ log lines, not "
        "what gets booked")};

} // namespace

// The store pointer and the model are set before the sections, which read their starting values
// from both. The overlay comes last, once the scroll area it is given has been made and filled.
BookNowSettingsView::BookNowSettingsView(AppStore &appState, BotConfigStore &botConfig,
                                         UserDefaults &defaults, QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_defaults(defaults)
    , m_botConfig(&botConfig)
    , m_model(std::make_unique<BookNowSettingsViewModel>(botConfig))
{
    QScrollArea *scrollArea = nullptr;
    QVBoxLayout *column = PageForm::scrollingColumn(*this, scrollArea);
    buildThreshold(*column);
    buildExplanations(*column);
    buildSwitches(*column);
    buildLimits(*column);
    column->addStretch(1);

    m_cancel = new DirtyCancelOverlay(*scrollArea, [model = m_model.get()] { model->cancel(); });
    // Set once by hand, since the signal below reports only later changes.
    m_cancel->setDirty(m_model->isDirty());
    connect(m_model.get(), &BookNowSettingsViewModel::isDirtyChanged, this,
            [this] { m_cancel->setDirty(m_model->isDirty()); });
}

BookNowSettingsView::~BookNowSettingsView()
{
    // Taken off first, so that the field losing focus during teardown no longer applies the text
    // through the event filter; whatever is still pending is settled once, by the next call.
    m_field->removeEventFilter(this);
    // The commit stands on the left so that it runs even when the store pointer is null. The store
    // is saved only when the commit returns true, so closing a page with nothing to commit writes
    // nothing.
    if (m_model->commitPendingText() && m_botConfig)
        m_botConfig->save(true);
}

void BookNowSettingsView::buildThreshold(QVBoxLayout &column)
{
    QWidget *block = nullptr;
    QVBoxLayout *body =
        PageForm::section(column, QStringLiteral("Countdown Threshold"), 8, m_defaults, &block);
    body->addWidget(PageForm::label(thresholdCaption, m_defaults, TextStyle::caption, true));
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    // This label stays on one line, while the closing part of the sentence wraps and, with stretch
    // 1, takes the width that the label and the fixed field leave over.
    m_waitLabel = PageForm::label(waitText, m_defaults);
    m_waitLabel->setWordWrap(false);
    m_field = new QLineEdit;
    m_field->setFixedWidth(52);
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setAccessibleName(QStringLiteral("Countdown threshold"));
    // The end of the sentence wraps, so that a large text size keeps the row inside the page.
    m_rangeLabel = PageForm::label(rangeText, m_defaults);
    m_rangeLabel->setWordWrap(true);
    row->addWidget(m_waitLabel);
    row->addWidget(m_field);
    row->addWidget(m_rangeLabel, 1);
    body->addLayout(row);
    Findable::attach(
        *block, m_appState, QStringLiteral("bookNow.threshold"),
        {QStringLiteral("Countdown Threshold"), thresholdCaption, waitText, rangeText});

    // Fills the field before anything is connected. Later refills do not loop either: textEdited
    // is sent only for the user's typing, not for setText.
    showThresholdText();
    connect(m_field, &QLineEdit::textEdited, m_model.get(),
            &BookNowSettingsViewModel::setThresholdText);
    connect(m_model.get(), &BookNowSettingsViewModel::thresholdTextChanged, this,
            &BookNowSettingsView::showThresholdText);
    connect(m_field, &QLineEdit::returnPressed, m_model.get(),
            &BookNowSettingsViewModel::applyThresholdText);
    // The field is watched for losing focus, and the two labels for clicks, which move the focus
    // into the field as if the whole sentence belonged to it.
    m_field->installEventFilter(this);
    m_waitLabel->installEventFilter(this);
    m_rangeLabel->installEventFilter(this);
}

void BookNowSettingsView::buildExplanations(QVBoxLayout &column)
{
    struct Row
    {
        const char *symbol;
        // Empty means the secondary text colour, which depends on the widget's palette and so has
        // no entry among the named colours.
        std::optional<Palette::NamedColor> tint;
        QString text;
    };
    const Row rows[] = {
        {"clock.badge.checkmark", Palette::NamedColor::green,
         QStringLiteral("Opens within threshold → countdown shown, then books automatically")},
        {"calendar.badge.plus", Palette::NamedColor::blue,
         QStringLiteral("Past session still open → books immediately")},
        {"clock", Palette::NamedColor::orange,
         QStringLiteral("Opens within 24 hours → countdown shown, then books automatically")},
        {"calendar.badge.exclamationmark", std::nullopt,
         QStringLiteral("Opens in > 24 hours → shows time until booking opens")}};
    QWidget *block = nullptr;
    QVBoxLayout *body =
        PageForm::section(column, QStringLiteral("How it works"), 6, m_defaults, &block);
    QStringList texts{QStringLiteral("How it works")};
    for (const Row &row : rows) {
        // The colour is worked out once, while the page is built, and handed to the row as a fixed
        // value.
        const QColor tint = row.tint ? Palette::color(*row.tint) : Palette::secondaryText(*this);
        body->addWidget(
            new ExplanationRowView(QString::fromLatin1(row.symbol), tint, row.text, m_defaults));
        texts << row.text;
    }
    Findable::attach(*block, m_appState, QStringLiteral("bookNow.howItWorks"), texts);
}

void BookNowSettingsView::buildSwitches(QVBoxLayout &column)
{
    QWidget *context = nullptr;
    QVBoxLayout *body =
        PageForm::section(column, QStringLiteral("Context Display"), 10, m_defaults, &context);
    body->addWidget(PageForm::label(contextCaption, m_defaults, TextStyle::caption, true));
    m_prev = PageForm::switchRow(*body, prevTitle, prevCaption, m_defaults);
    m_next = PageForm::switchRow(*body, nextTitle, nextCaption, m_defaults);
    Findable::attach(*context, m_appState, QStringLiteral("bookNow.context"),
                     {QStringLiteral("Context Display"), contextCaption, prevTitle, prevCaption,
                      nextTitle, nextCaption});

    QWidget *conflict = nullptr;
    // The same layout pointer now stands for the second section, so rows added from here on land
    // under Conflict Picker; the block pointers stay separate because each is registered on its
    // own.
    body = PageForm::section(column, QStringLiteral("Conflict Picker"), 10, m_defaults, &conflict);
    body->addWidget(PageForm::label(
        conflictFirstSentence +
            QStringLiteral(" This only applies when 'Auto-resolve conflicts' is OFF in Schedule "
                           "settings."),
        m_defaults, TextStyle::caption, true));
    m_backToBack = PageForm::switchRow(*body, backToBackTitle, backToBackCaption, m_defaults);
    Findable::attach(*conflict, m_appState, QStringLiteral("bookNow.conflict"),
                     {QStringLiteral("Conflict Picker"), conflictFirstSentence, backToBackTitle,
                      backToBackCaption});

    // The starting states come straight from the store and are set before the connections, so they
    // do not reach the model as changes by the user.
    m_prev->setOn(m_botConfig->bookNowPrevRespectSchedule());
    m_next->setOn(m_botConfig->bookNowNextRespectSchedule());
    m_backToBack->setOn(m_botConfig->bookNowConflictAllowBackToBack());
    connect(m_prev, &WholeRowToggleStyle::toggled, m_model.get(),
            &BookNowSettingsViewModel::setPrevRespectSchedule);
    connect(m_next, &WholeRowToggleStyle::toggled, m_model.get(),
            &BookNowSettingsViewModel::setNextRespectSchedule);
    connect(m_backToBack, &WholeRowToggleStyle::toggled, m_model.get(),
            &BookNowSettingsViewModel::setConflictAllowBackToBack);
}

void BookNowSettingsView::buildLimits(QVBoxLayout &column)
{
    QWidget *block = nullptr;
    QVBoxLayout *body = PageForm::section(column, QStringLiteral("Booking limits (always applied)"),
                                          4, m_defaults, &block);
    QStringList texts{QStringLiteral("Booking limits (always applied)")};
    for (const QString &line : limitLines) {
        body->addWidget(
            PageForm::label(QStringLiteral("• ") + line, m_defaults, TextStyle::caption, true));
        // The bullet is for the page only, and the six characters of "Note: " are cut as well:
        // "Note: context display toggles…" is registered as "context display toggles…".
        texts << (line.startsWith(QStringLiteral("Note: ")) ? line.mid(6) : line);
    }
    Findable::attach(*block, m_appState, QStringLiteral("bookNow.limits"), texts);
}

// Skips a text the field already shows, because setText moves the cursor to the end. Typing 5 in
// the middle of "10" gives "150"; if the model then reports "150" back, the cursor stays behind
// the 5 and typing can go on there.
void BookNowSettingsView::showThresholdText()
{
    if (m_field->text() != m_model->thresholdText())
        m_field->setText(m_model->thresholdText());
}

// Filters run before the watched object handles the event, so on Close the pending text is in the
// model before the window reacts. Focus loss and Close are passed on, since the field and the
// window still need them; only a click on a label is swallowed, so that nothing else acts on it
// after the focus has moved.
bool BookNowSettingsView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::FocusOut) {
        m_model->applyThresholdText();
    } else if ((watched == m_waitLabel || watched == m_rangeLabel) &&
               event->type() == QEvent::MouseButtonPress) {
        m_field->setFocus(Qt::MouseFocusReason);
        return true;
    } else if (watched == m_watchedWindow && event->type() == QEvent::Close) {
        // Before the window's silent save.
        m_model->commitPendingText();
    }
    return QWidget::eventFilter(watched, event);
}

// The surrounding window is looked up here because the page may be built before it is placed in
// one. Showing the page again in the same window changes nothing, and a move to another window
// takes the filter off the old one first. A page that is its own window is not watched this way.
void BookNowSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (window() != this && window() != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
}

// Usable only after the constructor has finished, since the overlay is the last part it makes; the
// build steps must not call this.
QPushButton *BookNowSettingsView::cancelButton() const
{
    return m_cancel->cancelButton();
}
