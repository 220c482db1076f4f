/*
 * Builds a modal sheet that asks whether to delete calendar events and reports the answer through
 * a callback. Two switches hold the member's choice, and every change to either runs one refresh
 * that rewrites the wording to match. Confirming stores the choice if asked to, closes the sheet
 * and then calls back with the scope; cancelling only closes it, so nothing is stored or deleted.
 */
#include "Views/Settings/Calendar/DeleteCalendarEventsConfirmView.h"

#include "Platform/UserDefaults.h"
#include "Stores/ConfirmationPreferenceStore.h"
#include "Views/AppFont.h"
#include "Views/Settings/Components/DontAskAgainToggle.h"
#include "Views/SymbolIcons.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Plain text format keeps Qt from reading markup in the text, and wrapping lets long sentences fit
// the fixed sheet width. The label has no parent yet; the caller has to put it in a layout that
// gives it one.
QLabel *plainLabel(const QString &text, TextStyle style, UserDefaults &defaults, bool secondary)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    AppFont::apply(*label, style, std::nullopt, AppFont::Design::standard, defaults);
    return label;
}

} // namespace

DeleteCalendarEventsConfirmView::DeleteCalendarEventsConfirmView(
    std::function<void(bool includePast)> onDelete, ConfirmationPreferenceStore &preferences,
    UserDefaults &defaults, QWidget *parent)
    : QDialog(parent)
    , m_onDelete(std::move(onDelete))
    , m_preferences(preferences)
    , m_defaults(defaults)
    , m_includePast(new QCheckBox(QStringLiteral("Include past events?")))
    , m_scope(plainLabel(QString(), TextStyle::caption, defaults, true))
    , m_dontAskAgain(new DontAskAgainToggle(defaults))
    , m_nextTime(plainLabel(QString(), TextStyle::caption, defaults, true))
    , m_cancel(new QPushButton(QStringLiteral("Cancel")))
    , m_confirm(new QPushButton)
{
    // A sheet is a window of its own: its buttons and boxes follow the text size through it.
    AppFont::apply(*this, TextStyle::body, std::nullopt, AppFont::Design::standard, defaults);
    // With a parent, only that window and its ancestors are blocked; without one there is no
    // window to attach to, so the whole application is.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    setFixedWidth(sheetWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    auto *symbol = new QLabel;
    symbol->setPixmap(SymbolIcons::pixmap(QStringLiteral("exclamationmark.triangle.fill"),
                                          AppFont::font(TextStyle::largeTitle, 0).pixelSize(),
                                          QColor(0xff, 0x95, 0x00)));
    top->addWidget(symbol, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(plainLabel(QStringLiteral("Delete pickleball calendar events?"),
                                TextStyle::headline, defaults, false));
    texts->addWidget(plainLabel(
        QStringLiteral("This removes the events this app created in your \"Pickleball @ ...\" "
                       "calendars. Events you added yourself aren't touched. You can undo it "
                       "from Logs."),
        TextStyle::callout, defaults, true));
    top->addLayout(texts, 1);
    // Joining the dialog's own layout gives the dialog ownership of the symbol and labels placed
    // in the nested layouts above, which had no parent until here.
    column->addLayout(top);
    column->addWidget(m_includePast);
    column->addWidget(m_scope);
    column->addWidget(m_dontAskAgain);
    column->addWidget(m_nextTime);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);
    // Destructive: Return never confirms.
    m_cancel->setAutoDefault(false);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Return presses such a
    // button. Both need this off, or the remaining one would become the candidate.
    m_confirm->setAutoDefault(false);

    connect(m_includePast, &QCheckBox::toggled, this, &DeleteCalendarEventsConfirmView::refresh);
    connect(m_dontAskAgain, &DontAskAgainToggle::toggled, this,
            &DeleteCalendarEventsConfirmView::refresh);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &DeleteCalendarEventsConfirmView::confirm);
    // The scope line, the next-time line and the confirm button were created without text, and the
    // switches signal only on a change, so the first wording has to be set by hand.
    refresh();
}

// Derives all changeable wording from the two switches, so the texts cannot disagree. With past
// events ticked, the button reads "Delete All Events" and the next-time line says "past and
// upcoming"; unticked, they read "Delete Upcoming Events" and "only upcoming".
void DeleteCalendarEventsConfirmView::refresh()
{
    const bool past = m_includePast->isChecked();
    m_scope->setText(past ? QStringLiteral("Past and upcoming events will be deleted.")
                          : QStringLiteral("Only upcoming events will be deleted."));
    m_nextTime->setText(
        QStringLiteral("Next time, ") +
        (past ? QStringLiteral("past and upcoming") : QStringLiteral("only upcoming")) +
        QStringLiteral(" events are deleted without asking."));
    m_nextTime->setVisible(m_dontAskAgain->isOn());
    m_confirm->setText(past ? QStringLiteral("Delete All Events")
                            : QStringLiteral("Delete Upcoming Events"));
}

void DeleteCalendarEventsConfirmView::confirm()
{
    // Read once, so the stored choice and the callback get the same value even if something
    // changes the box while the sheet closes.
    const bool past = m_includePast->isChecked();
    if (m_dontAskAgain->isOn()) {
        m_preferences.setSkipped(ConfirmationPreferenceStore::Kind::deleteCalendarEvents, true);
        m_preferences.setDeleteEventsIncludePast(past);
        m_defaults.setBoolean(ConfirmationPreferenceStore::includePastKey, past);
    }
    // Closes before the callback, so the deletion starts with the sheet already hidden. accept()
    // emits its signals during the call, so a directly connected slot runs before the callback and
    // must not delete the dialog on the spot: m_onDelete is still read afterwards.
    accept();
    if (m_onDelete)
        m_onDelete(past);
}
