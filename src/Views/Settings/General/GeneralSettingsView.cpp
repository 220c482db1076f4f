/*
 * Builds a scrolling page of settings sections around one page model, which the page owns and
 * lends to the sections that edit through it. The model signals back two things: whether there are
 * edits to cancel, which drives the floating Cancel, and which field should get the keyboard,
 * which focusField turns into focus and a scroll. The first show event tells the model that the
 * page has appeared. The data section works on a separate shared model instead, which reports to
 * the page model once settings have been replaced.
 */
#include "Views/Settings/General/GeneralSettingsView.h"

#include "Platform/DebugLogService.h"
#include "Platform/DesktopFileReveal.h"
#include "Platform/LoginItemService.h"
#include "Platform/NotificationCenter.h"
#include "Platform/SystemClock.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "Services/Network/KorvelDUPRService.h"
#include "Stores/ConfirmationPreferenceStore.h"
#include "Stores/LogStore.h"
#include "ViewModels/General/DUPRSettingsViewModel.h"
#include "ViewModels/General/GeneralDataViewModel.h"
#include "ViewModels/General/GeneralSettingsViewModel.h"
#include "ViewModels/General/UpdatesSettingsModel.h"
#include "Views/Motion.h"
#include "Views/Settings/Booking/PageForm.h"
#include "Views/Settings/Components/ConfirmationSheetView.h"
#include "Views/Settings/Components/DirtyCancelOverlay.h"
#include "Views/Settings/FormSection.h"
#include "Views/Settings/General/ClubSectionView.h"
#include "Views/Settings/General/DUPRIdHelpView.h"
#include "Views/Settings/General/DUPRSettingsSectionView.h"
#include "Views/Settings/General/DesktopFileDialogService.h"
#include "Views/Settings/General/GeneralDataSectionView.h"
#include "Views/Settings/General/LoginFieldView.h"
#include "Views/Settings/General/LoginSectionView.h"
#include "Views/Settings/General/StartupSettingsSectionView.h"
#include "Views/Settings/General/TitleFormatSectionView.h"
#include "Views/Settings/General/UpdatesSettingsSectionView.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

// The page model is made in the initialiser list, ahead of the sections, because they take a
// reference to it. Copying the services copies references and not the services themselves, so
// those must outlive the page.
GeneralSettingsView::GeneralSettingsView(AppStore &appState, BotConfigStore &botConfig,
                                         Services services, QWidget *parent)
    : QWidget(parent)
    , m_botConfig(botConfig)
    , m_services(services)
    , m_model(std::make_unique<GeneralSettingsPageModel>(
          appState, botConfig,
          std::make_shared<GeneralSettingsViewModel>(services.reminderSync, services.logStore,
                                                     services.clock, services.tasks),
          services.loginItems))
{
    // This call also fills in m_scroll, which the overlay further down dereferences, so it has to
    // come first. The parent widget of the returned layout is the scrolled content, and the
    // sections are created as its children.
    m_form = PageForm::scrollingColumn(*this, m_scroll);
    m_form->setContentsMargins(20, 16, 20, 16);
    m_form->setSpacing(16);
    QWidget *content = m_form->parentWidget();

    UserDefaults &defaults = m_services.defaults;
    m_startup = addSection(new StartupSettingsSectionView(appState, *m_model, defaults, content));
    m_club = addSection(new ClubSectionView(appState, botConfig, *m_model, defaults, content));
    m_titleFormat =
        addSection(new TitleFormatSectionView(appState, botConfig, *m_model, defaults, content));
    m_dupr = addSection(
        new DUPRSettingsSectionView(appState, botConfig, *m_model,
                                    std::make_shared<DUPRSettingsViewModel>(
                                        m_services.korvel, m_services.clock, m_services.tasks),
                                    defaults, content));
    m_login = addSection(new LoginSectionView(appState, botConfig, *m_model, defaults, content));
    m_updates = addSection(new UpdatesSettingsSectionView(
        appState, UpdatesSettingsModel(defaults, m_services.notifications), defaults, content));
    m_data = addSection(new GeneralDataSectionView(appState, makeDataModel(),
                                                   m_services.confirmations, defaults, content));
    // Takes up the spare height when the page is taller than its sections, so they stay together
    // at the top instead of spreading out.
    m_form->addStretch(1);

    m_cancel = new DirtyCancelOverlay(*m_scroll, [this] { m_model->cancel(); });
    connect(m_model.get(), &GeneralSettingsPageModel::dirtyChanged, m_cancel,
            &DirtyCancelOverlay::setDirty);
    connect(m_model.get(), &GeneralSettingsPageModel::focusRequested, this,
            &GeneralSettingsView::focusField);
}

