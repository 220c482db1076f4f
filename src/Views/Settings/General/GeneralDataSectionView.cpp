/*
 * Builds the settings rows for backup, diagnostic logs, turned-off warnings and restoring
 * defaults, with a status line below them. Clicks are passed to the view model, whose change
 * signals lead back to the refresh methods that copy its state into labels and buttons. A
 * confirmation request held by the view model is shown as a sheet, one at a time. The refresh
 * methods use the widgets without null checks, so all rows must be built before the first refresh.
 */
#include "Views/Settings/General/GeneralDataSectionView.h"

#include "Stores/ConfirmationPreferenceStore.h"
#include "ViewModels/General/GeneralDataViewModel.h"
#include "Views/AppFont.h"
#include "Views/Palette.h"
#include "Views/Settings/Components/ConfirmationSheetView.h"
#include "Views/Settings/Components/InfoTip.h"
#include "Views/Settings/Components/TabAccessible.h"
#include "Views/Settings/Findable.h"
#include "Views/SymbolIcons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Palette::NamedColor;

// For example, "logs" becomes "GeneralDataSectionView.logs". The name is read as Latin-1, so keep
// it to plain ASCII.
QString blockId(const char *name)
{
    return QStringLiteral("GeneralDataSectionView.") + QLatin1String(name);
}

// A negative spacing keeps the style's own gap, which leaves 0 free to mean no gap at all.
QHBoxLayout *bareRow(QWidget *owner, int spacing = -1)
{
    auto *layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    if (spacing >= 0)
        layout->setSpacing(spacing);
    return layout;
}

// Changes one role in a copy of the widget's palette and sets it back, so the other roles keep
// their colours.
void setTextColor(QWidget &widget, QPalette::ColorRole role, const QColor &color)
{
    QPalette palette = widget.palette();
    palette.setColor(role, color);
    widget.setPalette(palette);
}

} // namespace

GeneralDataSectionView::GeneralDataSectionView(AppStore &appState,
                                               std::shared_ptr<GeneralDataViewModel> viewModel,
                                               ConfirmationPreferenceStore &confirmations,
                                               UserDefaults &defaults, QWidget *parent)
    : FormSection(QStringLiteral("Data"), defaults, parent)
    , m_viewModel(std::move(viewModel))
    , m_confirmations(confirmations)
    , m_defaults(defaults)
{
    // Each builder appends to body(), so the order of these calls is the order on screen.
    buildBackupRow(appState);
    buildLogsBlock(appState);
    buildWarningsRow(appState);
    buildRestoreRow(appState);
    buildStatus();

    GeneralDataViewModel *model = m_viewModel.get();
    connect(model, &GeneralDataViewModel::statusChanged, this,
            &GeneralDataSectionView::refreshStatus);
    connect(model, &GeneralDataViewModel::logSizeChanged, this,
            &GeneralDataSectionView::refreshLogSize);
    connect(model, &GeneralDataViewModel::confirmationChanged, this,
            &GeneralDataSectionView::presentConfirmation);
    connect(&m_confirmations, &ConfirmationPreferenceStore::skippedChanged, this,
            &GeneralDataSectionView::refreshAskAgain);
    // Called after the connections, so a logSizeChanged that it leads to reaches this section. The
    // section's own refreshLogSize() below shows whatever the model holds in the meantime.
    model->refreshLogSize();
    refreshStatus();
    refreshLogSize();
    refreshAskAgain();
}

GeneralDataSectionView::~GeneralDataSectionView() = default;

QPushButton *GeneralDataSectionView::button(const QString &title, QWidget *parent)
{
    auto *made = new QPushButton(title, parent);
    // Push buttons inside a QDialog are auto-default, so Return pressed elsewhere in the dialog
    // could trigger one. Turning this off keeps Return from starting an action such as a restore
    // by accident.
    made->setAutoDefault(false);
    return made;
}

void GeneralDataSectionView::buildBackupRow(AppStore &appState)
{
    auto *backup = new QWidget(this);
    QHBoxLayout *row = bareRow(backup);
    auto *label = new QLabel(QStringLiteral("Settings Backup"), backup);
    label->setTextFormat(Qt::PlainText);
    AppFont::apply(*label, TextStyle::body, std::nullopt, AppFont::Design::standard, m_defaults);
    m_export = button(QStringLiteral("Export…"), backup);
    m_import = button(QStringLiteral("Import…"), backup);
    row->addWidget(label);
    row->addWidget(new InfoTip(label->text(), backupInfo, m_defaults, backup));
    row->addStretch(1);
    row->addWidget(m_export);
    row->addWidget(m_import);
    body()->addWidget(backup);
    Findable::attach(*backup, appState, blockId("backup"),
                     {QStringLiteral("Data"), QStringLiteral("Settings Backup"),
                      QStringLiteral("Export"), QStringLiteral("Import"), backupInfo});

    // Each action is shared by the clicked connection and TabAccessible::install, so both routes
    // do the same thing.
    const auto startExport = [this] { m_viewModel->startExport(); };
    const auto startImport = [this] { m_viewModel->startImport(); };
    connect(m_export, &QPushButton::clicked, this, startExport);
    connect(m_import, &QPushButton::clicked, this, startImport);
    TabAccessible::install(*m_export, startExport);
    TabAccessible::install(*m_import, startImport);
}

