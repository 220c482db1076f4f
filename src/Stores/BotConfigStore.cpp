/*
 * Holds the bot's settings, reads and saves them as a JSON file, and keeps the Velocour login in
 * the keyring. Most work runs over m_settings, a list of rows that each read, write, copy and
 * restore one setting, so loading, saving, snapshots and resets share one path. Construction reads
 * the file first and the login second, then marks the store as loaded. The priority methods
 * rebuild lists of shared rows with the enabled ones first. Log entries are handed over through
 * the event loop instead of being added on the spot.
 */
#include "Stores/BotConfigStore.h"

#include "Models/Club.h"
#include "Models/DUPRId.h"
#include "Platform/Clock.h"
#include "Platform/KeychainService.h"
#include "Platform/SecretStore.h"
#include "Platform/Sleeper.h"
#include "Platform/UserDefaults.h"
#include "SessionClassifier/SessionFamily.h"
#include "SessionClassifier/SessionType.h"
#include "Stores/ConfigFile.h"
#include "Stores/LogStore.h"
#include "Stores/SettingsChangeEntries.h"

#include <QCoroTask>
#include <QTimer>

#include <algorithm>

namespace {

constexpr std::chrono::milliseconds statusClearDelay{3000};

QString trimmedBlanks(const QString &value)
{
    // Only spaces and tabs count as blank, so unlike QString::trimmed a line break at either end
    // is kept.
    const auto isBlank = [](QChar character) {
        return character == QLatin1Char(' ') || character == QLatin1Char('\t');
    };
    qsizetype start = 0;
    qsizetype end = value.size();
    while (start < end && isBlank(value.at(start)))
        ++start;
    while (end > start && isBlank(value.at(end - 1)))
        --end;
    return value.mid(start, end - start);
}

// Puts the enabled rows before the disabled ones and keeps the order within each group: A off, B
// on, C off, D on becomes B, D, A, C. The result holds the same row objects, not copies.
BotConfigStore::PriorityList regrouped(const BotConfigStore::PriorityList &items)
{
    BotConfigStore::PriorityList result;
    std::copy_if(items.begin(), items.end(), std::back_inserter(result),
                 [](const auto &item) { return item->enabled(); });
    std::copy_if(items.begin(), items.end(), std::back_inserter(result),
                 [](const auto &item) { return !item->enabled(); });
    return result;
}

} // namespace

const QList<int> BotConfigStore::backgroundSyncIntervalChoices = {15,  30,  60,  120,
                                                                  240, 480, 720, 1440};

BotConfigStore::BotConfigStore(QString configPath, UserDefaults &defaults,
                               KeychainService &keychain, LogStore &logStore, Clock &clock,
                               Sleeper &sleeper, QObject *parent)
    : QObject(parent)
    , m_configPath(std::move(configPath))
    , m_defaults(defaults)
    , m_keychain(keychain)
    , m_logStore(logStore)
    , m_clock(clock)
    , m_sleeper(sleeper)
{
    // The loaded flag is set only after both the file and the login are in place.
    readFile();
    loadCredentials();
    set(m_isLoaded, true);
}

void BotConfigStore::forgetRatingsLookUp()
{
    // The flag is up while applyLookedUpRatings sets the ratings, so a call made during that time
    // does not wipe the time of the look-up.
    if (!m_isApplyingLookedUpRatings)
        setDuprRatingsLookedUpAt(std::nullopt);
}

void BotConfigStore::forgetPlayerName()
{
    setDuprPlayerName(QString());
}

std::optional<QString> BotConfigStore::syncedDUPRIdOf(const Fields &fields)
{
    // An id is given only when the ratings come from a DUPR id and the user chose to have it
    // remembered; input that does not parse as an id also gives nothing.
    if (fields.duprSource != DUPRSource::duprId || !fields.rememberDUPRId)
        return std::nullopt;
    return DUPRId::parse(fields.duprPlayerInput);
}

BotConfigStore::Fields BotConfigStore::fields() const
{
    Fields taken;
    for (const SettingRow *setting : std::as_const(m_settings))
        setting->share(taken);
    return taken;
}

