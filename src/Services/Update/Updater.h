#pragma once

#include "Platform/CancellationToken.h"
#include "Platform/Clock.h"
#include "Services/Update/UpdateInstaller.h"
#include "Services/Update/UpdaterDelegate.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class HTTPService;
class UserDefaults;

// Checks the RSS update feed over HTTPS, offers the newest build newer than the running one from
// the allowed channels, and installs it into the install layout. One session at a time: a
// session runs from the feed request to the last answer.
class Updater : public QObject
{
    Q_OBJECT
public:
    static inline const QString automaticChecksKey = QStringLiteral("automaticUpdateChecks");
    static inline const QString automaticInstallKey = QStringLiteral("automaticallyInstallUpdates");
    static inline const QString lastCheckKey = QStringLiteral("lastUpdateCheck");
    // Releases judged unfit: {build, url, signature, sha256, reason} each, newest last. The
    // signature vouches for the bytes' digest, so other bytes at that address are judged anew.
    static inline const QString refusedReleasesKey = QStringLiteral("refusedUpdates");
    // The release whose download or unpacking failed in passing: {build, signature, count, last}.
    static inline const QString failedAttemptsKey = QStringLiteral("failedUpdateAttempts");
    // A switch waiting for the new copy to confirm its start: {from, to, fromVersion, toVersion,
    // release}.
    static inline const QString pendingSwitchKey = QStringLiteral("pendingUpdateSwitch");
    static constexpr qint64 maximumFeedSize = 4LL * 1024 * 1024;
    static constexpr qsizetype maximumRefusedReleases = 10;
    // What a freshly unpacked build gets to show that it starts, before `current` names it.
    static constexpr std::chrono::seconds startCheckTimeout{15};
    // Failed attempts at one release wait 1, 2, 4 … hours, at most a day, before the next one;
    // the member hears of them at the third in a row.
    static constexpr std::chrono::hours firstRetryDelay{1};
    static constexpr std::chrono::hours longestRetryDelay{24};
    static constexpr int failuresBeforeTelling = 3;

    using Relaunch = std::function<void(const QString &program, const QStringList &arguments)>;

    struct Setup
    {
        HTTPService &http;
        UserDefaults &defaults;
        const Clock &clock;
        QUrl feedUrl;
        qint64 currentBuild = 0;
        QString currentVersion;
        UpdateInstaller installer;
        QString runningExecutable;
        UpdatePrompt &prompt;
        // Starts the program anew and ends this one.
        Relaunch relaunch;
        // Starts, detached, the watcher that puts this build back when the new one never
        // confirms its start.
        Relaunch startWatcher;
        // How often unpacking a background update looks again whether the program is still busy.
        std::chrono::milliseconds busyRetry = std::chrono::minutes(1);
    };

    // The program's own feed, install layout and built-in key over the given network, defaults
    // and clock; the relaunch ends this copy through quitProgram, the program's own quit path.
    static Setup standard(HTTPService &http, UserDefaults &defaults, const Clock &clock,
                          UpdatePrompt &prompt, std::function<void()> quitProgram);

    // Starts the program at its fixed path with the given arguments, then quits this one.
    static Relaunch detachedRelaunch(std::function<void()> quitProgram);

    Updater(Setup setup, UpdaterDelegate &delegate, UserDriverDelegate &driverDelegate,
            QObject *parent = nullptr);
    ~Updater() override;

    bool automaticallyChecksForUpdates() const;
    bool automaticallyDownloadsUpdates() const;
    bool canCheckForUpdates() const { return !m_sessionRunning; }
    std::optional<QDateTime> lastUpdateCheckDate() const;

    void checkForUpdatesInBackground();
    // The member's own check: every answer is shown through the prompt.
    void checkForUpdates();
    // Switches to an update that was downloaded but not installed yet, without relaunching.
    void installOnQuit();
    // The program reached its event loop with its icon or window: a switch to this build is
    // final, and the watcher that waits for it learns so.
    void confirmStarted();

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);
    void sessionFinished();

private:
    void startSession(bool userInitiated);
    void setSessionRunning(bool running);
    QCoro::Task<void> runSession(bool userInitiated);
    QCoro::Task<void> checkAndAnswer(bool userInitiated);
    QCoro::Task<std::optional<UpdateItem>> findUpdate();
    QCoro::Task<void> downloadAndStage(UpdateItem item, bool userInitiated);
    QCoro::Task<void> download(UpdateItem item, QString archivePath);
    bool isWaitingToRetry(const UpdateItem &item) const;
    int recordFailedAttempt(const UpdateItem &item);
    QCoro::Task<void> waitUntilIdle();
    QCoro::Task<void> stageOffThread(QString archivePath, QByteArray digest, UpdateItem item);
    QCoro::Task<void> requireStarts(qint64 build);
    std::optional<UpdateItem> newest(const QList<UpdateItem> &items) const;
    bool isRefused(const UpdateItem &item) const;
    void rememberRefused(const UpdateItem &item, const QByteArray &archiveDigest,
                         const QString &reason);
    void appendRefused(const QJsonObject &release);
    void offerStagedUpdate(const UpdateItem &item);
    void installNow(const UpdateItem &item);
    void requireInstallable() const;
    void reviewLastSwitch();

    Setup m_setup;
    UpdaterDelegate &m_delegate;
    UserDriverDelegate &m_driverDelegate;
    CancellationToken m_cancellation;
    bool m_sessionRunning = false;
    // This session's failed attempt was the one that tells the member.
    bool m_failureToTell = false;
    std::optional<UpdateItem> m_stagedItem;
    QByteArray m_stagedDigest;
};
