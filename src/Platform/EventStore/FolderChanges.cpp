/*
 * Keeps a set of folder paths for which no inotify event has been taken in since their last check.
 * beginCheck() puts a path in the set before its files are examined, collect() drains the kernel
 * queue and takes out the paths that events came for, and isQuiet() merely looks a path up, so its
 * answer is as fresh as the last collect(). Two hashes map paths and watch numbers to each other
 * and have to change together.
 */
#include "Platform/EventStore/FolderChanges.h"

#include <QFile>

#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace {

constexpr uint32_t heardEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                 IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                 IN_ONLYDIR;

bool isLocalFileSystem(const QByteArray &path)
{
    struct statfs status;
    // A path that cannot be examined counts as not local, so it gets no watch.
    if (::statfs(path.constData(), &status) != 0)
        return false;
    switch (status.f_type) {
    case EXT4_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

} // namespace

FolderChanges::FolderChanges()
    : m_descriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{}

FolderChanges::~FolderChanges()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

void FolderChanges::collect()
{
    if (m_descriptor < 0)
        return;
    alignas(inotify_event) std::array<char, 16384> buffer;
    ssize_t length = 0;
    // The descriptor is non-blocking: with the queue empty, read() returns -1 and the loop ends
    // instead of waiting.
    while ((length = ::read(m_descriptor, buffer.data(), buffer.size())) > 0) {
        for (ssize_t offset = 0; offset < length;) {
            inotify_event event;
            std::memcpy(&event, buffer.data() + offset, sizeof event);
            // A name of event.len bytes follows the fixed header, so a 16-byte header with a
            // 16-byte name moves the offset by 32.
            offset += ssize_t(sizeof event) + event.len;
            if (event.mask & IN_Q_OVERFLOW) {
                // Events were lost and nothing tells for which folders, so none can stay quiet.
                m_quiet.clear();
                continue;
            }
            m_quiet.remove(m_pathsByWatch.value(event.wd));
            // The watch follows the folder itself: once it moves or goes, the path is another's.
            if ((event.mask & IN_MOVE_SELF) && m_pathsByWatch.contains(event.wd))
                inotify_rm_watch(m_descriptor, event.wd);
            if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF))
                forgetWatch(event.wd);
        }
    }
}

bool FolderChanges::isQuiet(const QString &path) const
{
    return m_quiet.contains(path);
}

void FolderChanges::beginCheck(const QString &path)
{
    m_quiet.remove(path);
    if (m_descriptor < 0)
        return;
    const QByteArray native = QFile::encodeName(path);
    if (!m_watchesByPath.contains(path)) {
        if (!isLocalFileSystem(native))
            return;
        const int watch = inotify_add_watch(m_descriptor, native.constData(), heardEvents);
        if (watch < 0)
            return;
        // The same folder under a second path shares the watch: neither counts as quiet.
        if (m_pathsByWatch.contains(watch)) {
            forgetWatch(watch);
            return;
        }
        m_pathsByWatch.insert(watch, path);
        m_watchesByPath.insert(path, watch);
    }
    m_quiet.insert(path);
}

void FolderChanges::forget(const QString &path)
{
    m_quiet.remove(path);
    const auto watch = m_watchesByPath.constFind(path);
    if (watch == m_watchesByPath.cend())
        return;
    // The kernel call comes first because forgetWatch() erases the hash entry this iterator points
    // to.
    inotify_rm_watch(m_descriptor, *watch);
    forgetWatch(*watch);
}

void FolderChanges::forgetWatch(int watch)
{
    const QString path = m_pathsByWatch.take(watch);
    m_watchesByPath.remove(path);
    m_quiet.remove(path);
}
