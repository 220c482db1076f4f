/*
 * Builds a scrolling page with contact, donation and about sections. The rows of the first two
 * come from the view model as data; the constructor turns each into a widget through contactRow
 * and registers it for search. Everything that leaves the page runs through the Actions functions,
 * so the page itself never opens a URL or builds a bug report dialog directly. The about rows have
 * no button and are built by a local helper.
 */
#include "Views/Settings/Help/ContactSettingsView.h"

#include "Views/AppFont.h"

#include "Stores/BotConfigStore.h"
#include "ViewModels/Settings/ContactSettingsViewModel.h"
#include "Views/DocumentationWindowService.h"
#include "Views/Settings/Components/TabAccessible.h"
#include "Views/Settings/Findable.h"
#include "Views/Settings/Help/BugReportView.h"
#include "Views/Settings/Help/HelpPageParts.h"

#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace {

using HelpPageParts::label;
using Action = ContactSettingsViewModel::Action;

} // namespace

// Supplies the real actions. The lambdas hold references to the documentation service, the
// defaults and the log store, so these must outlive the returned object and each copy of it.
ContactSettingsView::Actions
ContactSettingsView::Actions::standard(DocumentationWindowService &documentation,
                                       UserDefaults &defaults, LogStore &logStore)
{
    return Actions{
        .openDocumentation = [&documentation] { documentation.open(); },
        .openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); },
        .makeBugReport =
            [&defaults, &logStore](QWidget &page, const BotConfigStore &config) {
                // Each call makes a new dialog with a new model, so one report's text does not
                // carry over into the next. The page is the parent, which ties the dialog's window
                // modality to the page's window.
                return new BugReportView(
                    std::make_shared<BugReportViewModel>(
                        BugReportView::standardSetup(config, defaults, logStore)),
                    defaults, &page);
            },
    };
}

