#pragma once

#include "Stores/SettingsSnapshot.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class AppStore;
class BotConfigStore;
class GeneralSettingsViewModel;
class LoginItemService;

// The General page's own state: the snapshot behind its Cancel, the launch-at-login toggle, the
// keyboard focus for a missing login, and the watchers of the home club and the other clubs. It
// lives exactly as long as the page, so its watchers and its deferred focus step end with it.
class GeneralSettingsPageModel : public QObject
{
    Q_OBJECT
public:
    enum class Field
    {
        duprDoubles,
        velocourEmail,
        velocourPassword
    };
    Q_ENUM(Field)

    static constexpr int focusDelayMs = 300;

    GeneralSettingsPageModel(AppStore &appState, BotConfigStore &config,
                             std::shared_ptr<GeneralSettingsViewModel> viewModel,
                             const LoginItemService &loginItems, QObject *parent = nullptr);

    // The page became the shown page: snapshot, watchers, focus.
    void appeared();
    bool isDirty() const;
    void cancel();
    // After an import or a restore of defaults: the login item as the system has it, and a new
    // snapshot, so Cancel never undoes the replacement.
    void settingsReplaced();

    bool launchAtLogin() const { return m_launchAtLogin; }
    const std::optional<QString> &launchAtLoginError() const { return m_launchAtLoginError; }
    // A change by the member: registers or unregisters, and on failure shows why and goes back.
    void setLaunchAtLogin(bool enabled);

    // Any setting the page edits, by its key; any other key reads as nothing and is not written.
    QVariant value(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);

    // The Startup section's settings, read and changed here only.
    bool syncOnLaunch() const;
    void setSyncOnLaunch(bool on);
    int maxSyncsPerHour() const;
    void setMaxSyncsPerHour(int count);
    bool backgroundSyncEnabled() const;
    void setBackgroundSyncEnabled(bool on);
    int backgroundSyncInterval() const;
    void setBackgroundSyncInterval(int minutes);

    bool showsLoginBanner() const;
    bool showsHomeClubBanner() const;
    bool highlightsEmail() const;
    bool highlightsPassword() const;

    const std::shared_ptr<GeneralSettingsViewModel> &viewModel() const { return m_viewModel; }

Q_SIGNALS:
    void dirtyChanged(bool dirty);
    // After each real change of a setting the page edits.
    void settingChanged(const QString &key);
    void launchAtLoginChanged();
    void syncOnLaunchChanged();
    void maxSyncsPerHourChanged();
    void backgroundSyncEnabledChanged();
    void backgroundSyncIntervalChanged();
    void highlightChanged();
    // Put the keyboard into the field and select its text.
    void focusRequested(GeneralSettingsPageModel::Field field);

private:
    void autoFocusHighlightedField();
    void homeClubChanged();
    void otherClubsChanged();
    void updateDirty();

    AppStore &m_appState;
    BotConfigStore &m_config;
    std::shared_ptr<GeneralSettingsViewModel> m_viewModel;
    const LoginItemService &m_loginItems;
    std::optional<SettingsSnapshot> m_snap;
    QSet<int> m_otherClubIds;
    bool m_launchAtLogin = false;
    std::optional<QString> m_launchAtLoginError;
    bool m_dirty = false;
    bool m_watching = false;
};
