#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

// The save and open dialogs of the settings backup, behind an interface so tests give paths.
class FileDialogService
{
public:
    struct ExportChoice
    {
        QString path;
        // The "Include Velocour login" box as it was when the member confirmed.
        bool includeLogin = false;
    };

    virtual ~FileDialogService() = default;
    // None when the member cancelled.
    virtual QCoro::Task<std::optional<ExportChoice>> chooseExportFile(QString suggestedName) = 0;
    virtual QCoro::Task<std::optional<QString>> chooseImportFile() = 0;
};
