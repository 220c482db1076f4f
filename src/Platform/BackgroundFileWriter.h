#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QHash>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Writes whole files on a thread of its own, so that no caller waits on the disk. Each write is an
// atomic replace with the data on the disk before the rename (AtomicFile); the writes to one file
// keep their order, and of the writes to one file still waiting only the latest is done.
class BackgroundFileWriter
{
public:
    // Called on the writer's thread with the reason, such as "No space left on device".
    using Failure = std::function<void(const QString &reason)>;

    // Does one write; the reason on failure. AtomicFile::replace, or a stand-in in tests.
    using WriteFunction =
        std::function<std::optional<QString>(const QString &path, const QByteArray &contents,
                                             std::optional<QFileDevice::Permissions> permissions)>;

    explicit BackgroundFileWriter(WriteFunction writeFile = {});
    // Waits for every write queued before, then stops the thread.
    ~BackgroundFileWriter();
    BackgroundFileWriter(const BackgroundFileWriter &) = delete;
    BackgroundFileWriter &operator=(const BackgroundFileWriter &) = delete;

    static BackgroundFileWriter &shared();

    // Returns at once. Replaces a write to the same path that has not started yet.
    void write(const QString &path, QByteArray contents,
               std::optional<QFileDevice::Permissions> permissions = std::nullopt,
               Failure onFailure = {});
    // Waits until no write to this path is queued or under way, so that a read sees the latest.
    void waitFor(const QString &path);
    // Waits until every write queued before has been done.
    void waitForAll();

private:
    struct Pending
    {
        QByteArray contents;
        std::optional<QFileDevice::Permissions> permissions;
        Failure onFailure;
    };

    void run();

    const WriteFunction m_writeFile;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_written;
    // Paths in the order of their oldest waiting write, each once.
    std::deque<QString> m_order;
    QHash<QString, Pending> m_pending;
    QString m_writing;
    bool m_stopping = false;
    std::thread m_thread;
};