void BotConfigStore::share(const QStringList &keys, Fields &into) const
{
    // The loop does not stop at the first hit, because several rows can carry the same key and
    // each of them contributes.
    for (const SettingRow *setting : std::as_const(m_settings)) {
        if (keys.contains(setting->settingKey()))
            setting->share(into);
    }
}

void BotConfigStore::applyLookedUpRatings(std::optional<double> doubles,
                                          std::optional<double> singles, const QDateTime &at)
{
    // Marks the ratings set below as looked up rather than typed in, which keeps
    // forgetRatingsLookUp from clearing the look-up time.
    m_isApplyingLookedUpRatings = true;
    // A rating that was not found leaves the present one alone. The text always has three
    // decimals, so 3.5 becomes "3.500".
    if (doubles)
        setDuprDoubles(QString::asprintf("%.3f", *doubles));
    if (singles)
        setDuprSingles(QString::asprintf("%.3f", *singles));
    setDuprRatingsLookedUpAt(at);
    m_isApplyingLookedUpRatings = false;
}

void BotConfigStore::setVelocourEmail(const QString &value)
{
    saveLogin(m_velocourEmail, value);
}

void BotConfigStore::setVelocourPassword(const QString &value)
{
    saveLogin(m_velocourPassword, value);
}

// Every assignment ends in one secret-store write of the trimmed value, also an unchanged one.
// A refused write leaves the value for this session only, which the member is told.
void BotConfigStore::saveLogin(Setting<QString> &login, const QString &value)
{
    const QString trimmed = storedLoginForm(value);
    set(login, trimmed);
    // Taken before the write so that the signal below follows only a change in the message the
    // user sees, not each attempt.
    const std::optional<QString> before = loginSaveError();
    if (m_keychain.save(trimmed, login.key)) {
        // Success clears the failure of this login only; a failure of the other one remains and is
        // still reported.
        m_loginSaveFailures.remove(login.key);
    } else {
        const QString part =
            login.key == emailAccount ? QStringLiteral("e-mail") : QStringLiteral("password");
        // A refusal adds its reason in parentheses; otherwise the message has only the general
        // advice.
        const std::optional<QString> refused = SecretStore::refusal(trimmed);
        m_loginSaveFailures.insert(
            login.key,
            QStringLiteral("The keyring did not save your Velocour ") + part +
                (refused ? QStringLiteral(" (") + *refused + QLatin1Char(')') : QString()) +
                QStringLiteral(". Ondrel uses it until it quits; check that the "
                               "keyring is unlocked and enter it again."));
    }
    if (loginSaveError() != before)
        Q_EMIT loginSaveErrorChanged();
}

QString BotConfigStore::storedLoginForm(const QString &value)
{
    return trimmedBlanks(value);
}

std::optional<QString> BotConfigStore::loginSaveError() const
{
    if (m_loginSaveFailures.isEmpty())
        return std::nullopt;
    // With failures for both e-mail and password only one message is returned; the other shows
    // once the first is resolved.
    return m_loginSaveFailures.first();
}

bool BotConfigStore::keyringHoldsLogin()
{
    // Reads each login back and compares it with the value in use. An empty login is skipped,
    // since there is nothing the keyring would have to hold.
    for (const Setting<QString> *login : {&m_velocourEmail, &m_velocourPassword}) {
        if (!login->value.isEmpty() && m_keychain.load(login->key) != login->value)
            return false;
    }
    return true;
}

QVariant BotConfigStore::value(const QString &key) const
{
    const auto found = std::ranges::find_if(
        m_settings, [&key](const SettingRow *setting) { return setting->settingKey() == key; });
    // An unknown key gives an invalid QVariant. When rows share a key, the first one answers.
    return found == m_settings.end() ? QVariant() : (*found)->copy();
}

bool BotConfigStore::setValue(const QString &key, const QVariant &value)
{
    // The row must match the key and also accept the value, so an unknown key or an unsuitable
    // value changes nothing and returns false.
    SettingRow *setting = row(key, value);
    if (!setting)
        return false;
    setting->assign(value);
    return true;
}

