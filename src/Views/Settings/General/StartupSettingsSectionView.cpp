/*
 * Shows the start-up settings as rows that are tied to the page model in both directions. A change
 * made in a row calls a setter on the model, and the model's change signals make the section read
 * the value again and put it in the row. The section keeps no copy of the settings, so what it
 * shows comes from the model.
 */
#include "Views/Settings/General/StartupSettingsSectionView.h"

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

// These bounds are given to the stepper; the section itself does not clamp what it reads from the
// model or writes to it.
constexpr NumberStepperModel::Range maxSyncsRange{1, 10};

// Puts the section's name in front, so blockId("maxSyncs") gives
// "StartupSettingsSectionView.maxSyncs". The name is read as Latin-1.
QString blockId(const char *name)
{
    return QStringLiteral("StartupSettingsSectionView.") + QLatin1String(name);
}

} // namespace

// The stepper and the background row get their starting values as they are created. The two
// switches do not, which is why the constructor ends with a refresh of each.
StartupSettingsSectionView::StartupSettingsSectionView(AppStore &appState,
                                                       GeneralSettingsPageModel &pageModel,
                                                       UserDefaults &defaults, QWidget *parent)
    : FormSection(QStringLiteral("Startup"), defaults, parent)
    , m_pageModel(pageModel)
    , m_launchAtLogin(
          new WholeRowToggleStyle(QStringLiteral("Launch at Login"), defaults, std::nullopt, this))
    , m_launchAtLoginError(new QLabel(this))
    , m_syncOnLaunch(
          new WholeRowToggleStyle(QStringLiteral("Sync on launch"), defaults, std::nullopt, this))
    , m_maxSyncs(new NumberStepperView(QStringLiteral("Max syncs on launch per hour"), maxSyncsInfo,
                                       pageModel.maxSyncsPerHour(), maxSyncsRange, defaults, this))
    , m_backgroundSync(new BackgroundSyncRowView(
          pageModel.backgroundSyncEnabled(), pageModel.backgroundSyncInterval(), defaults, this))
{
    // An I/O error's text, shown as given.
    m_launchAtLoginError->setTextFormat(Qt::PlainText);
    m_launchAtLoginError->setWordWrap(true);
    QPalette red = m_launchAtLoginError->palette();
    // Only the text colour is replaced, on a copy of the label's palette.
    red.setColor(QPalette::WindowText, Palette::color(Palette::NamedColor::red));
    m_launchAtLoginError->setPalette(red);
    AppFont::apply(*m_launchAtLoginError, TextStyle::caption, std::nullopt,
                   AppFont::Design::standard, defaults);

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
    // One signal serves both the switch and the error under it, since the slot reads the two
    // together.
    connect(&m_pageModel, &GeneralSettingsPageModel::launchAtLoginChanged, this,
            &StartupSettingsSectionView::refreshLaunchAtLogin);
    connect(m_syncOnLaunch, &WholeRowToggleStyle::toggled, this,
            [this](bool on) { m_pageModel.setSyncOnLaunch(on); });
    // The stepper reports 64-bit values while the model takes an int; numbers from 1 to 10 fit
    // without loss.
    connect(m_maxSyncs, &NumberStepperView::valueChanged, this,
            [this](qint64 value) { m_pageModel.setMaxSyncsPerHour(static_cast<int>(value)); });
    connect(m_backgroundSync, &BackgroundSyncRowView::syncEnabledToggled, this,
            [this](bool on) { m_pageModel.setBackgroundSyncEnabled(on); });
    connect(m_backgroundSync, &BackgroundSyncRowView::intervalChosen, this,
            [this](int minutes) { m_pageModel.setBackgroundSyncInterval(minutes); });
    // Connected before the first refreshes, so the rows already follow the model when their
    // starting state is read.
    connectPageModel();
    refreshLaunchAtLogin();
    refreshSyncOnLaunch();
}

// Covers the settings other than launch at login, which the constructor connects itself. The slots
// take no value from the signal but ask the model again, so a row gets what the model holds at
// that moment.
void StartupSettingsSectionView::connectPageModel()
{
    connect(&m_pageModel, &GeneralSettingsPageModel::syncOnLaunchChanged, this,
            &StartupSettingsSectionView::refreshSyncOnLaunch);
    connect(&m_pageModel, &GeneralSettingsPageModel::maxSyncsPerHourChanged, this,
            [this] { m_maxSyncs->setValue(m_pageModel.maxSyncsPerHour()); });
    connect(&m_pageModel, &GeneralSettingsPageModel::backgroundSyncEnabledChanged, this,
            [this] { m_backgroundSync->setSyncEnabled(m_pageModel.backgroundSyncEnabled()); });
    connect(&m_pageModel, &GeneralSettingsPageModel::backgroundSyncIntervalChanged, this,
            [this] { m_backgroundSync->setInterval(m_pageModel.backgroundSyncInterval()); });
}

void StartupSettingsSectionView::refreshLaunchAtLogin()
{
    // The switch is set from the model and not from the click, so if the model still reports off
    // after a click, the switch goes back to off.
    m_launchAtLogin->setOn(m_pageModel.launchAtLogin());
    const std::optional<QString> &error = m_pageModel.launchAtLoginError();
    m_launchAtLoginError->setText(error.value_or(QString()));
    // Hidden without an error, so the row leaves no gap between the two switches.
    m_launchAtLoginError->setVisible(error.has_value());
}

void StartupSettingsSectionView::refreshSyncOnLaunch()
{
    const bool on = m_pageModel.syncOnLaunch();
    m_syncOnLaunch->setOn(on);
    // The hourly limit concerns syncs on launch, so its row goes away while they are off. It is
    // hidden and not reset: the number stays in the model and is there again when the switch is
    // turned on.
    m_maxSyncs->setVisible(on);
}
