#include "Views/Settings/General/GeneralSettingsView.h"

#include "Platform/LoginItemService.h"
#include "Platform/SystemClock.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "Stores/LogStore.h"
#include "ViewModels/General/GeneralSettingsViewModel.h"
#include "Views/Settings/Components/DirtyCancelOverlay.h"
#include "Views/Settings/FormSection.h"
#include "Views/Settings/General/ClubSectionView.h"
#include "Views/Settings/General/LoginFieldView.h"
#include "Views/Settings/General/LoginSectionView.h"
#include "Views/Settings/General/TitleFormatSectionView.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

GeneralSettingsView::Services GeneralSettingsView::Services::shared()
{
    return {UserDefaults::standard(), LoginItemService::shared(), ReminderSyncService::shared(),
            LogStore::shared(), SystemClock::shared()};
}

GeneralSettingsView::GeneralSettingsView(AppStore &appState, BotConfigStore &botConfig,
                                         Services services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_model(std::make_unique<GeneralSettingsPageModel>(
          appState, botConfig,
          std::make_shared<GeneralSettingsViewModel>(services.reminderSync, services.logStore,
                                                     services.clock),
          services.loginItems))
    , m_scroll(new QScrollArea(this))
{
    auto *content = new QWidget(m_scroll);
    m_form = new QVBoxLayout(content);
    m_form->setContentsMargins(20, 16, 20, 16);
    m_form->setSpacing(16);
    m_scroll->setWidget(content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    UserDefaults &defaults = m_services.defaults;
    placeholderSection(QStringLiteral("Startup"));
    m_club = addSection(new ClubSectionView(appState, botConfig, *m_model, defaults, content));
    m_titleFormat = addSection(new TitleFormatSectionView(appState, botConfig, defaults, content));
    placeholderSection(QStringLiteral("DUPR"));
    m_login = addSection(new LoginSectionView(appState, botConfig, *m_model, defaults, content));
    placeholderSection(QStringLiteral("Updates"));
    placeholderSection(QStringLiteral("Data"));
    m_form->addStretch(1);

    m_cancel = new DirtyCancelOverlay(*m_scroll, [this] { m_model->cancel(); });
    connect(m_model.get(), &GeneralSettingsPageModel::dirtyChanged, m_cancel,
            &DirtyCancelOverlay::setDirty);
    connect(m_model.get(), &GeneralSettingsPageModel::focusRequested, this,
            &GeneralSettingsView::focusField);
}

GeneralSettingsView::~GeneralSettingsView() = default;

GeneralSettingsView *GeneralSettingsView::make(AppStore &appState, BotConfigStore &botConfig)
{
    return new GeneralSettingsView(appState, botConfig, Services::shared());
}

template<typename Section>
Section *GeneralSettingsView::addSection(Section *section)
{
    m_form->addWidget(section);
    m_sections.append(section);
    return section;
}

FormSection *GeneralSettingsView::placeholderSection(const QString &title)
{
    return addSection(new FormSection(title, m_services.defaults, m_scroll->widget()));
}

// The snapshot belongs to the page being shown as the selected page, not to every show (a
// window restored from minimised, a sheet closing).
void GeneralSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_hasAppeared)
        return;
    m_hasAppeared = true;
    m_model->appeared();
}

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
        break;
    }
    if (!target)
        return;
    target->setFocus(Qt::OtherFocusReason);
    // After the focus change has taken effect: whatever text editor then has the keyboard.
    QTimer::singleShot(0, this, [] {
        if (auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget()))
            editor->selectAll();
    });
}
