/*
 * Follows whether the app has access to reminders and reports changes through statusChanged. The
 * status is cached: it is read once at construction and afterwards renewed only by refresh. A
 * request that is granted clears the settings highlight and starts a polling coroutine, which
 * keeps calling refresh until full access shows or the checks run out. The destructor cancels the
 * token that the polls carry.
 */
#include "ViewModels/Reminders/RemindersAccessModel.h"

#include "Platform/DebugLogService.h"
#include "Platform/EventStore/EventStoreAccess.h"
#include "Platform/Sleeper.h"
#include "Stores/AppStore.h"

#include <QDir>
#include <QFileInfo>

RemindersAccessModel::RemindersAccessModel(EventStoreAccess &access, AppStore &appState,
                                           Sleeper &sleeper, QObject *parent)
    : QObject(parent)
    , m_access(access)
    , m_appState(appState)
    , m_sleeper(sleeper)
    , m_status(access.status(EntityType::reminder))
    , m_polls([](const QString &what, const QString &error) {
        DebugLogService::shared().log(DebugLogService::Level::warning, QStringLiteral("app"),
                                      what + QStringLiteral(" failed: ") + error);
    })
{
    connect(&appState, &AppStore::settingsHighlightChanged, this,
            &RemindersAccessModel::highlightChanged);
}

RemindersAccessModel::~RemindersAccessModel()
{
    m_token.cancel();
}

RemindersAccessModel::AccessRow RemindersAccessModel::accessRow(AuthorizationStatus status)
{
    switch (status) {
    case AuthorizationStatus::fullAccess:
        return {true, QStringLiteral("checkmark.circle.fill"),
                QStringLiteral("Access granted — reminders can be created and deleted."),
                AccessButton::none, QString()};
    case AuthorizationStatus::denied:
    case AuthorizationStatus::restricted:
        return {false, QStringLiteral("xmark.circle.fill"),
                QStringLiteral("Access required to create and delete reminders in the calendar "
                               "folder."),
                AccessButton::openCalendarFolder, QStringLiteral("Open Calendar Folder")};
    // Write-only access does not count as granted: it leads to the same row as a request not yet
    // answered, with the button that asks.
    case AuthorizationStatus::notDetermined:
    case AuthorizationStatus::writeOnly:
        break;
    }
    return {
        false, QStringLiteral("xmark.circle.fill"),
        QStringLiteral("Access required to create and delete reminders in the calendar folder."),
        AccessButton::allowAccess, QStringLiteral("Allow Access")};
}

QString RemindersAccessModel::folderToOpen(const QString &calendarFolder)
{
    QFileInfo folder(QDir::cleanPath(calendarFolder));
    // Climbs one parent at a time: for "/a/b/c" where only "/a" exists, the result is "/a". The
    // root and empty-path tests end the loop when no folder on the way exists.
    while (!folder.isDir() && !folder.isRoot() && !folder.filePath().isEmpty())
        folder = QFileInfo(folder.absolutePath());
    return folder.absoluteFilePath();
}

bool RemindersAccessModel::isHighlighted() const
{
    return m_appState.settingsHighlight() == AppStore::SettingsHighlight::remindersPermission;
}

void RemindersAccessModel::refresh()
{
    const AuthorizationStatus status = m_access.status(EntityType::reminder);
    // Polling calls this repeatedly, so an unchanged status sends no signal.
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void RemindersAccessModel::requestAccess()
{
    // Without full access the highlight stays, so the page goes on pointing at the access row.
    if (m_access.request(EntityType::reminder) != AuthorizationStatus::fullAccess) {
        refresh();
        return;
    }
    m_appState.setSettingsHighlight(std::nullopt);
    m_polls.start(pollUntilAccessGranted(QPointer(this), &m_sleeper, m_token),
                  QStringLiteral("Reminders access polling"));
}

// Static, with its arguments held by value, because the coroutine can be waiting when the model is
// destroyed. The model and the token are therefore checked after each wait, before the model is
// used. The sleeper is a plain pointer and must outlive the poll.
QCoro::Task<> RemindersAccessModel::pollUntilAccessGranted(QPointer<RemindersAccessModel> model,
                                                           Sleeper *sleeper,
                                                           CancellationToken token)
{
    for (int check = 0; check < pollLimit; ++check) {
        if (!model || token.isCancelled())
            co_return;
        model->refresh();
        // The last check ends without a wait, so 20 checks have 19 waits of 500 ms between them,
        // about 9.5 seconds in all.
        if (model->hasFullAccess() || check + 1 == pollLimit)
            co_return;
        try {
            co_await sleeper->sleep(pollInterval, token);
        } catch (const CancellationError &) {
            co_return;
        } catch (const std::exception &) {
            // A wait that fails only makes the next check come sooner.
        }
    }
}
