#pragma once

#include "ViewModels/UpdaterStatus.h"

// An updater that can neither check nor install: the update row stays disabled and no dot shows.
class CheckOnlyUpdaterStatus final : public UpdaterStatus
{
    Q_OBJECT
public:
    using UpdaterStatus::UpdaterStatus;

    bool canCheckForUpdates() const override { return false; }
    bool updateAvailable() const override { return false; }
    void checkInBackgroundIfDue() override {}
    void checkForUpdates() override {}
};
