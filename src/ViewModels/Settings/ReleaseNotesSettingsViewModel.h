#pragma once

#include "Models/AppcastEntry.h"
#include "Platform/CancellationToken.h"
#include "Platform/OwnedTasks.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <chrono>

#include <optional>

class HTTPService;
class UserDefaults;

// The What's New page without its widgets: downloads the update feed once per showing, keeps
// every release and answers what the page shows of them. Leaving the page cancels the download.
class ReleaseNotesSettingsViewModel : public QObject
{
    Q_OBJECT
public:
    struct Setup
    {
        HTTPService &http;
        UserDefaults &defaults;
        QString feedAddress;
    };

    static inline const QString betaUpdatesKey = QStringLiteral("betaUpdates");
    static inline const QString detailedNotesKey = QStringLiteral("detailedReleaseNotes");
    static constexpr qint64 maximumFeedBytes = 4 * 1024 * 1024;
    static constexpr std::chrono::seconds idleTimeout{60};
    static constexpr qsizetype longestShownLine = 2'000;

    static inline const QString invalidAddressText =
        QStringLiteral("ONDREL_FEED_URL is not a valid https address.");
    static inline const QString unreadableText =
        QStringLiteral("The update feed could not be read.");
    static inline const QString partlyUnreadableText =
        QStringLiteral("Some releases could not be read.");
    static inline const QString tooLargeText = QStringLiteral("The update feed is too large.");

    explicit ReleaseNotesSettingsViewModel(Setup setup, QObject *parent = nullptr);
    ~ReleaseNotesSettingsViewModel() override;

    // Fetches, then opens the first visible release.
    void start();

    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &fetchError() const { return m_fetchError; }
    // Shown above the list when the feed broke off after some releases.
    const std::optional<QString> &partialFailure() const { return m_partialFailure; }
    const QList<AppcastEntry> &allEntries() const { return m_allEntries; }
    QList<AppcastEntry> visibleEntries() const;

    bool betaUpdates() const;
    bool detailedNotes() const;
    void setDetailedNotes(bool on);

    const std::optional<QUuid> &expandedId() const { return m_expandedId; }
    void toggle(const QUuid &id);
    // The settings window's current find match; a release it names opens.
    void findCurrentIdChanged(const std::optional<QString> &id);

    QStringList notes(const AppcastEntry &entry) const;
    // "v" + version, the date and every note line, whole.
    QStringList findTexts(const AppcastEntry &entry) const;
    static QString shownLine(const QString &line);
    static QString preview(const QStringList &notes);

Q_SIGNALS:
    void changed();
    // Only which release is open changed: the list stays as it is, where it is.
    void expansionChanged(const std::optional<QUuid> &previous);

private:
    static QCoro::Task<> fetch(QPointer<ReleaseNotesSettingsViewModel> self, HTTPService &http,
                               QString address, CancellationToken cancellation);
    void finish(QList<AppcastEntry> entries, std::optional<QString> error,
                std::optional<QString> partialFailure);

    Setup m_setup;
    CancellationToken m_cancellation;
    OwnedTasks m_tasks;
    bool m_isLoading = true;
    std::optional<QString> m_fetchError;
    std::optional<QString> m_partialFailure;
    QList<AppcastEntry> m_allEntries;
    std::optional<QUuid> m_expandedId;
};
