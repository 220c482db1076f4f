/*
 * Reads and writes two boolean preferences straight through UserDefaults and holds no copy, so a
 * getter gives the stored value at each call. A setter compares with that value, stores a
 * difference and then posts a notification.
 */
#include "ViewModels/General/UpdatesSettingsModel.h"

#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Services/Update/Updater.h"
#include "ViewModels/UpdaterViewModel.h"

namespace {

const QString betaKey = QStringLiteral("betaUpdates");

} // namespace

UpdatesSettingsModel::UpdatesSettingsModel(UserDefaults &defaults,
                                           NotificationCenter &notifications)
    : m_defaults(defaults)
    , m_notifications(notifications)
{}

bool UpdatesSettingsModel::autoInstallUpdates() const
{
    return m_defaults.boolean(Updater::automaticInstallKey).value_or(true);
}

void UpdatesSettingsModel::setAutoInstallUpdates(bool enabled)
{
    // The getter's default counts here: enabling this while nothing is stored neither writes nor
    // posts.
    if (enabled == autoInstallUpdates())
        return;
    m_defaults.setBoolean(Updater::automaticInstallKey, enabled);
    m_notifications.post(UpdaterViewModel::autoInstallChanged);
}

bool UpdatesSettingsModel::betaUpdates() const
{
    return m_defaults.boolean(betaKey).value_or(false);
}

void UpdatesSettingsModel::setBetaUpdates(bool enabled)
{
    if (enabled == betaUpdates())
        return;
    // Stored before posting, so an observer reading the preference finds the new value.
    m_defaults.setBoolean(betaKey, enabled);
    m_notifications.post(UpdaterViewModel::betaUpdatesChanged);
}
