/*
 * Backs the Reminders page with its settings, its unsaved-changes state and the request to clear
 * reminders. Setters write straight to BotConfigStore, and the page learns of the result through
 * the store's changed signal, which is passed on as settingsChanged for this page's keys. Priority
 * rows report their own flags, so they are watched separately. captureSnap sets the baseline that
 * isDirty and cancel work against, so it has to run before edits begin.
 */
#include "ViewModels/Reminders/RemindersPageModel.h"

#include "Stores/BotConfigStore.h"
#include "ViewModels/Reminders/DayScheduleTimes.h"
#include "ViewModels/Reminders/ReminderOptionTexts.h"
#include "ViewModels/Reminders/RemindersSettingsViewModel.h"

RemindersPageModel::RemindersPageModel(Services services, QObject *parent)
    : QObject(parent)
    , m_config(services.config)
    , m_appState(services.appState)
    , m_confirmations(services.confirmations)
    , m_clearing(std::move(services.clearing))
    , m_access(services.access, services.appState, services.sleeper)
{
    watchSettings();
    watchRows();
}

void RemindersPageModel::captureSnap()
{
    m_snap = RemindersSnap::capture(m_config);
}

bool RemindersPageModel::isDirty() const
{
    return m_snap.differsFrom(m_config);
}

void RemindersPageModel::adoptLocationKeys()
{
    m_snap.adoptLocationKeys(m_config);
    // The snapshot is the other half of the isDirty comparison, so listeners are told to ask again
    // after it changes.
    Q_EMIT settingsChanged();
}

void RemindersPageModel::cancel()
{
    m_snap.restore(m_config);
}

void RemindersPageModel::setValue(const QString &key, const QVariant &value)
{
    // The page test comes first, so a key of another page never reaches the store's setter. Either
    // refusal leaves only a warning, and the caller gets no result.
    if (!m_config.isOn(BotConfigStore::Page::reminders, key) || !m_config.setValue(key, value))
        qWarning("The Reminders page has no setting %s of type %s", qUtf8Printable(key),
                 value.typeName());
}

DayScheduleEntry RemindersPageModel::dayEntry(const QString &day) const
{
    return DayScheduleTimes::entry(m_config.weekdaySchedule(), day);
}

void RemindersPageModel::setDayEntry(const QString &day, const DayScheduleEntry &entry)
{
    // The store takes the schedule as a whole, so a copy is changed and handed back. The insert
    // replaces the day's entry or adds a missing one, and the other days stay as they are.
    BotConfigStore::WeekdaySchedule schedule = m_config.weekdaySchedule();
    schedule.insert(day, entry);
    m_config.setWeekdaySchedule(schedule);
}

void RemindersPageModel::setDayEnabled(const QString &day, bool enabled)
{
    // Starting from dayEntry fills in the defaults for a day the schedule lacks, so switching such
    // a day on also stores its default times and limit. The other day setters work the same way.
    DayScheduleEntry entry = dayEntry(day);
    entry.enabled = enabled;
    setDayEntry(day, entry);
}

void RemindersPageModel::setDayStart(const QString &day, const QTime &time)
{
    DayScheduleEntry entry = dayEntry(day);
    // Stored as two-digit 24-hour text, so 7:05 becomes "07:05" and any seconds are dropped.
    entry.startTime = DayScheduleTimes::text(time);
    setDayEntry(day, entry);
}

void RemindersPageModel::setDayEnd(const QString &day, const QTime &time)
{
    DayScheduleEntry entry = dayEntry(day);
    entry.endTime = DayScheduleTimes::text(time);
    setDayEntry(day, entry);
}

void RemindersPageModel::setDayMaxPerDay(const QString &day, int maxPerDay)
{
    DayScheduleEntry entry = dayEntry(day);
    entry.maxPerDay = maxPerDay;
    setDayEntry(day, entry);
}

void RemindersPageModel::setClearIncludeCompleted(bool include)
{
    if (m_clearIncludeCompleted == include)
        return;
    // This choice lives in the page model and not in the store, so changing it does not make the
    // page dirty.
    m_clearIncludeCompleted = include;
    Q_EMIT clearIncludeCompletedChanged();
}

bool RemindersPageModel::canClear() const
{
    // A second clearing cannot be offered while one runs, and the access part follows the cached
    // status of the access model.
    return m_access.hasFullAccess() && !m_clearing->isClearing();
}

QString RemindersPageModel::clearButtonTitle() const
{
    return m_clearing->isClearing() ? QStringLiteral("Clearing…")
                                    : QStringLiteral("Clear All Pickleball Reminders");
}

// The flag is copied into the answer as well as the message, so switching the option while the
// question is open changes neither.
ConfirmationRequest RemindersPageModel::clearRemindersRequest(bool includeCompleted) const
{
    ConfirmationRequest request;
    request.kind = ConfirmationPreferenceStore::Kind::clearReminders;
    request.title = QStringLiteral("Clear all pickleball reminders?");
    request.message = ReminderOptionTexts::clearConfirmationMessage(includeCompleted);
    request.confirmTitle = QStringLiteral("Clear Reminders");
    request.isDestructive = true;
    // The view model, not the page, is held: a page closed before the answer changes nothing.
    request.onConfirm = [clearing = m_clearing, includeCompleted] {
        RemindersSettingsViewModel::startClearing(clearing, includeCompleted);
    };
    return request;
}

std::optional<ConfirmationRequest> RemindersPageModel::confirmClearReminders()
{
    ConfirmationRequest request = clearRemindersRequest(m_clearIncludeCompleted);
    // When the user has chosen to skip this question, clearing starts right here and nothing is
    // returned. A returned request has done nothing yet: the caller must show it and run onConfirm
    // on a yes.
    if (m_confirmations.isSkipped(request.kind)) {
        request.onConfirm();
        return std::nullopt;
    }
    return request;
}

void RemindersPageModel::watchSettings()
{
    connect(&m_config, &BotConfigStore::changed, this, [this](const QString &key) {
        // Changes to settings of other pages are ignored. For the rest, the rows are watched anew
        // before the signal goes out, so listeners find the current rows already connected.
        if (!m_config.isOn(BotConfigStore::Page::reminders, key))
            return;
        // A replaced list brings rows of its own.
        watchRows();
        Q_EMIT settingsChanged();
    });
}

// A flag flipped on a shared row changes no list, so each row is watched too.
void RemindersPageModel::watchRows()
{
    // Old connections go first; a row that is still in a list would otherwise be connected again
    // and signal twice for one flip.
    for (const QMetaObject::Connection &connection : std::as_const(m_rowConnections))
        disconnect(connection);
    m_rowConnections.clear();
    const auto watch = [this](const BotConfigStore::PriorityList &rows) {
        for (const BotConfigStore::PriorityRow &row : rows)
            m_rowConnections.append(connect(row.get(), &PriorityItem::enabledChanged, this,
                                            &RemindersPageModel::settingsChanged));
    };
    // The home list and every other club's list are watched, so a flip in any of them reaches the
    // page.
    watch(m_config.priorityItems());
    for (const BotConfigStore::PriorityList &rows : m_config.otherClubPriorityItems())
        watch(rows);
}