// The members go before the QWidget base deletes the child widgets, so the page model is already
// destroyed when the sections' destructors run. Those destructors must not use their reference to
// it.
GeneralSettingsView::~GeneralSettingsView() = default;

// Gives back the pointer with its concrete type, so one call can place the section in the column,
// list it under the common base and set the typed member.
template<typename Section>
Section *GeneralSettingsView::addSection(Section *section)
{
    m_form->addWidget(section);
    m_sections.append(section);
    return section;
}

std::shared_ptr<GeneralDataViewModel> GeneralSettingsView::makeDataModel()
{
    // An export or import holds the data model until its dialog closes, maybe after this page
    // has gone; the dialogs it awaits live as long as it does.
    std::shared_ptr<FileDialogService> ownDialogs;
    if (!m_services.fileDialogs)
        ownDialogs = std::make_shared<DesktopFileDialogService>(this);
    // The dialogs are handed on by reference, which keeps nothing alive. A service given by the
    // caller has to be kept by the caller; the page's own one is kept by the callback below.
    FileDialogService &dialogs = ownDialogs ? *ownDialogs : *m_services.fileDialogs;
    auto model = std::make_shared<GeneralDataViewModel>(GeneralDataViewModel::Services{
        m_botConfig, m_services.defaults, m_services.confirmations, m_services.debugLog,
        m_services.logStore, m_services.notifications, dialogs, m_services.fileReveal,
        m_services.clock, m_services.tasks, m_services.homePath});
    // The captured ownDialogs looks unused but holds the page's own dialogs after the local
    // pointer ends with this method. The page model is held weakly: if an import finishes once the
    // page is gone, the pointer is null and the call is skipped.
    model->setOnSettingsReplaced(
        [page = QPointer<GeneralSettingsPageModel>(m_model.get()), ownDialogs] {
            if (page)
                page->settingsReplaced();
        });
    return model;
}

// The snapshot belongs to the page being shown as the selected page, not to every show (a
// window restored from minimised, a sheet closing).
void GeneralSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_hasAppeared)
        return;
    // Set before the call, so a further show event arriving while appeared() runs can't start it a
    // second time.
    m_hasAppeared = true;
    m_model->appeared();
}

// Finds the edit for the field, focuses it and scrolls its section into view. A new Field value
// needs its own case, since target starts out null, and a look at the choice of section below,
// which sends all but duprDoubles to the login section.
void GeneralSettingsView::focusField(GeneralSettingsPageModel::Field field)
{
    QLineEdit *target = nullptr;
    switch (field) {
    case GeneralSettingsPageModel::Field::velocourEmail:
        target = m_login->emailField();
        break;
    case GeneralSettingsPageModel::Field::velocourPassword:
        target = m_login->passwordField();
        break;
    case GeneralSettingsPageModel::Field::duprDoubles:
        target = m_dupr->doublesField();
        break;
    }
    target->setFocus(Qt::OtherFocusReason);
    // The casts give both branches one type, which the conditional operator needs. For example,
    // velocourEmail scrolls to the login section and duprDoubles to the DUPR section.
    revealSection(field == GeneralSettingsPageModel::Field::duprDoubles
                      ? static_cast<QWidget &>(*m_dupr)
                      : static_cast<QWidget &>(*m_login));
    // After the focus change has taken effect: whatever text editor then has the keyboard.
    QTimer::singleShot(0, this, [] {
        // The cast gives null when nothing has the focus or something other than a line edit has
        // it, and then no text is selected. The timer is bound to the page, so it does not fire
        // once the page is destroyed.
        if (auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget()))
            editor->selectAll();
    });
}

// The page asks for a field as soon as it shows, while its sections may still be taking their
// sizes: the section's place is read once the page's layout has been brought up to date.
void GeneralSettingsView::revealSection(QWidget &section)
{
    if (QLayout *layout = m_scroll->widget()->layout())
        layout->activate();
    Motion::scrollToTop(*m_scroll, section);
}
