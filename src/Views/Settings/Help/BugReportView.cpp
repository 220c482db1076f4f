/*
 * Lays out the bug report dialog and connects it to its view model. Typed details and the log
 * checkbox flow from the widgets into the model, and the buttons call the model's slots. The model
 * answers with two signals: changed runs refresh, which updates the notes and buttons, and
 * dismissRequested closes the dialog as accepted. The dialog itself gathers no logs and sends no
 * mail.
 */
#include "Views/Settings/Help/BugReportView.h"

#include "Platform/AppPaths.h"
#include "Platform/DebugLogService.h"
#include "Platform/FileReveal.h"
#include "Platform/UserDefaults.h"
#include "Stores/LogStore.h"
#include "Views/AppFont.h"
#include "Views/Settings/Help/HelpPageParts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using HelpPageParts::label;

// The sample address is masked at run time by the log service's own function, so the caption shows
// that function's real output and follows it if the masking changes.
QString captionText()
{
    return QStringLiteral("Attaches one text file with: your settings (Velocour login removed; "
                          "emails shown like ") +
           DebugLogService::maskEmail(QStringLiteral("jane@example.com")) +
           QStringLiteral("), your recent Logs, the detailed diagnostic log of recent syncs and "
                          "bookings, and any app crash reports from the last week. Passwords and "
                          "sign-in tokens are never included.");
}

} // namespace

// Collects what the model needs from the running process. The clock, the actions and the reveal
// step are passed as values in the setup, so a different setup can replace them without changing
// the view or the model.
BugReportViewModel::Setup BugReportView::standardSetup(const BotConfigStore &config,
                                                       UserDefaults &defaults, LogStore &logStore)
{
    return BugReportViewModel::Setup{
        .sources = {config, defaults, logStore, DebugLogService::shared(),
                    BugReportService::crashFolder()},
        .now = [] { return QDateTime::currentDateTimeUtc(); },
        .reportFolder = BugReportViewModel::defaultReportFolder(),
        .actions = BugReportService::Actions::standard(),
        .reveal = &FileReveal::reveal,
        .logDirectory = AppPaths::logDirectory(),
    };
}

BugReportView::BugReportView(std::shared_ptr<BugReportViewModel> model, UserDefaults &defaults,
                             QWidget *parent)
    : QDialog(parent)
    , m_model(std::move(model))
    , m_defaults(defaults)
    , m_details(new QPlainTextEdit)
    , m_attachLogs(new QCheckBox(QStringLiteral("Attach diagnostic logs")))
    , m_manualNote(label({}, TextStyle::caption, m_defaults))
    , m_error(label({}, TextStyle::caption, m_defaults))
    , m_cancel(new QPushButton(QStringLiteral("Cancel")))
    , m_create(new QPushButton(QStringLiteral("Create Email…")))
{
    AppFont::apply(*this, TextStyle::body, std::nullopt, AppFont::Design::standard, m_defaults);
    setWindowTitle(QStringLiteral("Report a Bug"));
    // Blocks input to the parent window while the dialog is open, but leaves unrelated windows
    // usable.
    setWindowModality(Qt::WindowModal);
    setFixedWidth(480);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(label(QStringLiteral("Report a Bug"), TextStyle::headline, m_defaults));
    auto *prompt = label(QStringLiteral("What happened? What did you expect instead?"),
                         TextStyle::callout, m_defaults);
    HelpPageParts::makeSecondary(*prompt);
    column->addWidget(prompt);

    AppFont::apply(*m_details, TextStyle::body, std::nullopt, AppFont::Design::standard,
                   m_defaults);
    m_details->setMinimumHeight(120);
    // Tab moves on to the next control. By default the editor would insert a tab character, and
    // keyboard users could not leave the field that way.
    m_details->setTabChangesFocus(true);
    column->addWidget(m_details);
    column->addWidget(m_attachLogs);

    auto *caption = label(captionText(), TextStyle::caption, m_defaults);
    caption->setWordWrap(true);
    HelpPageParts::makeSecondary(*caption);
    column->addWidget(caption);

    auto *showLogs = new QPushButton(QStringLiteral("Show Logs in file manager"));
    showLogs->setFlat(true);
    showLogs->setCursor(Qt::PointingHandCursor);
    AppFont::apply(*showLogs, TextStyle::caption, std::nullopt, AppFont::Design::standard,
                   m_defaults);
    // Starts from a copy of the button's palette, so only the text colour changes. With the flat
    // style and the pointing hand the button reads as a link but keeps its button behaviour.
    QPalette link = showLogs->palette();
    link.setColor(QPalette::ButtonText, link.color(QPalette::Link));
    showLogs->setPalette(link);
    column->addWidget(showLogs, 0, Qt::AlignLeft);

    m_manualNote->setWordWrap(true);
    // The tint's name is a hex colour string, which is the form a style sheet accepts.
    m_manualNote->setStyleSheet(
        QStringLiteral("color: %1;").arg(HelpPageParts::tint(QStringLiteral("orange")).name()));
    column->addWidget(m_manualNote);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(
        QStringLiteral("color: %1;").arg(HelpPageParts::tint(QStringLiteral("red")).name()));
    column->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_create);
    column->addLayout(buttons);
    m_create->setDefault(true);
    // Push buttons in a dialog are auto-default and take over the default role when focused.
    // Turning this off keeps Cancel from doing so.
    m_cancel->setAutoDefault(false);
    // Ties the dialog's size to the layout's size hint, so it grows when the note or error line
    // appears and shrinks when they hide. The user cannot resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);

    // The model gets the text on every change, so it is up to date by the time Create is clicked
    // and send needs no argument.
    connect(m_details, &QPlainTextEdit::textChanged, this,
            [this] { m_model->setDetails(m_details->toPlainText()); });
    connect(m_attachLogs, &QCheckBox::toggled, m_model.get(), &BugReportViewModel::setAttachLogs);
    connect(showLogs, &QPushButton::clicked, m_model.get(), &BugReportViewModel::revealLogs);
    // The model is not told about a cancel; the dialog simply closes as rejected.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_create, &QPushButton::clicked, m_model.get(), &BugReportViewModel::send);
    connect(m_model.get(), &BugReportViewModel::changed, this, &BugReportView::refresh);
    connect(m_model.get(), &BugReportViewModel::dismissRequested, this, &QDialog::accept);
    refresh();
}

// Derives the dialog's state from the model. The presence of a manual attachment, not the text of
// its note, decides between the two modes.
void BugReportView::refresh()
{
    const bool manual = m_model->manualAttachment().has_value();
    m_manualNote->setText(m_model->manualAttachmentNote());
    m_manualNote->setVisible(manual);
    // Without an error the label is set to an empty string as well as hidden, so no old message
    // remains in it.
    m_error->setText(m_model->errorText().value_or(QString()));
    m_error->setVisible(m_model->errorText().has_value());
    // Only the wording changes: the button still rejects, so a dialog closed with Done also
    // reports a rejected result.
    m_cancel->setText(manual ? QStringLiteral("Done") : QStringLiteral("Cancel"));
    // With a manual attachment pending, the only step left is to close the dialog, so another
    // email cannot be started from it.
    m_create->setEnabled(!manual);
}
