/*
 * Declares the settings page together with the bundle of services it is built from. The page owns
 * its page model, while the sections are kept as plain pointers twice over: as typed members
 * behind the getters, and in one list under their common base class. Control enters through show
 * events and through the model's requests to focus a field.
 */
#pragma once

#include "ViewModels/General/GeneralSettingsPageModel.h"

#include <QList>
#include <QWidget>

#include <memory>

class AppStore;
class BotConfigStore;
class ClubSectionView;
class Clock;
class ConfirmationPreferenceStore;
class DUPRSettingsSectionView;
class DUPRSettingsViewModel;
class DebugLogService;
class DirtyCancelOverlay;
class FileDialogService;
class FileRevealService;
class FormSection;
class GeneralDataSectionView;
class GeneralDataViewModel;
class KorvelDUPRService;
class LogStore;
class LoginItemService;
class LoginSectionView;
class NotificationCenter;
class OwnedTasks;
class QScrollArea;
class QVBoxLayout;
class ReminderSyncService;
class StartupSettingsSectionView;
class TitleFormatSectionView;
class UpdatesSettingsSectionView;
class UserDefaults;

// The General page: start-up, clubs, title format, DUPR, login, updates and data, in one
// scrolling form over the live settings, with the floating Cancel of the edits made since the
// page was shown.
class GeneralSettingsView : public QWidget
{
    Q_OBJECT
public:
    // The reference members mean the struct can be copied but not assigned, and whatever they
    // refer to must outlive the page. homePath is held by value, and fileDialogs is the one
    // service that may be left out.
    struct Services
    {
        UserDefaults &defaults;
        const LoginItemService &loginItems;
        ReminderSyncService &reminderSync;
        LogStore &logStore;
        const Clock &clock;
        KorvelDUPRService &korvel;
        NotificationCenter &notifications;
        ConfirmationPreferenceStore &confirmations;
        DebugLogService &debugLog;
        FileRevealService &fileReveal;
        OwnedTasks &tasks;
        QString homePath;
        // The backup's dialogs; none gives Qt's own over this page's window.
        FileDialogService *fileDialogs = nullptr;
    };

    GeneralSettingsView(AppStore &appState, BotConfigStore &botConfig, Services services,
                        QWidget *parent = nullptr);
    ~GeneralSettingsView() override;

    // The reference is good only as long as the page, which is the model's sole owner.
    GeneralSettingsPageModel &model() const { return *m_model; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // In the order the sections were added, which is their order from top to bottom.
    QList<FormSection *> sections() const { return m_sections; }
    StartupSettingsSectionView *startupSection() const { return m_startup; }
    ClubSectionView *clubSection() const { return m_club; }
    TitleFormatSectionView *titleFormatSection() const { return m_titleFormat; }
    DUPRSettingsSectionView *duprSection() const { return m_dupr; }
    LoginSectionView *loginSection() const { return m_login; }
    UpdatesSettingsSectionView *updatesSection() const { return m_updates; }
    GeneralDataSectionView *dataSection() const { return m_data; }
    DirtyCancelOverlay *cancelOverlay() const { return m_cancel; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Defined in the source file, so it can only be used from there.
    template<typename Section>
    Section *addSection(Section *section);
    std::shared_ptr<GeneralDataViewModel> makeDataModel();
    void focusField(GeneralSettingsPageModel::Field field);
    void revealSection(QWidget &section);

    BotConfigStore &m_botConfig;
    Services m_services;
    std::unique_ptr<GeneralSettingsPageModel> m_model;
    // Turns true at the first show event and is not reset, so the model's appeared() is called
    // once for each page object.
    bool m_hasAppeared = false;
    QScrollArea *m_scroll = nullptr;
    // Has no default value: the constructor must set it before the first addSection, which adds to
    // it.
    QVBoxLayout *m_form;
    QList<FormSection *> m_sections;
    StartupSettingsSectionView *m_startup = nullptr;
    ClubSectionView *m_club = nullptr;
    TitleFormatSectionView *m_titleFormat = nullptr;
    DUPRSettingsSectionView *m_dupr = nullptr;
    LoginSectionView *m_login = nullptr;
    UpdatesSettingsSectionView *m_updates = nullptr;
    GeneralDataSectionView *m_data = nullptr;
    DirtyCancelOverlay *m_cancel = nullptr;
};