QStringList BotConfigStore::keysOn(Page page) const
{
    QStringList keys;
    for (const SettingRow *setting : std::as_const(m_settings)) {
        // Rows can share a key, so a key already collected is not added again.
        if (setting->settingRules().page == page && !keys.contains(setting->settingKey()))
            keys.append(setting->settingKey());
    }
    return keys;
}

bool BotConfigStore::isOn(Page page, const QString &key) const
{
    return std::ranges::any_of(m_settings, [&](const SettingRow *setting) {
        return setting->settingKey() == key && setting->settingRules().page == page;
    });
}

SettingsSnapshot BotConfigStore::snapshot(Page page) const
{
    QList<SettingsSnapshot::Entry> entries;
    for (const SettingRow *setting : std::as_const(m_settings)) {
        // Settings marked followsEdits go into the snapshot and are restored with it, but the
        // negated flag keeps them out of the comparison in differsFrom.
        if (setting->settingRules().page == page)
            entries.append(
                {setting->settingKey(), setting->copy(), !setting->settingRules().followsEdits});
    }
    return SettingsSnapshot(entries);
}

bool BotConfigStore::differsFrom(const SettingsSnapshot &snapshot) const
{
    return std::ranges::any_of(snapshot.entries(), [this](const SettingsSnapshot::Entry &entry) {
        // An entry whose key and value fit no row is not counted as a difference, and restore
        // skips it in the same way through setValue.
        const SettingRow *setting = row(entry.key, entry.value);
        return entry.compared && setting && !setting->holds(entry.value);
    });
}

void BotConfigStore::restore(const SettingsSnapshot &snapshot)
{
    for (const SettingsSnapshot::Entry &entry : snapshot.entries())
        setValue(entry.key, entry.value);
}

BotConfigStore::SettingRow *BotConfigStore::row(const QString &key, const QVariant &value) const
{
    // The value takes part in the search because several rows may share a key; takes picks the one
    // that can hold it.
    const auto found = std::ranges::find_if(m_settings, [&](const SettingRow *setting) {
        return setting->settingKey() == key && setting->takes(value);
    });
    return found == m_settings.end() ? nullptr : *found;
}

void BotConfigStore::load()
{
    // Only the file is read again here; the login is loaded by the constructor alone.
    readFile();
    set(m_isLoaded, true);
}

void BotConfigStore::readFile()
{
    // When the file gives no configuration, the present values stay as they are.
    if (const auto config = ConfigFile::read(m_configPath))
        apply(*config);
}

void BotConfigStore::loadCredentials()
{
    // A login that is not found becomes an empty string. The loaded value passes through the
    // ordinary setter, so it is trimmed and written to the keyring as a typed one would be.
    setVelocourEmail(
        m_keychain.loadMigrating(emailAccount, m_defaults, emailAccount).value_or(QString()));
    setVelocourPassword(
        m_keychain.loadMigrating(passwordAccount, m_defaults, passwordAccount).value_or(QString()));
    forgetDUPRLogin(m_keychain, m_defaults);
}

void BotConfigStore::forgetDUPRLogin(KeychainService &keychain, UserDefaults &defaults)
{
    // Removes the DUPR login and its tokens from the keyring, then the related entries from the
    // defaults. The two cred_ names are in both lists because they are cleared from both places.
    for (const char *account :
         {"cred_duprEmail", "cred_duprPassword", "dupr_accessToken", "dupr_refreshToken"})
        keychain.remove(QString::fromLatin1(account));
    for (const char *key :
         {"dupr_userId", "dupr_accessTokenExpiresAt", "dupr_refreshTokenExpiresAt",
          "dupr_isCookieSession", "cred_duprEmail", "cred_duprPassword"})
        defaults.remove(QString::fromLatin1(key));
}

// Each row reads its key through its ordinary assignment, so the write rules apply.
void BotConfigStore::apply(const QJsonObject &config)
{
    for (SettingRow *setting : std::as_const(m_settings))
        setting->read(config);
    // The check needs the home club and the other clubs together, so it waits until every row has
    // been read.
    warnIfUnresolvedClubIds();
}

