#pragma once

#include "ViewModels/General/GeneralSettingsPageModel.h"

#include <QList>
#include <QWidget>

#include <memory>

class AppStore;
class BotConfigStore;
class ClubSectionView;
class Clock;
class DirtyCancelOverlay;
class FormSection;
class LogStore;
class LoginItemService;
class LoginSectionView;
class QScrollArea;
class QVBoxLayout;
class ReminderSyncService;
class TitleFormatSectionView;
class UserDefaults;

// The General page: start-up, clubs, title format, DUPR, login, updates and data, in one
// scrolling form over the live settings, with the floating Cancel of the edits made since the
// page was shown.
class GeneralSettingsView : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        UserDefaults &defaults;
        const LoginItemService &loginItems;
        ReminderSyncService &reminderSync;
        LogStore &logStore;
        const Clock &clock;

        static Services shared();
    };

    GeneralSettingsView(AppStore &appState, BotConfigStore &botConfig, Services services,
                        QWidget *parent = nullptr);
    ~GeneralSettingsView() override;

    static GeneralSettingsView *make(AppStore &appState, BotConfigStore &botConfig);

    GeneralSettingsPageModel &model() const { return *m_model; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QList<FormSection *> sections() const { return m_sections; }
    ClubSectionView *clubSection() const { return m_club; }
    TitleFormatSectionView *titleFormatSection() const { return m_titleFormat; }
    LoginSectionView *loginSection() const { return m_login; }
    DirtyCancelOverlay *cancelOverlay() const { return m_cancel; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    template<typename Section>
    Section *addSection(Section *section);
    FormSection *placeholderSection(const QString &title);
    void focusField(GeneralSettingsPageModel::Field field);

    Services m_services;
    std::unique_ptr<GeneralSettingsPageModel> m_model;
    bool m_hasAppeared = false;
    QScrollArea *m_scroll;
    QVBoxLayout *m_form;
    QList<FormSection *> m_sections;
    ClubSectionView *m_club = nullptr;
    TitleFormatSectionView *m_titleFormat = nullptr;
    LoginSectionView *m_login = nullptr;
    DirtyCancelOverlay *m_cancel = nullptr;
};