void GeneralDataSectionView::buildLogsBlock(AppStore &appState)
{
    auto *block = new QWidget(this);
    auto *lines = new QVBoxLayout(block);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);

    auto *first = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("Diagnostic Logs"), block);
    label->setTextFormat(Qt::PlainText);
    AppFont::apply(*label, TextStyle::body, std::nullopt, AppFont::Design::standard, m_defaults);
    m_clearLogs = button(QStringLiteral("Clear Logs…"), block);
    TabAccessible::installNoReturn(*m_clearLogs);
    first->addWidget(label);
    first->addWidget(new InfoTip(label->text(), logsInfo, m_defaults, block));
    first->addStretch(1);
    first->addWidget(m_clearLogs);
    lines->addLayout(first);

    auto *second = new QHBoxLayout;
    second->setSpacing(4);
    m_folderPath = new QLabel(block);
    m_folderPath->setTextFormat(Qt::PlainText);
    m_folderPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_folderPath->setForegroundRole(QPalette::PlaceholderText);
    // With the width ignored, a long path cannot force the section wider: the label takes the
    // space it is given and the text is shortened to fit.
    m_folderPath->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Lets eventFilter() shorten the path again when this label changes width or font.
    m_folderPath->installEventFilter(this);
    AppFont::apply(*m_folderPath, TextStyle::caption, std::nullopt, AppFont::Design::monospaced,
                   m_defaults);
    m_reveal = new QToolButton(block);
    m_reveal->setAutoRaise(true);
    m_reveal->setIcon(SymbolIcons::pixmap(QStringLiteral("arrow.right.circle.fill"), 14,
                                          Palette::secondaryText(*m_reveal)));
    m_reveal->setToolTip(QStringLiteral("Show in file manager"));
    m_reveal->setAccessibleName(QStringLiteral("Show in file manager"));
    m_logSize = new QLabel(block);
    m_logSize->setTextFormat(Qt::PlainText);
    m_logSize->setForegroundRole(QPalette::PlaceholderText);
    AppFont::apply(*m_logSize, TextStyle::caption, std::nullopt, AppFont::Design::standard,
                   m_defaults);
    // Only the path stretches, so the button and the log size keep their natural width at the end
    // of the line.
    second->addWidget(m_folderPath, 1);
    second->addWidget(m_reveal);
    second->addSpacing(8);
    second->addWidget(m_logSize);
    lines->addLayout(second);
    body()->addWidget(block);
    // The label has no final width before it is laid out, so this first text is provisional; the
    // resize that follows corrects it through eventFilter().
    refreshFolderPath();
    Findable::attach(*block, appState, blockId("logs"),
                     {QStringLiteral("Diagnostic Logs"), QStringLiteral("Clear Logs"), logsInfo,
                      m_viewModel->folderPathText()});

    connect(m_clearLogs, &QPushButton::clicked, this, [this] { m_viewModel->confirmClearLogs(); });
    connect(m_reveal, &QToolButton::clicked, this, [this] { m_viewModel->revealLogs(); });
}

void GeneralDataSectionView::buildWarningsRow(AppStore &appState)
{
    auto *warnings = new QWidget(this);
    QHBoxLayout *row = bareRow(warnings);
    auto *label =
        new QLabel(QStringLiteral("Warnings you turned off with \"Don't ask again\""), warnings);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    AppFont::apply(*label, TextStyle::body, std::nullopt, AppFont::Design::standard, m_defaults);
    m_askAgain = button(QStringLiteral("Ask Again for All Warnings"), warnings);
    TabAccessible::installNoReturn(*m_askAgain);
    // The stretch gives the wrapping text the spare width, and the button keeps its own size.
    row->addWidget(label, 1);
    row->addWidget(m_askAgain);
    body()->addWidget(warnings);
    Findable::attach(
        *warnings, appState, blockId("warnings"),
        {QStringLiteral("Ask Again for All Warnings"), QStringLiteral("Don't ask again")});
    connect(m_askAgain, &QPushButton::clicked, this,
            [this] { m_viewModel->askAgainForAllWarnings(); });
}

