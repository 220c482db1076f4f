#pragma once

#include "Platform/DebugLogEntry.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

// The diagnostic log: one plain-text file per local day, one timestamped entry per event. Every
// file is written, rewritten and deleted by one writer thread that works through a queue, so
// callers of log() never wait for the disk; the reads that must see every earlier line post a
// task and wait for it.
class DebugLogService
{
public:
    using Level = DebugLogEntry::Level;
    using Entry = DebugLogEntry;
    static QString rawValue(Level level) { return DebugLogEntry::rawValue(level); }

    static constexpr qint64 retentionIntervalSeconds = 21'600;
    static constexpr qint64 routineAgeLimitSeconds = DebugLogEntry::routineAgeLimitSeconds;
    static constexpr qint64 problemAgeLimitSeconds = DebugLogEntry::problemAgeLimitSeconds;
    static constexpr qint64 sizeCap = 5'242'880;
    static constexpr qint64 cutFileBudget = 2'621'440;

    explicit DebugLogService(
        QString directory,
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); });
    ~DebugLogService();
    DebugLogService(const DebugLogService &) = delete;
    DebugLogService &operator=(const DebugLogService &) = delete;

    static DebugLogService &shared();
    static QString defaultDirectory();
    // The folder of the daily files; it may not exist yet.
    const QString &directory() const { return m_directory; }

    // Reads the clock and queues the line; returns at once.
    void log(Level level, const QString &category, const QString &message,
             const std::optional<QString> &runId = std::nullopt);
    // Waits until everything queued before it has been done.
    void flush();
    QString combinedLog();
    qint64 totalSize();
    void clear();
    QStringList logFiles() const;
    void cleanUp();
    // The same clean-up, queued before every later line; returns at once, so launching never
    // waits for the files to be read.
    void startCleanUp();

    QString redact(const QString &text);
    // Registered values only grow during the process, also when an account's value changes; the
    // first replacement registered for a value stays, and an empty or too short value registers
    // nothing. The account only says where the value came from.
    void registerSecret(const QString &value, const QString &replacement,
                        const QString &account = {});
    static QString redactPatterns(const QString &text);
    static QString maskEmail(const QString &text);

    static QString format(const QDateTime &date, Level level, const std::optional<QString> &runId,
                          const QString &category, const QString &message);
    static QString fileHeader(const QDateTime &date);
    static QList<Entry> entries(const QString &text) { return DebugLogEntry::parse(text); }

private:
    struct Secret
    {
        QString value;
        QString replacement;
        QString account;
    };
    // Longest value first; replaced whole so a registration never alters a list a line holds.
    using Secrets = std::shared_ptr<const QList<Secret>>;

    struct Line
    {
        QDateTime date;
        Level level;
        std::optional<QString> runId;
        QString category;
        QString message;
        Secrets secrets;
    };
    using Task = std::variant<Line, std::function<void()>>;

    // Lines bound for the same file, written with one open–append–close.
    struct PendingWrite
    {
        QString path;
        QDateTime firstDate;
        QByteArray bytes;
        // The second whose file `path` is.
        std::optional<qint64> second;
    };

    static QString applySecrets(QString text, const QList<Secret> &secrets);
    Secrets currentSecrets() const;

    void post(Task task);
    void perform(const std::function<void()> &work);
    void run();
    void writeLine(const Line &line, PendingWrite &pending);
    void writePending(PendingWrite &pending) const;
    QString filePath(const QDateTime &date) const;

    // What a clean-up knows of a file from one listing of the folder.
    struct LogFile
    {
        QString path;
        qint64 size = 0;
        // The first and last moment its lines can have, from the day in its name; absent for a
        // name without a readable day.
        std::optional<std::pair<QDateTime, QDateTime>> span;
    };

    void cleanUpLocked(const QDateTime &now);
    QList<LogFile> listLogFiles() const;
    // The file it cut, which is yet to reach the disk.
    static std::optional<QString> trimToSizeCap(QList<LogFile> files);

    const QString m_directory;
    const std::function<QDateTime()> m_now;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_queue;
    bool m_stopping = false;
    Secrets m_secrets;

    // Touched only by the writer thread.
    std::optional<QDateTime> m_lastCleanup;

    std::thread m_writer;
};