DUPRSource BotConfigStore::inferredDUPRSource() const
{
    // A player id wins over typed ratings: with both present the source is duprId, and manual is
    // chosen only when there is a rating but no id. With nothing entered the result is duprId.
    if (!m_duprPlayerInput.value.isEmpty())
        return DUPRSource::duprId;
    if (!m_duprDoubles.value.isEmpty() || !m_duprSingles.value.isEmpty())
        return DUPRSource::manual;
    return DUPRSource::duprId;
}

void BotConfigStore::takeTitleFormatAsSaved()
{
    // save compares against this copy, so after this call the current format counts as already
    // saved and is not logged as a change.
    m_savedTitleFormat = m_titleFormat.value;
}

QJsonObject BotConfigStore::configDictionary() const
{
    QJsonObject config;
    for (const SettingRow *setting : std::as_const(m_settings))
        setting->write(config);
    return config;
}

QJsonObject BotConfigStore::configDictionary(const Fields &values) const
{
    QJsonObject config;
    for (const SettingRow *setting : std::as_const(m_settings))
        setting->write(values, config);
    return config;
}

void BotConfigStore::save(bool silent)
{
    const std::optional<TitleFormatConfig> previous = m_savedTitleFormat;
    // The settings are merged into what the file holds now rather than replacing it outright; an
    // empty object stands in when nothing can be read.
    const QJsonObject base = ConfigFile::read(m_configPath).value_or(QJsonObject());
    if (const auto error =
            ConfigFile::write(m_configPath, ConfigFile::merged(base, configDictionary()))) {
        // A failure shows even for a silent save. Returning here leaves m_savedTitleFormat alone,
        // so the next save that succeeds still logs the change of format.
        showStatus(QStringLiteral("Config save failed: ") + *error, true);
        return;
    }
    if (!silent)
        showStatus(QStringLiteral("Saved ✓"), false);
    // Without an earlier saved format there is nothing to compare with, so the first save logs no
    // change.
    if (previous && *previous != m_titleFormat)
        logTitleFormatChange(*previous, m_titleFormat);
    m_savedTitleFormat = m_titleFormat;
}

// Each status gets its own clearing, which empties whatever text shows by then; a clearing whose
// store is gone is dropped.
void BotConfigStore::showStatus(const QString &text, bool isError)
{
    set(m_saveStatus, text);
    set(m_saveIsError, isError);
    QCoro::connect(m_sleeper.sleep(statusClearDelay, CancellationToken::none()), this,
                   [this] { set(m_saveStatus, QString()); });
}

void BotConfigStore::applyTitleFormatSilently(const TitleFormatConfig &format)
{
    // The saved copy moves first, so a later save, even one set off by the assignment below, finds
    // no difference to log.
    m_savedTitleFormat = format;
    setTitleFormat(format);
}

void BotConfigStore::resetToDefaults()
{
    for (SettingRow *setting : std::as_const(m_settings))
        setting->restore();
    // Silent only in the status line: a title format that differs from the last saved one is still
    // logged.
    save(true);
}

BotConfigStore::PriorityList BotConfigStore::defaultPriorityItems()
{
    return buildPriorityItems(sessionTypeKeys(), {});
}

BotConfigStore::PriorityList BotConfigStore::reorderVisible(const PriorityList &items,
                                                            const QStringList &visible,
                                                            const QList<int> &from, int to)
{
    // Collects the visible rows in the order the user sees them, which is the order that from and
    // to refer to. Keys without a row are left out.
    PriorityList shown;
    for (const QString &key : visible) {
        const auto row = std::find_if(items.begin(), items.end(), [&key](const PriorityRow &item) {
            return item->key() == key;
        });
        if (row != items.end())
            shown.append(*row);
    }

    PriorityList moved;
    PriorityList rest;
    // The target counts positions before the move, so only rows that stay put and lie before it
    // are counted. With A B C D, from [0] and to 3, rest is B C D, insertAt becomes 2, and the
    // result is B C A D.
    qsizetype insertAt = 0;
    for (qsizetype offset = 0; offset < shown.size(); ++offset) {
        if (from.contains(offset)) {
            moved.append(shown.at(offset));
        } else {
            rest.append(shown.at(offset));
            if (offset < to)
                ++insertAt;
        }
    }
    PriorityList reordered = rest.mid(0, insertAt) + moved + rest.mid(insertAt);

    PriorityList result;
    // Hidden rows keep their places, and the places of visible rows are filled in the new order:
    // with x hidden, A x B reordered to B A becomes B x A.
    qsizetype next = 0;
    for (const PriorityRow &item : items) {
        if (visible.contains(item->key()) && next < reordered.size())
            result.append(reordered.at(next++));
        else
            result.append(item);
    }
    // Grouping runs last, so a disabled row dragged above an enabled one falls back below the
    // enabled rows.
    return regrouped(result);
}

