/*
 * Connects the General page to the config store: it passes edits on, relays the store's signals
 * and tracks whether the page differs from its snapshot. appeared() takes the snapshot and starts
 * the watchers, after which each change of a page setting leads to updateDirty(). Changes of the
 * home club and of the other clubs have follow-up work, done by writing back to the store or by
 * starting a removal in the view model. settingsReplaced() takes a new snapshot after a bulk
 * change.
 */
#include "ViewModels/General/GeneralSettingsPageModel.h"

#include "Models/Club.h"
#include "Platform/LoginItemService.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "ViewModels/General/ClubChoices.h"
#include "ViewModels/General/GeneralSettingsViewModel.h"

#include <QTimer>

GeneralSettingsPageModel::GeneralSettingsPageModel(
    AppStore &appState, BotConfigStore &config, std::shared_ptr<GeneralSettingsViewModel> viewModel,
    const LoginItemService &loginItems, QObject *parent)
    : QObject(parent)
    , m_appState(appState)
    , m_config(config)
    , m_viewModel(std::move(viewModel))
    , m_loginItems(loginItems)
    , m_launchAtLogin(loginItems.isEnabled())
{
    // The store reports keys of other pages through the same signal, so they are filtered out
    // here.
    connect(&m_config, &BotConfigStore::changed, this, [this](const QString &key) {
        if (m_config.isOn(BotConfigStore::Page::general, key))
            Q_EMIT settingChanged(key);
    });
    connect(&m_config, &BotConfigStore::syncOnLaunchChanged, this,
            &GeneralSettingsPageModel::syncOnLaunchChanged);
    connect(&m_config, &BotConfigStore::maxSyncsPerHourChanged, this,
            &GeneralSettingsPageModel::maxSyncsPerHourChanged);
    connect(&m_config, &BotConfigStore::backgroundSyncEnabledChanged, this,
            &GeneralSettingsPageModel::backgroundSyncEnabledChanged);
    connect(&m_config, &BotConfigStore::backgroundSyncIntervalChanged, this,
            &GeneralSettingsPageModel::backgroundSyncIntervalChanged);
}

void GeneralSettingsPageModel::appeared()
{
    m_snap = m_config.snapshot(BotConfigStore::Page::general);
    // The set that otherClubsChanged() compares with; taken again on each appearance.
    m_otherClubIds = m_config.otherClubIds();
    // The page can appear more than once. Connecting again would run each handler twice, for
    // instance starting the same removal two times.
    if (!m_watching) {
        m_watching = true;
        connect(&m_config, &BotConfigStore::homeClubIdChanged, this,
                &GeneralSettingsPageModel::homeClubChanged);
        connect(&m_config, &BotConfigStore::otherClubIdsChanged, this,
                &GeneralSettingsPageModel::otherClubsChanged);
        connect(&m_appState, &AppStore::settingsHighlightChanged, this, [this] {
            Q_EMIT highlightChanged();
            autoFocusHighlightedField();
        });
        connect(&m_config, &BotConfigStore::changed, this, [this](const QString &key) {
            if (m_config.isOn(BotConfigStore::Page::general, key))
                updateDirty();
        });
        // The field highlights depend on whether the email and password are empty, so typing in
        // either has to refresh them.
        connect(&m_config, &BotConfigStore::velocourEmailChanged, this,
                &GeneralSettingsPageModel::highlightChanged);
        connect(&m_config, &BotConfigStore::velocourPasswordChanged, this,
                &GeneralSettingsPageModel::highlightChanged);
    }
    // Run on each appearance, because the new snapshot can turn a dirty page clean without any
    // setting changing.
    updateDirty();
    autoFocusHighlightedField();
}

bool GeneralSettingsPageModel::isDirty() const
{
    // Before the first snapshot there is nothing to compare with, and the page counts as
    // unchanged.
    return m_snap && m_config.differsFrom(*m_snap);
}

void GeneralSettingsPageModel::cancel()
{
    // The snapshot is kept, so later edits can be cancelled back to the same state.
    if (m_snap)
        m_config.restore(*m_snap);
}

QVariant GeneralSettingsPageModel::value(const QString &key) const
{
    return m_config.isOn(BotConfigStore::Page::general, key) ? m_config.value(key) : QVariant();
}

void GeneralSettingsPageModel::setValue(const QString &key, const QVariant &value)
{
    // The page check comes first, so a key of another page never reaches the store's setter. A
    // refused write leaves a warning in the program's output and nothing else.
    if (!m_config.isOn(BotConfigStore::Page::general, key) || !m_config.setValue(key, value))
        qWarning("The General page has no setting %s of type %s", qUtf8Printable(key),
                 value.typeName());
}

void GeneralSettingsPageModel::settingsReplaced()
{
    const bool enabled = m_loginItems.isEnabled();
    if (enabled != m_launchAtLogin) {
        m_launchAtLogin = enabled;
        Q_EMIT launchAtLoginChanged();
    }
    m_snap = m_config.snapshot(BotConfigStore::Page::general);
    // The new snapshot equals the store, so a page that was dirty now reports itself clean.
    updateDirty();
}

