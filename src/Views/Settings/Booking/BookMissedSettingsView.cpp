/*
 * Lays out the Book Missed page as five sections in one scrolling column and ties its controls to
 * a view model over the bot configuration. Each control takes its starting value from the model
 * and is connected to it only afterwards, so values flow from model to control once while building
 * and from control to model from then on. The minimum break is the exception: it is read back
 * whenever the back-to-back switch changes. Each section is also registered with Findable under
 * its own key, with the texts it shows.
 */
#include "Views/Settings/Booking/BookMissedSettingsView.h"

#include "Stores/AppStore.h"
#include "ViewModels/BookingSettings/BookMissedSettingsViewModel.h"
#include "Views/Palette.h"
#include "Views/Settings/Booking/PageForm.h"
#include "Views/Settings/Components/ExplanationRowView.h"
#include "Views/Settings/Components/NumberStepperView.h"
#include "Views/Settings/Components/WholeRowToggleStyle.h"
#include "Views/Settings/Findable.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// These texts are used twice, on the page and in the list given to Findable, so a change of
// wording here reaches both.
const QString respectTitle = QStringLiteral("Respect schedule");
const QString respectCaption = QStringLiteral(
    "When on, only sessions that fall within your schedule are eligible. Turn off to sweep all "
    "past-open sessions regardless of schedule.");
const QString backToBackTitle = QStringLiteral("Allow back-to-back sessions");
const QString backToBackCaption =
    QStringLiteral("Sessions ending and starting at the same time are not considered conflicting.");
const QString minBreakLabel = QStringLiteral("Minimum break (minutes)");
const QString runLimitCaption =
    QStringLiteral("Safety cap — prevents booking an unexpectedly large backlog in one tap.");
const QString maxPerRunLabel = QStringLiteral("Max sessions per run");
const QString contextCaption = QStringLiteral(
    "The 'Book Missed' button shows a subtitle when disabled, indicating when the next session "
    "opens.");

} // namespace