// The row changes in place, so the list changed even when the rows keep their order.
void BotConfigStore::togglePriorityEnabled(const PriorityRow &item)
{
    item->setEnabled(!item->enabled());
    if (!set(m_priorityItems, regrouped(m_priorityItems.value)))
        Q_EMIT priorityItemsChanged();
}

void BotConfigStore::toggleOtherClubPriorityEnabled(const PriorityRow &item, int clubId)
{
    item->setEnabled(!item->enabled());
    if (!m_otherClubPriorityItems.value.contains(clubId))
        return;
    ClubPriorityLists lists = m_otherClubPriorityItems.value;
    lists.insert(clubId, regrouped(lists.value(clubId)));
    if (!set(m_otherClubPriorityItems, lists))
        Q_EMIT otherClubPriorityItemsChanged();
}

void BotConfigStore::setUseSeparatePriorities(bool useSeparate, int clubId)
{
    ClubIds clubs = m_otherClubUseSeparatePriorities.value;
    // Switching off removes only the club's mark. Its list stays stored, so switching on again
    // brings back the earlier order instead of a fresh copy.
    if (!useSeparate) {
        clubs.remove(clubId);
        setOtherClubUseSeparatePriorities(clubs);
        return;
    }
    clubs.insert(clubId);
    setOtherClubUseSeparatePriorities(clubs);
    if (m_otherClubPriorityItems.value.contains(clubId))
        return;
    // The club needs row objects of its own, because toggling changes a row in place; with shared
    // rows, a toggle for one club would also change the main list.
    PriorityList copy;
    for (const PriorityRow &item : m_priorityItems.value)
        copy.append(std::make_shared<PriorityItem>(item->key(), item->enabled()));
    ClubPriorityLists lists = m_otherClubPriorityItems.value;
    lists.insert(clubId, copy);
    setOtherClubPriorityItems(lists);
}

void BotConfigStore::moveVisiblePriority(const QStringList &visible, const QList<int> &from, int to)
{
    setPriorityItems(reorderVisible(m_priorityItems.value, visible, from, to));
}

void BotConfigStore::moveVisibleOtherClubPriority(const QStringList &visible,
                                                  const QList<int> &from, int to, int clubId)
{
    // A club without a list of its own has nothing to reorder, and no list is created for it here.
    if (!m_otherClubPriorityItems.value.contains(clubId))
        return;
    ClubPriorityLists lists = m_otherClubPriorityItems.value;
    lists.insert(clubId, reorderVisible(lists.value(clubId), visible, from, to));
    setOtherClubPriorityItems(lists);
}

QStringList BotConfigStore::trackedSlugs() const
{
    // Home club first, then the other clubs; ids that Club::known does not find add no slug. The
    // slug of the home location is added in any case, so its keys are tracked even without a known
    // home club id.
    QList<int> tracked(m_otherClubIds.value.begin(), m_otherClubIds.value.end());
    if (m_homeClubId.value)
        tracked.prepend(*m_homeClubId.value);
    QStringList slugs;
    for (const int id : tracked) {
        if (const auto club = Club::known(id))
            slugs.append(SessionFamily::clubSlug(club->name));
    }
    slugs.append(SessionFamily::clubSlug(m_homeLocation.value));
    return slugs;
}