void GeneralDataSectionView::buildRestoreRow(AppStore &appState)
{
    auto *restore = new QWidget(this);
    QHBoxLayout *row = bareRow(restore);
    m_restore = button(QStringLiteral("Restore to Defaults…"), restore);
    setTextColor(*m_restore, QPalette::ButtonText, Palette::color(NamedColor::red));
    TabAccessible::installNoReturn(*m_restore);
    row->addWidget(m_restore);
    row->addWidget(new InfoTip(
        QStringLiteral("Restore to Defaults"),
        QStringLiteral("Resets all settings except your Velocour login, and turns every warning "
                       "back on."),
        m_defaults, restore));
    row->addStretch(1);
    body()->addWidget(restore);
    Findable::attach(*restore, appState, blockId("restore"),
                     {QStringLiteral("Restore to Defaults…"),
                      QStringLiteral("Resets all settings except auth credentials.")});
    connect(m_restore, &QPushButton::clicked, this, [this] { m_viewModel->confirmRestore(); });
}

// Creates the label without any text. refreshStatus() hides it until the view model has a status
// to show.
void GeneralDataSectionView::buildStatus()
{
    m_status = new QLabel(this);
    // File names and I/O errors come from outside.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    AppFont::apply(*m_status, TextStyle::caption, std::nullopt, AppFont::Design::standard,
                   m_defaults);
    body()->addWidget(m_status);
}

// Without a status the label is hidden and the method returns before reading the empty optional.
// The old text stays in the hidden label and is replaced when the next status arrives.
void GeneralDataSectionView::refreshStatus()
{
    const std::optional<GeneralDataViewModel::Status> &status = m_viewModel->status();
    m_status->setVisible(status.has_value());
    if (!status)
        return;
    m_status->setText(status->text);
    setTextColor(*m_status, QPalette::WindowText,
                 status->isError ? Palette::color(NamedColor::red)
                                 : Palette::secondaryText(*m_status));
}

void GeneralDataSectionView::refreshLogSize()
{
    m_logSize->setText(m_viewModel->logSizeText());
    // A size of 0 disables the button, as there is nothing to clear; any size above 0 enables it.
    m_clearLogs->setEnabled(m_viewModel->logSize() > 0);
}

// Driven by the confirmation store's skippedChanged, not by a view model signal, so a change made
// to the store from another place updates the button too.
void GeneralDataSectionView::refreshAskAgain()
{
    m_askAgain->setEnabled(m_viewModel->canAskAgain());
}

// Starts from the model's full path each time, not from the label's shortened text, so characters
// cut at a narrow width return when the label grows. Cutting in the middle keeps both ends
// readable, as in "/home/…/logs", and the tooltip holds the whole path.
void GeneralDataSectionView::refreshFolderPath()
{
    const QString path = m_viewModel->folderPathText();
    m_folderPath->setToolTip(path);
    m_folderPath->setText(
        m_folderPath->fontMetrics().elidedText(path, Qt::ElideMiddle, m_folderPath->width()));
}

bool GeneralDataSectionView::eventFilter(QObject *watched, QEvent *event)
{
    // A font change matters as much as a resize, because the shortening measures the text in the
    // label's current font. Setting the text here does not cause an endless chain of resizes,
    // since the label's width does not depend on its text.
    if (watched == m_folderPath &&
        (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
        refreshFolderPath();
    // The event is not consumed here; the base class decides, so the label still handles its own
    // resize.
    return FormSection::eventFilter(watched, event);
}

// Runs on each confirmationChanged, which may also mean that the request has gone, hence the check
// for an empty one. While a sheet is open, a further request does not open a second.
void GeneralDataSectionView::presentConfirmation()
{
    const std::optional<ConfirmationRequest> &request = m_viewModel->confirmation();
    if (!request || m_sheet)
        return;
    // The sheet keeps its own copy: the model forgets the request as the sheet closes.
    auto *sheet = new ConfirmationSheetView(*request, m_confirmations, m_defaults, this);
    // The sheet deletes itself once closed. If the section is destroyed first, the sheet goes with
    // it as its child.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this] {
        // Cleared before dismissConfirmation(), because the sheet still exists while it emits
        // finished. A confirmationChanged raised by that call would otherwise meet the old sheet
        // in the check above, and a new request would not be shown.
        m_sheet.clear();
        m_viewModel->dismissConfirmation();
    });
    // Stored before open(), so a signal that arrives while the sheet is opening already finds it.
    // open() returns at once, and the closing is handled by the finished connection.
    m_sheet = sheet;
    sheet->open();
}
