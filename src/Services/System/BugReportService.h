#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class BotConfigStore;
class DebugLogService;
class LogStore;
class UserDefaults;
struct LogEntry;

// Everything that leaves the program when the member reports a problem: the report text (its
// caller redacts it before writing it anywhere), the mail's subject and body, and the hand-off
// to the member's mail program.
class BugReportService
{
public:
    BugReportService() = delete;

    enum class Outcome
    {
        // The mail program took the message, with the file when there is one.
        composed,
        // The mailto address was handed over; there is no file.
        mailtoOpened,
        // The mailto address was handed over and the file shown for attaching by hand.
        manualAttachment,
        // Neither the mail program nor the mailto address could be started.
        notOpened,
    };

    struct Actions
    {
        std::function<bool(const QString &subject, const QString &body,
                           const std::optional<QString> &attachment)>
            mail;
        std::function<bool(const QUrl &url)> open;
        std::function<void(const QString &path)> reveal;

        // xdg-email, the desktop's mailto handler and the file manager.
        static Actions standard();
    };

    struct Sources
    {
        const BotConfigStore &config;
        const UserDefaults &defaults;
        const LogStore &logStore;
        DebugLogService &debugLog;
        QString crashFolder;
    };

    static constexpr int logEntryCount = 30;
    static constexpr qint64 crashMaximumAgeSeconds = 604'800;
    static constexpr int crashReportCount = 3;
    static constexpr int framesPerThread = 30;
    static constexpr qsizetype unreadablePrefixLength = 4'000;

    // $XDG_STATE_HOME/Ondrel/crashes; its "Retired" folder is read too.
    static QString crashFolder();

    static QString reportText(const QString &description, const Sources &sources,
                              const QDateTime &now);
    static QString entryBlock(const LogEntry &entry);
    static QString subject();
    static QString emailBody(const QString &description, bool attachedLogs);
    static QUrl mailtoUrl(const QString &subject, const QString &body);
    static Outcome compose(const QString &description, const std::optional<QString> &attachment,
                           const Actions &actions);

    // Newest first, at most three.
    static QStringList recentCrashReports(const QDateTime &now, const QString &folder);
    static QString summarizeCrashReport(const QString &text, const QString &fileName);
};
