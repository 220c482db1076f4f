/*
 * Declares a form section that reads its values from the store and sends the member's changes to
 * the page model. Both are held by reference, so they must outlive the section. The build methods
 * run once from the constructor, after which refresh and refreshBanner keep the controls up to
 * date.
 */
#pragma once

#include "Views/Settings/FormSection.h"

class AppStore;
class BotConfigStore;
class Findable;
class GeneralSettingsPageModel;
class MultiClubPickerView;
class QComboBox;
class QLabel;
class UserDefaults;
class WarningBannerView;
class WholeRowToggleStyle;

// "Club": the home club, the other clubs to track and whether each club gets its own folder.
// The page model reacts to the changes (home location, the other clubs' reminders).
class ClubSectionView : public FormSection
{
    Q_OBJECT
public:
    // The info texts are shared between the page and the find targets, so a search matches the
    // wording the member sees.
    static inline const QString homeClubInfo =
        QStringLiteral("Auto-detected from Velocour on your next sync or booking if left unset.");
    static inline const QString otherClubsInfo =
        QStringLiteral("Tracked for Reminders + Calendar. These clubs are not auto-booked.");
    static QString folderInfo();

    ClubSectionView(AppStore &appState, BotConfigStore &config, GeneralSettingsPageModel &page,
                    UserDefaults &defaults, QWidget *parent = nullptr);

    WarningBannerView *banner() const { return m_banner; }
    QComboBox *homeClubMenu() const { return m_homeClub; }
    MultiClubPickerView *otherClubsPicker() const { return m_picker; }
    QLabel *otherClubsCaption() const { return m_caption; }
    WholeRowToggleStyle *folderToggle() const { return m_folder; }

private:
    void buildHomeClub(AppStore &appState, UserDefaults &defaults);
    void buildOtherClubs(AppStore &appState, UserDefaults &defaults);
    void buildFolder(AppStore &appState, UserDefaults &defaults);
    // Needs the controls and find targets below, so it may run only after the build methods.
    void refresh();
    void refreshBanner();

    BotConfigStore &m_config;
    GeneralSettingsPageModel &m_page;
    WarningBannerView *m_banner;
    // These pointers are null until the build methods fill them in the constructor.
    QComboBox *m_homeClub = nullptr;
    Findable *m_homeClubFind = nullptr;
    MultiClubPickerView *m_picker = nullptr;
    QLabel *m_caption = nullptr;
    // Kept, like m_homeClubFind, because its texts change with the settings.
    Findable *m_otherClubsFind = nullptr;
    WholeRowToggleStyle *m_folder = nullptr;
};