ContactSettingsView::ContactSettingsView(AppStore &appState, BotConfigStore &botConfig,
                                         UserDefaults &defaults, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_botConfig(botConfig)
    , m_defaults(defaults)
    , m_actions(std::move(actions))
{
    AppFont::apply(*this, TextStyle::body, std::nullopt, AppFont::Design::standard, defaults);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    // Lets the content follow the width of the viewport, which the word-wrapped labels need in
    // order to reflow.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(8);

    auto *touch = HelpPageParts::section(*column, QStringLiteral("Get in Touch"));
    for (const auto &row : ContactSettingsViewModel::contactRows()) {
        // Starts empty in each pass, so a case that assigns nothing gives the row an empty action,
        // not the one from the row before.
        std::function<void()> action;
        switch (row.action) {
        case Action::documentation:
            // Taken from the member because the constructor's parameter has already been moved
            // from.
            action = m_actions.openDocumentation;
            break;
        case Action::email:
            // Captures the page, so both the action and the feedback URL are looked up at the time
            // of the click.
            action = [this] { m_actions.openUrl(ContactSettingsViewModel::feedbackUrl()); };
            break;
        case Action::reportBug:
            action = [this] { showBugReport(); };
            break;
        // Leaves the action empty; the row still appears, and its Open button then does nothing.
        case Action::link:
            break;
        }
        QWidget *widget = contactRow(row.icon, row.color, row.title, row.detail, action);
        Findable::attach(*widget, m_appState, row.findId, row.findTexts);
        touch->addWidget(widget);
    }

    auto *support = HelpPageParts::section(*column, QStringLiteral("Support Development"));
    auto *caption = label(ContactSettingsViewModel::supportCaption, TextStyle::caption, m_defaults);
    caption->setWordWrap(true);
    HelpPageParts::makeSecondary(*caption);
    Findable::attach(
        *caption, m_appState, QStringLiteral("ContactSettingsView:support"),
        {QStringLiteral("Support Development"), ContactSettingsViewModel::supportCaption});
    support->addWidget(caption);
    for (const auto &row : ContactSettingsViewModel::donationRows()) {
        // The click comes long after this loop has ended, so the lambda needs its own copy of the
        // address and not a reference to the row.
        const QString address = row.detail;
        QWidget *widget = contactRow(row.icon, row.color, row.title, row.detail, [this, address] {
            // Strict mode rejects a malformed address that the default tolerant mode would try to
            // repair. An invalid or empty address makes the click do nothing.
            const QUrl url(address, QUrl::StrictMode);
            if (url.isValid())
                m_actions.openUrl(url);
        });
        Findable::attach(*widget, m_appState, row.findId, row.findTexts);
        support->addWidget(widget);
    }

    auto *about = HelpPageParts::section(*column, QStringLiteral("About"));
    // Captures by reference, which works because it is called only within this constructor, while
    // the about section and its other locals still exist.
    const auto aboutRow = [&](const QString &name, const QString &value, const QString &id,
                              const QStringList &texts) {
        auto *widget = new QWidget;
        auto *row = new QHBoxLayout(widget);
        row->setContentsMargins(0, 4, 0, 4);
        auto *nameLabel = new QLabel(name);
        row->addWidget(nameLabel);
        row->addStretch();
        auto *valueLabel = new QLabel(value);
        valueLabel->setTextFormat(Qt::PlainText);
        // Lets the user copy the value with the mouse, which helps when quoting the version.
        valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(valueLabel);
        Findable::attach(*widget, m_appState, id, texts);
        about->addWidget(widget);
    };
    aboutRow(QStringLiteral("Developer"), ContactSettingsViewModel::developerName,
             QStringLiteral("ContactSettingsView:developer"),
             {QStringLiteral("About"), QStringLiteral("Developer"),
              ContactSettingsViewModel::developerName});
    const QString version = ContactSettingsViewModel::appVersion();
    aboutRow(QStringLiteral("Version"), version, QStringLiteral("ContactSettingsView:version"),
             {QStringLiteral("Version"), version});
    // Takes up the spare height, so the sections stay at the top of a tall window.
    column->addStretch();
    // Done once the content has its layout, as a scroll area needs for sizing its widget. The area
    // takes ownership of the content here.
    scroll->setWidget(content);
}

// Builds one row of icon, title over detail, and an Open button. Nothing but the button runs the
// action, and an empty action is allowed.
QWidget *ContactSettingsView::contactRow(const QString &icon, const QString &color,
                                         const QString &title, const QString &detail,
                                         std::function<void()> action)
{
    auto *widget = new QWidget;
    // The title becomes part of the object names, as in "contactRow:" and "open:" followed by it,
    // so rows can be told apart by name only while their titles differ.
    widget->setObjectName(QStringLiteral("contactRow:") + title);
    auto *row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    auto *image = HelpPageParts::icon(icon, HelpPageParts::tint(color), 17);
    // A fixed width, larger than the icon size of 17, makes the titles start at the same position
    // whatever the shape of the icon.
    image->setFixedWidth(30);
    row->addWidget(image);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(title, TextStyle::body, m_defaults, nullptr, QFont::Medium));
    auto *detailLabel = label(detail, TextStyle::caption, m_defaults);
    detailLabel->setWordWrap(true);
    HelpPageParts::makeSecondary(*detailLabel);
    texts->addWidget(detailLabel);
    // The stretch factor gives the texts all the spare width and so keeps the button at the right
    // edge.
    row->addLayout(texts, 1);
    auto *open = new QPushButton(QStringLiteral("Open"));
    open->setObjectName(QStringLiteral("open:") + title);
    // Spoken with the title, since several buttons on the page are all labelled just "Open".
    open->setAccessibleName(QStringLiteral("Open ") + title);
    // The lambda owns the action and is copied into both the click connection and the keyboard
    // handler, so the two run the same code. The check matters because calling an empty
    // std::function throws.
    const auto run = [action = std::move(action)] {
        if (action)
            action();
    };
    connect(open, &QPushButton::clicked, this, run);
    TabAccessible::install(*open, run);
    row->addWidget(open);
    return widget;
}

// Shows one bug report dialog at a time: while one is held, a further request returns without
// doing anything.
void ContactSettingsView::showBugReport()
{
    if (m_bugReport)
        return;
    m_bugReport = m_actions.makeBugReport(*this, m_botConfig);
    // Closing the dialog also destroys it, and with it the dialog's hold on its model. Otherwise
    // each closed report would stay alive as a child of the page.
    m_bugReport->setAttribute(Qt::WA_DeleteOnClose);
    // Shows the dialog and returns at once, unlike exec, so no nested event loop runs here and
    // nothing after this line could rely on the user's answer.
    m_bugReport->open();
}
