/*
 * Shows the save and open dialogs for a JSON settings file and hands the chosen path back through
 * a coroutine. Both choosers make a dialog, set its mode, place it over the window, open it
 * without blocking and wait for its finished signal. The coroutine owns the dialog across that
 * wait, and chosenPath turns the outcome into a path or nothing.
 */
#include "Views/Settings/General/DesktopFileDialogService.h"

#include "Views/TextStyles.h"

#include <QCheckBox>
#include <QCoroSignal>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString jsonFilter = QStringLiteral("JSON (*.json)");

// The coroutine may resume from inside the dialog's own finished signal, so the dialog is deleted
// later by the event loop, not while it is still emitting.
struct LaterDeleter
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

using DialogPointer = std::unique_ptr<QFileDialog, LaterDeleter>;

DialogPointer makeDialog(const QString &title)
{
    DialogPointer dialog(new QFileDialog);
    dialog->setWindowTitle(title);
    // chooseExportFile relies on this: it uses dialog->layout() without a null check, which needs
    // Qt's own widgets to be there.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setNameFilter(jsonFilter);
    dialog->setDirectory(QDir::homePath());
    return dialog;
}

// The result is checked first, because selectedFiles() can still name a file after a cancel. An
// empty list or an empty first name also counts as no choice.
std::optional<QString> chosenPath(const QFileDialog &dialog, int result)
{
    if (result != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    return files.first();
}

} // namespace

DesktopFileDialogService::DesktopFileDialogService(QWidget *window)
    : m_window(window)
{}

// The returned widget has no parent until the caller puts it in a layout. includeLogin is set to a
// child of it and is valid only as long as that widget lives.
QWidget *DesktopFileDialogService::exportAccessory(QCheckBox *&includeLogin)
{
    auto *accessory = new QWidget;
    auto *column = new QVBoxLayout(accessory);
    column->setContentsMargins(16, 8, 16, 8);
    includeLogin = new QCheckBox(includeLoginTitle, accessory);
    auto *warning = new QLabel(includeLoginWarning, accessory);
    warning->setTextFormat(Qt::PlainText);
    // One line: the dialog's grid gives a wrapping label the height of a single line and cuts
    // both lines of it.
    warning->setForegroundRole(QPalette::PlaceholderText);
    warning->setFont(TextStyles::font(TextStyle::footnote));
    column->addWidget(includeLogin, 0, Qt::AlignLeading);
    column->addWidget(warning, 0, Qt::AlignLeading);
    return accessory;
}

QCoro::Task<std::optional<FileDialogService::ExportChoice>>
DesktopFileDialogService::chooseExportFile(QString suggestedName)
{
    const DialogPointer dialog = makeDialog(QStringLiteral("Export Settings"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // A name typed without a suffix gets this one: "backup" comes back as "backup.json".
    dialog->setDefaultSuffix(QStringLiteral("json"));
    dialog->selectFile(suggestedName);
    QCheckBox *includeLogin = nullptr;
    QWidget *accessory = exportAccessory(includeLogin);
    // Qt's own dialog lays its parts out in a grid; the accessory spans its last row.
    if (auto *grid = qobject_cast<QGridLayout *>(dialog->layout()))
        grid->addWidget(accessory, grid->rowCount(), 0, 1, grid->columnCount());
    else
        dialog->layout()->addWidget(accessory);
    place(*dialog);
    dialog->open();
    QDialog *shown = dialog.get();
    const int result = co_await qCoro(shown, &QDialog::finished);
    const std::optional<QString> path = chosenPath(*dialog, result);
    if (!path)
        co_return std::nullopt;
    // The box is read here while the dialog, which owns it by now, is still alive.
    co_return ExportChoice{*path, includeLogin->isChecked()};
}

QCoro::Task<std::optional<QString>> DesktopFileDialogService::chooseImportFile()
{
    const DialogPointer dialog = makeDialog(QStringLiteral("Import Settings"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    place(*dialog);
    dialog->open();
    QDialog *shown = dialog.get();
    const int result = co_await qCoro(shown, &QDialog::finished);
    co_return chosenPath(*dialog, result);
}

void DesktopFileDialogService::place(QFileDialog &dialog) const
{
    // Owned by the waiting task, not by the window, so closing the window can never destroy a
    // dialog that is still awaited; the window's going away cancels it instead.
    dialog.setWindowModality(Qt::ApplicationModal);
    if (!m_window)
        return;
    // Rejecting ends the wait with a result other than Accepted, so the chooser returns no path.
    QObject::connect(m_window.data(), &QObject::destroyed, &dialog, &QDialog::reject);
    const QRect area = m_window->window()->geometry();
    // The size must be settled before centring. For a 1000x800 window at (0, 0) and a 600x400
    // dialog, the centres are (499, 399) and (299, 199), so the dialog moves to (200, 200).
    dialog.adjustSize();
    dialog.move(area.center() - dialog.rect().center());
}
