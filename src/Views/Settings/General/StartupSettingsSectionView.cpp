#include "Views/Settings/General/StartupSettingsSectionView.h"

#include "Stores/BotConfigStore.h"
#include "ViewModels/General/GeneralSettingsPageModel.h"
#include "Views/AppFont.h"
#include "Views/Palette.h"
#include "Views/Settings/Components/NumberStepperView.h"
#include "Views/Settings/Components/WholeRowToggleStyle.h"
#include "Views/Settings/Findable.h"
#include "Views/Settings/General/BackgroundSyncRowView.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr NumberStepperModel::Range maxSyncsRange{1, 10};

QString blockId(const char *name)
{
    return QStringLiteral("StartupSettingsSectionView.") + QLatin1String(name);
}

} // namespace

StartupSettingsSectionView::StartupSettingsSectionView(AppStore &appState, BotConfigStore &config,
                                                       GeneralSettingsPageModel &pageModel,
                                                       UserDefaults &defaults, QWidget *parent)
    : FormSection(QStringLiteral("Startup"), defaults, parent)
    , m_config(config)
    , m_pageModel(pageModel)
    , m_launchAtLogin(
          new WholeRowToggleStyle(QStringLiteral("Launch at Login"), defaults, std::nullopt, this))
    , m_launchAtLoginError(new QLabel(this))
    , m_syncOnLaunch(
          new WholeRowToggleStyle(QStringLiteral("Sync on launch"), defaults, std::nullopt, this))
    , m_maxSyncs(new NumberStepperView(QStringLiteral("Max syncs on launch per hour"), maxSyncsInfo,
                                       config.maxSyncsPerHour(), maxSyncsRange, defaults, this))
    , m_backgroundSync(new BackgroundSyncRowView(config.backgroundSyncEnabled(),
                                                 config.backgroundSyncInterval(), defaults, this))
{
    // An I/O error's text, shown as given.
    m_launchAtLoginError->setTextFormat(Qt::PlainText);
    m_launchAtLoginError->setWordWrap(true);
    QPalette red = m_launchAtLoginError->palette();
    red.setColor(QPalette::WindowText, Palette::color(Palette::NamedColor::red));
    m_launchAtLoginError->setPalette(red);
    AppFont::apply(*m_launchAtLoginError, TextStyle::caption, std::nullopt,
                   AppFont::Design::standard, &defaults);

    body()->addWidget(m_launchAtLogin);
    body()->addWidget(m_launchAtLoginError);
    body()->addWidget(m_syncOnLaunch);
    body()->addWidget(m_maxSyncs);
    body()->addWidget(m_backgroundSync);
    Findable::attach(*m_launchAtLogin, appState, blockId("launchAtLogin"),
                     {QStringLiteral("Startup"), QStringLiteral("Launch at Login")});
    Findable::attach(*m_syncOnLaunch, appState, blockId("syncOnLaunch"),
                     {QStringLiteral("Sync on launch")});
    Findable::attach(*m_maxSyncs, appState, blockId("maxSyncs"),
                     {QStringLiteral("Max syncs on launch per hour"), maxSyncsInfo});
    Findable::attach(*m_backgroundSync, appState, blockId("backgroundSync"),
                     {QStringLiteral("Sync in the background"), BackgroundSyncRowView::info});

    connect(m_launchAtLogin, &WholeRowToggleStyle::toggled, this,
            [this](bool on) { m_pageModel.setLaunchAtLogin(on); });
    connect(&m_pageModel, &GeneralSettingsPageModel::launchAtLoginChanged, this,
            &StartupSettingsSectionView::refreshLaunchAtLogin);
    connect(m_syncOnLaunch, &WholeRowToggleStyle::toggled, this,
            [this](bool on) { m_config.setSyncOnLaunch(on); });
    connect(m_maxSyncs, &NumberStepperView::valueChanged, this,
            [this](qint64 value) { m_config.setMaxSyncsPerHour(static_cast<int>(value)); });
    connect(m_backgroundSync, &BackgroundSyncRowView::syncEnabledToggled, this,
            [this](bool on) { m_config.setBackgroundSyncEnabled(on); });
    connect(m_backgroundSync, &BackgroundSyncRowView::intervalChosen, this,
            [this](int minutes) { m_config.setBackgroundSyncInterval(minutes); });
    connectConfig();
    refreshLaunchAtLogin();
    refreshSyncOnLaunch();
}

void StartupSettingsSectionView::connectConfig()
{
    connect(&m_config, &BotConfigStore::syncOnLaunchChanged, this,
            &StartupSettingsSectionView::refreshSyncOnLaunch);
    connect(&m_config, &BotConfigStore::maxSyncsPerHourChanged, this,
            [this] { m_maxSyncs->setValue(m_config.maxSyncsPerHour()); });
    connect(&m_config, &BotConfigStore::backgroundSyncEnabledChanged, this,
            [this] { m_backgroundSync->setSyncEnabled(m_config.backgroundSyncEnabled()); });
    connect(&m_config, &BotConfigStore::backgroundSyncIntervalChanged, this,
            [this] { m_backgroundSync->setInterval(m_config.backgroundSyncInterval()); });
}

void StartupSettingsSectionView::refreshLaunchAtLogin()
{
    m_launchAtLogin->setOn(m_pageModel.launchAtLogin());
    const std::optional<QString> &error = m_pageModel.launchAtLoginError();
    m_launchAtLoginError->setText(error.value_or(QString()));
    m_launchAtLoginError->setVisible(error.has_value());
}

void StartupSettingsSectionView::refreshSyncOnLaunch()
{
    const bool on = m_config.syncOnLaunch();
    m_syncOnLaunch->setOn(on);
    m_maxSyncs->setVisible(on);
}
