/*
 * Adapts the updater view model to the UpdaterStatus interface: calls are forwarded and change
 * signals re-emitted as the interface's own. Nothing is cached, so a getter called from a change
 * handler reads the view model directly.
 */
#include "ViewModels/UpdaterViewModelStatus.h"

#include "ViewModels/UpdaterViewModel.h"

UpdaterViewModelStatus::UpdaterViewModelStatus(UpdaterViewModel &updater, QObject *parent)
    : UpdaterStatus(parent)
    , m_updater(updater)
{
    connect(&updater, &UpdaterViewModel::canCheckForUpdatesChanged, this,
            &UpdaterStatus::canCheckForUpdatesChanged);
    connect(&updater, &UpdaterViewModel::updateAvailableChanged, this,
            &UpdaterStatus::updateAvailableChanged);
}

bool UpdaterViewModelStatus::canCheckForUpdates() const
{
    return m_updater.canCheckForUpdates();
}

bool UpdaterViewModelStatus::updateAvailable() const
{
    return m_updater.updateAvailable();
}

void UpdaterViewModelStatus::checkInBackgroundIfDue()
{
    m_updater.checkInBackgroundIfDue();
}

void UpdaterViewModelStatus::checkForUpdates()
{
    // Goes through the view model to the updater it exposes, unlike the calls above.
    m_updater.updater().checkForUpdates();
}