void BotConfigStore::registerLocationKeys(const QStringList &keys)
{
    const QStringList slugs = trackedSlugs();
    const auto isTracked = [&slugs](const QString &key) {
        const auto slug = SessionFamily::clubSlugOfKey(key);
        return slug && slugs.contains(*slug);
    };

    // Gathers the location-specific keys not yet registered, once each, even when the input
    // repeats them.
    QStringList newKeys;
    for (const QString &key : keys) {
        if (SessionFamily::isLocationSpecific(key) && !m_locationPriorityKeys.value.contains(key) &&
            !newKeys.contains(key))
            newKeys.append(key);
    }
    // Registered keys are filtered along with the new ones, so those of clubs no longer tracked
    // drop out. With a1 and b1 registered, c1 new, and only clubs a and c tracked, the candidates
    // are a1 and c1.
    QStringList candidates;
    for (const QString &key : m_locationPriorityKeys.value + newKeys) {
        if (isTracked(key))
            candidates.append(key);
    }
    // Leaving here avoids rebuilding the lists and writing the file when nothing changed.
    if (candidates == m_locationPriorityKeys.value)
        return;

    setLocationPriorityKeys(candidates);
    QStringList added;
    std::copy_if(newKeys.begin(), newKeys.end(), std::back_inserter(added), isTracked);
    // Applied to the main list and every club's list alike: general rows stay, rows of untracked
    // locations go, and the new keys follow at the end.
    const auto pruned = [&](const PriorityList &items) {
        PriorityList result;
        std::copy_if(
            items.begin(), items.end(), std::back_inserter(result), [&](const PriorityRow &item) {
                return !SessionFamily::isLocationSpecific(item->key()) || isTracked(item->key());
            });
        // New rows start disabled, so nothing gets a priority without the user's choice, and
        // appending them keeps the enabled rows in front. Each list gets its own objects, so a
        // toggle in one does not reach another.
        for (const QString &key : added)
            result.append(std::make_shared<PriorityItem>(key, false));
        return result;
    };
    setPriorityItems(pruned(m_priorityItems.value));
    ClubPriorityLists lists;
    for (auto it = m_otherClubPriorityItems.value.begin();
         it != m_otherClubPriorityItems.value.end(); ++it)
        lists.insert(it.key(), pruned(it.value()));
    setOtherClubPriorityItems(lists);
    save(true);
}

QList<int> BotConfigStore::syncedOtherClubIdsOf(const Fields &fields)
{
    // Walking the known clubs drops ids that belong to no known club and makes the result
    // independent of the order in the set.
    QList<Club> clubs;
    for (const Club &club : Club::known()) {
        if (fields.otherClubIds.contains(club.id))
            clubs.append(club);
    }
    // Sorting by label before the cut decides which clubs remain: of 12 chosen clubs, the last two
    // by label are left out. Equal labels keep the order of Club::known.
    std::stable_sort(clubs.begin(), clubs.end(), [](const Club &left, const Club &right) {
        return left.shortLabel() < right.shortLabel();
    });
    QList<int> ids;
    for (const Club &club : clubs.mid(0, 10))
        ids.append(club.id);
    return ids;
}

void BotConfigStore::warnIfUnresolvedClubIds()
{
    const auto entry = SettingsChangeEntries::unresolvedClubIds(
        m_homeClubId.value, m_otherClubIds.value, m_clock.now());
    if (!entry)
        return;
    LogStore *log = &m_logStore;
    // The zero timer adds the entry once control is back in the event loop, not in the middle of
    // loading. The log is the timer's context, so the call is dropped if the log is destroyed
    // first; the entry is captured by value and does not depend on this store.
    QTimer::singleShot(0, log, [log, entry = *entry] { log->add(entry); });
}

void BotConfigStore::logTitleFormatChange(const TitleFormatConfig &from,
                                          const TitleFormatConfig &to)
{
    // The entry is built now, so it carries the time of the save even though it is added later;
    // when there is nothing to report, no timer is started.
    const auto entry = SettingsChangeEntries::titleFormatChanged(from, to, m_clock.now());
    if (!entry)
        return;
    LogStore *log = &m_logStore;
    QTimer::singleShot(0, log, [log, entry = *entry] { log->add(entry); });
}
