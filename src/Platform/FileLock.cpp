/*
 * Takes an exclusive flock by polling without blocking until a deadline, and counts nested holds
 * so that only the last release closes the descriptor, which gives the lock up.
 */
#include "Platform/FileLock.h"

#include <QFile>

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr std::chrono::milliseconds retryInterval(50);

} // namespace

FileLock::FileLock(QString path)
    : m_path(std::move(path))
{}

FileLock::~FileLock()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool FileLock::acquire(std::chrono::milliseconds patience)
{
    m_failure.reset();
    if (m_depth > 0) {
        ++m_depth;
        return true;
    }
    // O_CLOEXEC keeps a program started from here from inheriting the descriptor, which would hold
    // the lock on after this object closes its own.
    const int descriptor =
        ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        m_failure = errno;
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // The deadline is tested after a try, so a patience of 0 still makes one attempt.
    while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error != EWOULDBLOCK && error != EINTR)
            m_failure = error;
        if (m_failure || std::chrono::steady_clock::now() >= deadline) {
            ::close(descriptor);
            return false;
        }
        std::this_thread::sleep_for(retryInterval);
    }
    m_descriptor = descriptor;
    m_depth = 1;
    return true;
}

void FileLock::release()
{
    if (m_depth == 0 || --m_depth > 0)
        return;
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}
