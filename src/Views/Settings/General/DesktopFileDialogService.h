#pragma once

#include "ViewModels/General/FileDialogService.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QFileDialog;

// The settings backup's save and open dialogs: Qt's own (not the desktop's), so the save dialog
// can carry the login box. Each is modal and shown over the given window.
class DesktopFileDialogService : public FileDialogService
{
public:
    static inline const QString includeLoginTitle = QStringLiteral("Include Velocour login");
    static inline const QString includeLoginWarning =
        QStringLiteral("Logins are saved as plain text in the file. Keep it private.");

    explicit DesktopFileDialogService(QWidget *window);

    QCoro::Task<std::optional<ExportChoice>> chooseExportFile(QString suggestedName) override;
    QCoro::Task<std::optional<QString>> chooseImportFile() override;

    // The accessory of the export dialog: the login box above its warning.
    static QWidget *exportAccessory(QCheckBox *&includeLogin);

private:
    void place(QFileDialog &dialog) const;

    QPointer<QWidget> m_window;
};
