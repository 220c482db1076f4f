#pragma once

#include "Views/Settings/FormSection.h"

class AppStore;
class BotConfigStore;
class GeneralSettingsPageModel;
class LoginFieldView;
class QLabel;
class UserDefaults;
class WarningBannerView;

// "Velocour": the club login, kept by the store in the secret store. When the window was opened
// for a missing login it warns and marks each empty field; a login the keyring refused is named
// under the fields.
class LoginSectionView : public FormSection
{
    Q_OBJECT
public:
    static inline const QString infoText = QStringLiteral(
        "Required to fetch your Velocour schedule and book sessions. Your Velocour login always "
        "stays on this computer (in your keyring): it's only used to sign you in, and never "
        "included in bug reports or diagnostic logs.");

    LoginSectionView(AppStore &appState, BotConfigStore &config, GeneralSettingsPageModel &page,
                     UserDefaults &defaults, QWidget *parent = nullptr);

    WarningBannerView *banner() const { return m_banner; }
    LoginFieldView *emailField() const { return m_email; }
    LoginFieldView *passwordField() const { return m_password; }
    QLabel *saveError() const { return m_saveError; }

private:
    void refresh();

    GeneralSettingsPageModel &m_page;
    WarningBannerView *m_banner;
    LoginFieldView *m_email;
    LoginFieldView *m_password;
    QLabel *m_saveError;
    BotConfigStore &m_config;
};