// The model is made before the sections because they read their starting values from it. The build
// calls run in the order the sections appear on the page, and the stretch comes last so that spare
// height gathers below them instead of spreading them apart.
BookMissedSettingsView::BookMissedSettingsView(AppStore &appState, BotConfigStore &botConfig,
                                               UserDefaults &defaults, QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_defaults(defaults)
    , m_model(std::make_unique<BookMissedSettingsViewModel>(botConfig))
{
    QScrollArea *scrollArea = nullptr;
    QVBoxLayout *column = PageForm::scrollingColumn(*this, scrollArea);
    buildExplanations(*column);
    buildSchedule(*column);
    buildBackToBack(*column);
    buildRunLimit(*column);
    buildContext(*column);
    column->addStretch(1);
}

// Defined here, where the view model's full type is known; the header only declares that class,
// and a unique_ptr cannot delete an incomplete type.
BookMissedSettingsView::~BookMissedSettingsView() = default;

void BookMissedSettingsView::buildExplanations(QVBoxLayout &column)
{
    struct Row
    {
        const char *symbol;
        Palette::NamedColor tint;
        QString text;
    };
    const Row rows[] = {
        {"clock.badge.checkmark", Palette::NamedColor::green,
         QStringLiteral("Sweeps all past-open sessions you haven't booked yet")},
        {"list.bullet.rectangle", Palette::NamedColor::blue,
         QStringLiteral("Optionally respects your schedule; always respects DUPR rating and "
                        "session type priorities")},
        {"checkmark.square", Palette::NamedColor::orange,
         QStringLiteral("When conflicts exist, a picker lets you choose which sessions to book")},
        {"figure.pickleball", Palette::NamedColor::purple,
         QStringLiteral("Only sessions whose booking window has already opened are eligible")}};
    QWidget *block = nullptr;
    // The section call gives back two things: the layout to fill with rows, and through the last
    // argument the widget for the whole block, which is what Findable needs. The other sections
    // follow the same pattern.
    QVBoxLayout *body =
        PageForm::section(column, QStringLiteral("How Book Missed works"), 6, m_defaults, &block);
    QStringList texts{QStringLiteral("How Book Missed works")};
    // One pass fills both the page and the list for Findable, so a row added to the table appears
    // in both.
    for (const Row &row : rows) {
        body->addWidget(new ExplanationRowView(QString::fromLatin1(row.symbol),
                                               Palette::color(row.tint), row.text, m_defaults));
        texts << row.text;
    }
    Findable::attach(*block, m_appState, QStringLiteral("bookMissed.howItWorks"), texts);
}

void BookMissedSettingsView::buildSchedule(QVBoxLayout &column)
{
    QWidget *block = nullptr;
    QVBoxLayout *body =
        PageForm::section(column, QStringLiteral("Schedule"), 10, m_defaults, &block);
    m_respectSchedule = PageForm::switchRow(*body, respectTitle, respectCaption, m_defaults);
    // The starting value is set before the connection is made, so showing it cannot be taken for a
    // change and written back to the model.
    m_respectSchedule->setOn(m_model->respectSchedule());
    // The model is the receiver, so Qt drops the connection when the model is destroyed. That
    // matters because the model, a member, goes before the switch, which is a child widget deleted
    // later by the QWidget base.
    connect(m_respectSchedule, &WholeRowToggleStyle::toggled, m_model.get(),
            &BookMissedSettingsViewModel::setRespectSchedule);
    Findable::attach(*block, m_appState, QStringLiteral("bookMissed.schedule"),
                     {QStringLiteral("Schedule"), respectTitle, respectCaption});
}

void BookMissedSettingsView::buildBackToBack(QVBoxLayout &column)
{
    QWidget *block = nullptr;
    QVBoxLayout *body =
        PageForm::section(column, QStringLiteral("Back-to-Back Sessions"), 10, m_defaults, &block);
    m_backToBack = PageForm::switchRow(*body, backToBackTitle, backToBackCaption, m_defaults);
    m_backToBack->setOn(m_model->allowBackToBack());
    m_minBreak = new NumberStepperView(minBreakLabel, std::nullopt, m_model->minBreakMinutes(),
                                       BookMissedSettingsViewModel::minBreakRange, m_defaults);
    // The left margin sets the stepper in beneath the switch that decides whether it is shown.
    m_minBreak->setContentsMargins(20, 0, 0, 0);
    m_minBreak->setVisible(m_model->showsMinBreak());
    body->addWidget(m_minBreak);
    // The model is updated first, because both the minutes and the visibility read afterwards can
    // depend on the new switch state. Reading them before the update would show the stepper as it
    // was for the previous state.
    connect(m_backToBack, &WholeRowToggleStyle::toggled, this, [this](bool on) {
        m_model->setAllowBackToBack(on);
        m_minBreak->setValue(m_model->minBreakMinutes());
        m_minBreak->setVisible(m_model->showsMinBreak());
    });
    connect(m_minBreak, &NumberStepperView::valueChanged, m_model.get(),
            &BookMissedSettingsViewModel::setMinBreakMinutes);
    Findable::attach(*block, m_appState, QStringLiteral("bookMissed.backToBack"),
                     {QStringLiteral("Back-to-Back Sessions"), backToBackTitle, backToBackCaption,
                      minBreakLabel});
}

void BookMissedSettingsView::buildRunLimit(QVBoxLayout &column)
{
    QWidget *block = nullptr;
    QVBoxLayout *body =
        PageForm::section(column, QStringLiteral("Run Limit"), 10, m_defaults, &block);
    body->addWidget(PageForm::label(runLimitCaption, m_defaults, TextStyle::caption, true));
    // The range comes from the view model, so the stepper's limits are not repeated in this page.
    m_maxPerRun = new NumberStepperView(maxPerRunLabel, std::nullopt, m_model->maxPerRun(),
                                        BookMissedSettingsViewModel::maxPerRunRange, m_defaults);
    body->addWidget(m_maxPerRun);
    connect(m_maxPerRun, &NumberStepperView::valueChanged, m_model.get(),
            &BookMissedSettingsViewModel::setMaxPerRun);
    Findable::attach(*block, m_appState, QStringLiteral("bookMissed.runLimit"),
                     {QStringLiteral("Run Limit"), runLimitCaption, maxPerRunLabel});
}

// Text only: this section has no setting, so nothing is read from the model or connected to it.
void BookMissedSettingsView::buildContext(QVBoxLayout &column)
{
    QWidget *block = nullptr;
    QVBoxLayout *body =
        PageForm::section(column, QStringLiteral("Context Display"), 4, m_defaults, &block);
    body->addWidget(PageForm::label(contextCaption, m_defaults, TextStyle::caption, true));
    Findable::attach(*block, m_appState, QStringLiteral("bookMissed.context"),
                     {QStringLiteral("Context Display"), contextCaption});
}
