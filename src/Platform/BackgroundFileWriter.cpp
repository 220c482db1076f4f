/*
 * Queues whole-file writes from many callers and carries them out one at a time on one thread.
 * write stores the newest content for a path, and run takes paths in turn, does the write without
 * the lock and then wakes the waiters. m_mutex guards the queue, m_writing and m_stopping.
 */
#include "Platform/BackgroundFileWriter.h"

#include "Platform/AtomicFile.h"

BackgroundFileWriter::BackgroundFileWriter(WriteFunction writeFile)
    : m_writeFile(writeFile
                      ? std::move(writeFile)
                      : WriteFunction([](const QString &path, const QByteArray &contents,
                                         std::optional<QFileDevice::Permissions> permissions) {
                            return AtomicFile::replace(path, contents, permissions);
                        }))
    , m_thread([this] { run(); })
{}

BackgroundFileWriter::~BackgroundFileWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        // Set under the lock so that run cannot miss it between testing its condition and going to
        // sleep.
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

BackgroundFileWriter &BackgroundFileWriter::shared()
{
    // Never destroyed: stores that are themselves destroyed after main() still wait on it. The
    // program waits for its last writes before main() returns.
    static BackgroundFileWriter *const writer = new BackgroundFileWriter;
    return *writer;
}

void BackgroundFileWriter::write(const QString &path, QByteArray contents,
                                 std::optional<QFileDevice::Permissions> permissions,
                                 Failure onFailure)
{
    std::unique_lock lock(m_mutex);
    const bool queued = m_pending.contains(path);
    // Replaces the whole entry, so the failure callback of a superseded write is dropped with its
    // content.
    m_pending.insert(path, Pending{std::move(contents), permissions, std::move(onFailure)});
    // A path already waiting keeps its place in the queue.
    if (!queued)
        m_order.push_back(path);
    lock.unlock();
    m_wake.notify_one();
}

void BackgroundFileWriter::waitFor(const QString &path)
{
    std::unique_lock lock(m_mutex);
    m_written.wait(lock, [&] { return !m_pending.contains(path) && m_writing != path; });
}

void BackgroundFileWriter::waitForAll()
{
    std::unique_lock lock(m_mutex);
    m_written.wait(lock, [this] { return m_order.empty() && m_writing.isEmpty(); });
}

void BackgroundFileWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_order.empty(); });
        // Tested instead of m_stopping, so that queued writes are finished before the thread ends.
        if (m_order.empty())
            return;
        const QString path = m_order.front();
        m_order.pop_front();
        const Pending pending = m_pending.take(path);
        // Set before unlocking, so that waiters see no gap between queued and under way.
        m_writing = path;
        lock.unlock();
        const std::optional<QString> failure =
            m_writeFile(path, pending.contents, pending.permissions);
        // The path still counts as under way here, so a callback may queue writes but must not
        // wait for this path or for all.
        if (failure && pending.onFailure)
            pending.onFailure(*failure);
        lock.lock();
        m_writing.clear();
        m_written.notify_all();
    }
}
