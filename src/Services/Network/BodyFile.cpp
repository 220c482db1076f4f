/*
 * Writes an answer's body to a new file through a raw descriptor, which also marks ownership:
 * while it is 0 or more the destructor deletes the file, and keep() hands the file over by setting
 * it to -1.
 */
#include "Services/Network/BodyFile.h"

#include <QFile>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

BodyFile::BodyFile(QString path)
    : m_path(std::move(path))
    , m_descriptor(::open(QFile::encodeName(m_path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600))
{}

BodyFile::~BodyFile()
{
    // Only a file this object made and did not keep is removed: a failed open must not take
    // another's.
    if (m_descriptor < 0)
        return;
    ::close(m_descriptor);
    ::unlink(QFile::encodeName(m_path).constData());
}

bool BodyFile::append(const char *data, qint64 count)
{
    // A write may take fewer bytes than offered, so the rest goes round again; an interrupted
    // write is simply repeated.
    while (count > 0 && m_descriptor >= 0) {
        const ssize_t written = ::write(m_descriptor, data, static_cast<size_t>(count));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        count -= written;
        m_size += written;
    }
    return count == 0;
}

bool BodyFile::keep()
{
    if (m_descriptor < 0)
        return false;
    // The descriptor is given up before the result is known, so the destructor cannot close it
    // twice.
    const bool closed = ::close(std::exchange(m_descriptor, -1)) == 0;
    if (!closed)
        ::unlink(QFile::encodeName(m_path).constData());
    return closed;
}
