/*
 * Declares a form section with two update toggles, each paired with a caption that serves as both
 * visible explanation and search text. The section owns its copy of the model, while the user
 * defaults are passed in and not kept.
 */
#pragma once

#include "ViewModels/General/UpdatesSettingsModel.h"
#include "Views/Settings/FormSection.h"

class AppStore;
class UserDefaults;
class WholeRowToggleStyle;

// The Updates section: the two update preferences, written and announced the moment they flip.
class UpdatesSettingsSectionView : public FormSection
{
    Q_OBJECT
public:
    static inline const QString autoInstallCaption = QStringLiteral(
        "New versions download in the background and install when nothing is running: no sync or "
        "booking, and Settings closed. The app restarts on its own in a few seconds.");
    static inline const QString betaCaption = QStringLiteral(
        "Get test versions of new features before everyone else. Beta versions may have broken or "
        "unfinished features. Turning this off keeps your current version until the next regular "
        "release is newer.");

    UpdatesSettingsSectionView(AppStore &appState, UpdatesSettingsModel model,
                               UserDefaults &defaults, QWidget *parent = nullptr);

    WholeRowToggleStyle *autoInstall() const { return m_autoInstall; }
    WholeRowToggleStyle *beta() const { return m_beta; }

private:
    // Takes the defaults as a parameter because the class has no member for them.
    WholeRowToggleStyle *captionedToggle(const QString &title, const QString &caption,
                                         UserDefaults &defaults);
    void refresh();

    // Declared before the toggles and therefore initialized first; members are set up in this
    // order whatever the initializer list says.
    UpdatesSettingsModel m_model;
    WholeRowToggleStyle *m_autoInstall;
    WholeRowToggleStyle *m_beta;
};
