/*
 * Sits between the settings window and the app's stores: page, history and find state live in
 * AppStore, the text size in UserDefaults, and this class keeps just two flags of its own. Actions
 * write to the stores, whose change signals come back to the private slots. Those slots save the
 * bot config and reset the find bar on a page change, and pick the current match once the event
 * loop has turned. Font sizes are computed afresh from the stored offset at each call.
 */
#include "ViewModels/Settings/SettingsViewModel.h"

#include "Platform/UserDefaults.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "ViewModels/TextSize.h"

#include <QTimer>

#include <algorithm>

namespace SettingsFonts {

int rootPixelSize(qint64 offset)
{
    // Saturating keeps the sum within int before the cast. Offset 2 gives 15; offset -20 would
    // give -7 and becomes 1.
    return static_cast<int>(std::max<qint64>(1, rootBaseSize + TextSize::saturated(offset)));
}

int dynamicTypeSizeIndex(qint64 offset)
{
    return TextSize::menuSizeIndex(offset);
}

} // namespace SettingsFonts

namespace {

bool isBlank(const QString &text)
{
    // An empty text counts as blank, since all_of holds for no characters. A line break is a
    // control character, not a space separator, so it makes the text non-blank.
    return std::all_of(text.begin(), text.end(), [](QChar character) {
        return character == QLatin1Char('\t') || character.category() == QChar::Separator_Space;
    });
}

} // namespace

SettingsViewModel::SettingsViewModel(AppStore &appState, BotConfigStore &botConfig,
                                     UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_appState(appState)
    , m_botConfig(botConfig)
    , m_defaults(defaults)
{
    connect(&appState, &AppStore::settingsSelectedTabChanged, this,
            &SettingsViewModel::pageChanged);
    connect(&appState, &AppStore::settingsFindQueryChanged, this, &SettingsViewModel::queryChanged);
    connect(&appState, &AppStore::settingsFindTargetsChanged, this,
            &SettingsViewModel::targetsChanged);
    // The signal covers every key of the defaults, so others are filtered out here.
    connect(&defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == TextSize::offsetKey)
            Q_EMIT fontSizeOffsetChanged();
    });
}

void SettingsViewModel::contentFirstShown(const std::function<void()> &install)
{
    if (m_hasShownContent)
        return;
    // Set before the load and the install, so a call made from inside either returns at once.
    m_hasShownContent = true;
    m_botConfig.load();
    if (install)
        install();
}

void SettingsViewModel::select(SettingsTab tab)
{
    m_appState.setSettingsSelectedTab(tab);
}

void SettingsViewModel::goBack()
{
    m_appState.settingsGoBack();
}

void SettingsViewModel::goForward()
{
    m_appState.settingsGoForward();
}

bool SettingsViewModel::canGoBack() const
{
    return !m_appState.settingsBackStack().isEmpty();
}

bool SettingsViewModel::canGoForward() const
{
    return !m_appState.settingsForwardStack().isEmpty();
}

qint64 SettingsViewModel::fontSizeOffset() const
{
    return TextSize::storedOffset(m_defaults);
}

int SettingsViewModel::rootPixelSize() const
{
    return SettingsFonts::rootPixelSize(fontSizeOffset());
}

int SettingsViewModel::dynamicTypeSizeIndex() const
{
    return SettingsFonts::dynamicTypeSizeIndex(fontSizeOffset());
}

QString SettingsViewModel::findPlaceholder() const
{
    return QStringLiteral("Find in ") + m_appState.settingsSelectedTab().rawValue();
}

QStringList SettingsViewModel::findMatches() const
{
    return m_appState.settingsFindMatches();
}

std::optional<QString> SettingsViewModel::findCountText() const
{
    // No text at all for a blank query, which differs from "No matches" for a query that finds
    // nothing.
    if (isBlank(m_appState.settingsFindQuery()))
        return std::nullopt;
    const QStringList matches = findMatches();
    if (matches.isEmpty())
        return QStringLiteral("No matches");
    const auto &current = m_appState.settingsFindCurrentId();
    // The position is -1 both without a current match and when that match has left the list; the
    // text then gives the total alone. The third of five reads "3 of 5", as positions start at 0.
    const qsizetype position = current ? matches.indexOf(*current) : -1;
    if (position >= 0)
        return QStringLiteral("%1 of %2").arg(position + 1).arg(matches.size());
    return QStringLiteral("%1 found").arg(matches.size());
}

void SettingsViewModel::findStep(int step)
{
    // With the bar hidden, the first step only opens it and moves no match.
    if (m_appState.settingsFindVisible()) {
        m_appState.stepFind(step);
        return;
    }
    openFind();
}

void SettingsViewModel::openFind()
{
    m_appState.setSettingsFindVisible(true);
    Q_EMIT findFocusRequested(true);
}

void SettingsViewModel::closeFind()
{
    m_appState.setSettingsFindQuery(QString());
    m_appState.setSettingsFindCurrentId(std::nullopt);
    m_appState.setSettingsFindVisible(false);
    Q_EMIT findFocusRequested(false);
}

void SettingsViewModel::pageChanged()
{
    // The bot config is saved on each page change, before the find state of the page just left is
    // cleared.
    m_botConfig.save(true);
    m_appState.setSettingsFindQuery(QString());
    m_appState.setSettingsFindCurrentId(std::nullopt);
}

void SettingsViewModel::targetsChanged()
{
    // A page that registers its blocks after the query changed (a list rebuilt for it) brings
    // the first match then; once per turn, however many blocks arrive.
    if (m_targetsCheckPending || isBlank(m_appState.settingsFindQuery()))
        return;
    m_targetsCheckPending = true;
    // A zero timer runs after the current event is handled. Further targets arriving before then
    // see the pending flag and return.
    QTimer::singleShot(0, this, [this] {
        m_targetsCheckPending = false;
        const QStringList matches = findMatches();
        const auto &current = m_appState.settingsFindCurrentId();
        // A current match that is still listed stays, so late blocks do not throw the user back to
        // the first one.
        if (current && matches.contains(*current))
            return;
        m_appState.setSettingsFindCurrentId(matches.isEmpty() ? std::nullopt
                                                              : std::optional(matches.first()));
    });
}

void SettingsViewModel::queryChanged()
{
    // A page that orders its own matches answers the new query within this turn.
    QTimer::singleShot(0, this, [this] {
        // Unlike targetsChanged, a new query moves to the first match even if the old one is still
        // listed.
        const QStringList matches = findMatches();
        m_appState.setSettingsFindCurrentId(matches.isEmpty() ? std::nullopt
                                                              : std::optional(matches.first()));
    });
}
