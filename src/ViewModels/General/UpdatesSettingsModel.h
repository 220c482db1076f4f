#pragma once

class NotificationCenter;
class UserDefaults;

// The two update preferences: written at once, each real change announced to the updater.
class UpdatesSettingsModel
{
public:
    UpdatesSettingsModel(UserDefaults &defaults, NotificationCenter &notifications);

    bool autoInstallUpdates() const;
    void setAutoInstallUpdates(bool enabled);
    bool betaUpdates() const;
    void setBetaUpdates(bool enabled);

private:
    UserDefaults &m_defaults;
    NotificationCenter &m_notifications;
};