void GeneralSettingsPageModel::setLaunchAtLogin(bool enabled)
{
    if (enabled == m_launchAtLogin)
        return;
    const std::optional<QString> failure =
        enabled ? m_loginItems.registerItem() : m_loginItems.unregisterItem();
    // Success stores an empty value here, which clears the message of an earlier failure.
    m_launchAtLoginError = failure;
    if (!failure)
        m_launchAtLogin = enabled;
    // Sent after a failure too: the switch in the view has already moved, and the signal makes it
    // read the unchanged value and go back.
    Q_EMIT launchAtLoginChanged();
}

bool GeneralSettingsPageModel::syncOnLaunch() const
{
    return m_config.syncOnLaunch();
}

void GeneralSettingsPageModel::setSyncOnLaunch(bool on)
{
    m_config.setSyncOnLaunch(on);
}

int GeneralSettingsPageModel::maxSyncsPerHour() const
{
    return m_config.maxSyncsPerHour();
}

void GeneralSettingsPageModel::setMaxSyncsPerHour(int count)
{
    m_config.setMaxSyncsPerHour(count);
}

bool GeneralSettingsPageModel::backgroundSyncEnabled() const
{
    return m_config.backgroundSyncEnabled();
}

void GeneralSettingsPageModel::setBackgroundSyncEnabled(bool on)
{
    m_config.setBackgroundSyncEnabled(on);
}

int GeneralSettingsPageModel::backgroundSyncInterval() const
{
    return m_config.backgroundSyncInterval();
}

void GeneralSettingsPageModel::setBackgroundSyncInterval(int minutes)
{
    m_config.setBackgroundSyncInterval(minutes);
}

bool GeneralSettingsPageModel::showsLoginBanner() const
{
    return m_appState.settingsHighlight() == AppStore::SettingsHighlight::velocourCredentials;
}

bool GeneralSettingsPageModel::showsHomeClubBanner() const
{
    return m_appState.settingsHighlight() == AppStore::SettingsHighlight::homeClub;
}

bool GeneralSettingsPageModel::highlightsEmail() const
{
    return showsLoginBanner() && m_config.velocourEmail().isEmpty();
}

bool GeneralSettingsPageModel::highlightsPassword() const
{
    return showsLoginBanner() && m_config.velocourPassword().isEmpty();
}

void GeneralSettingsPageModel::autoFocusHighlightedField()
{
    const AppStore::OptionalHighlight highlight = m_appState.settingsHighlight();
    if (!highlight)
        return;
    // The value seen now decides, not the one the store holds when the step runs.
    QTimer::singleShot(focusDelayMs, this, [this, highlight] {
        // A home club highlight also gets this far but asks for no focus.
        if (highlight != AppStore::SettingsHighlight::velocourCredentials)
            return;
        // Which field is chosen depends on the email at the time the timer fires: an empty one
        // gets the focus, otherwise the password field does, even if it is filled.
        Q_EMIT focusRequested(m_config.velocourEmail().isEmpty() ? Field::velocourEmail
                                                                 : Field::velocourPassword);
    });
}

void GeneralSettingsPageModel::homeClubChanged()
{
    // Keeps the location and timezone in step with the home club. With no home club, or an id that
    // Club::known() doesn't find, the location is emptied and the timezone keeps its last value.
    const std::optional<int> homeClubId = m_config.homeClubId();
    if (!homeClubId) {
        m_config.setHomeLocation(QString());
    } else if (const std::optional<Club> club = Club::known(*homeClubId)) {
        m_config.setHomeLocation(club->location);
        m_config.setHomeTimezone(club->timezone);
    } else {
        m_config.setHomeLocation(QString());
    }
    // The home club can't be an other club as well: with home 12, the others {12, 15} become {15}.
    if (homeClubId && m_config.otherClubIds().contains(*homeClubId)) {
        QSet<int> others = m_config.otherClubIds();
        others.remove(*homeClubId);
        m_config.setOtherClubIds(others);
    }
    updateDirty();
}

void GeneralSettingsPageModel::otherClubsChanged()
{
    const QSet<int> current = m_config.otherClubIds();
    const QStringList removed = ClubChoices::removedClubNames(m_otherClubIds, current);
    // Moved forward before the removal starts, so the next change is compared with this set. Going
    // from {12, 15} to {15} and then to {15, 20} reports club 12 once.
    m_otherClubIds = current;
    updateDirty();
    if (!removed.isEmpty())
        m_viewModel->startRemoval(removed);
}

void GeneralSettingsPageModel::updateDirty()
{
    // m_dirty is the state last announced, while isDirty() compares afresh; the signal goes out
    // when the two differ, not on each edit.
    const bool dirty = isDirty();
    if (dirty == m_dirty)
        return;
    m_dirty = dirty;
    Q_EMIT dirtyChanged(dirty);
}
