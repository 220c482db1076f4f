#pragma once

#include "ViewModels/UpdaterStatus.h"

class UpdaterViewModel;

// The panel's and the icon's view of the program's updater.
class UpdaterViewModelStatus final : public UpdaterStatus
{
    Q_OBJECT
public:
    explicit UpdaterViewModelStatus(UpdaterViewModel &updater, QObject *parent = nullptr);

    bool canCheckForUpdates() const override;
    bool updateAvailable() const override;
    void checkInBackgroundIfDue() override;
    void checkForUpdates() override;

private:
    UpdaterViewModel &m_updater;
};
