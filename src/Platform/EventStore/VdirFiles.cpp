#include "Platform/EventStore/VdirFiles.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <thread>
#include <type_traits>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString temporarySuffix = QStringLiteral(".ondrel-tmp");
constexpr qsizetype flushingThreads = 8;

VdirFiles::Stamp stampOf(const struct stat &status)
{
    return {.size = status.st_size,
            .modifiedNanoseconds =
                qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

struct DirectoryCloser
{
    void operator()(DIR *directory) const { closedir(directory); }
};

struct AnyName
{
    bool operator()(const char *) const { return true; }
};

// Calls visit(name, status) for every entry of the folder but "." and "..", or
// visit(name, status, mayBeLink) when it takes that too. Only names `wanted` takes are looked
// at: a stat per entry is most of the cost in a large folder.
template<typename Visit, typename Wanted = AnyName>
void forEachEntry(const QString &folder, Visit visit, Wanted wanted = {})
{
    const QByteArray native = QFile::encodeName(folder);
    std::unique_ptr<DIR, DirectoryCloser> directory(opendir(native.constData()));
    if (!directory)
        return;
    const int descriptor = dirfd(directory.get());
    while (const dirent *entry = readdir(directory.get())) {
        const char *name = entry->d_name;
        if ((name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) ||
            !wanted(name))
            continue;
        struct stat status;
        if (fstatat(descriptor, name, &status, 0) != 0)
            continue;
        if constexpr (std::is_invocable_v<Visit, const QString &, const struct stat &, bool>)
            visit(QString::fromUtf8(name), status,
                  entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN);
        else
            visit(QString::fromUtf8(name), status);
    }
}

// A regular file open for reading, or -1. Opened without waiting, so that a pipe or a device put
// in a file's place is turned away instead of blocking the caller.
struct OpenFile
{
    int descriptor = -1;

    OpenFile(const QString &path, VdirFiles::Links links, struct stat &status)
    {
        const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK |
                          (links == VdirFiles::Links::refuse ? O_NOFOLLOW : 0);
        descriptor = ::open(QFile::encodeName(path).constData(), flags);
        if (descriptor >= 0 && (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))) {
            ::close(descriptor);
            descriptor = -1;
        }
    }
    ~OpenFile()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
};

bool syncFile(const QString &path)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool synced = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return synced;
}

bool byBytes(const QString &left, const QString &right)
{
    return left.toUtf8() < right.toUtf8();
}

} // namespace

std::optional<VdirFiles::Stamp> VdirFiles::stamp(const QString &path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return stampOf(status);
}

QStringList VdirFiles::subfolders(const QString &path)
{
    QStringList names;
    forEachEntry(path, [&](const QString &name, const struct stat &status) {
        if (!name.startsWith(QLatin1Char('.')) && S_ISDIR(status.st_mode))
            names.append(name);
    });
    std::sort(names.begin(), names.end(), byBytes);
    return names;
}

std::vector<std::pair<QString, VdirFiles::Stamp>> VdirFiles::itemFiles(const QString &folder)
{
    bool linked = false;
    return itemFiles(folder, linked);
}

std::vector<std::pair<QString, VdirFiles::Stamp>> VdirFiles::itemFiles(const QString &folder,
                                                                       bool &linked)
{
    std::vector<std::pair<QString, Stamp>> files;
    linked = false;
    forEachEntry(folder, [&](const QString &name, const struct stat &status, bool mayBeLink) {
        if (!name.startsWith(QLatin1Char('.')) && name.endsWith(QLatin1String(".ics")) &&
            S_ISREG(status.st_mode)) {
            files.emplace_back(name, stampOf(status));
            linked = linked || mayBeLink;
        }
    });
    return files;
}

QStringList VdirFiles::temporaryFiles(const QString &folder)
{
    QStringList names;
    const QByteArray suffix = temporarySuffix.toUtf8();
    forEachEntry(
        folder,
        [&](const QString &name, const struct stat &status) {
            if (S_ISREG(status.st_mode))
                names.append(name);
        },
        [&](const char *name) { return name[0] == '.' && QByteArrayView(name).endsWith(suffix); });
    return names;
}

std::optional<QByteArray> VdirFiles::readAtMost(const QString &path, qint64 limit, Links links)
{
    struct stat status;
    const OpenFile file(path, links, status);
    if (file.descriptor < 0 || status.st_size > limit)
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(qsizetype(status.st_size));
    char buffer[16384];
    ssize_t step = 0;
    // A file that grew since its size was looked at stops being read just past the limit.
    while (bytes.size() <= limit && (step = ::read(file.descriptor, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, step);
    if (step < 0 || bytes.size() > limit)
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> VdirFiles::readShortLines(const QString &path, const LineBounds &bounds)
{
    struct stat status;
    const OpenFile file(path, Links::follow, status);
    if (file.descriptor < 0 || status.st_size > bounds.file)
        return std::nullopt;
    QByteArray kept;
    QByteArray line;
    bool dropping = false;
    bool atLineStart = true;
    qint64 total = 0;
    const auto endLine = [&] {
        if (!dropping)
            kept.append(line);
        line.clear();
        dropping = false;
        return kept.size() <= bounds.kept;
    };
    char buffer[65536];
    ssize_t step = 0;
    while (total <= bounds.file && (step = ::read(file.descriptor, buffer, sizeof buffer)) > 0) {
        total += step;
        const QByteArrayView chunk(buffer, step);
        for (qsizetype position = 0; position < chunk.size();) {
            // A line that starts with a blank folds into the one before it.
            if (atLineStart && chunk[position] != ' ' && chunk[position] != '\t' && !endLine())
                return std::nullopt;
            const qsizetype end = chunk.indexOf('\n', position);
            const qsizetype stop = end < 0 ? chunk.size() : end + 1;
            if (!dropping)
                line.append(chunk.sliced(position, stop - position));
            if (line.size() > bounds.line) {
                dropping = true;
                line.clear();
            }
            atLineStart = end >= 0;
            position = stop;
        }
    }
    if (step < 0 || total > bounds.file || !endLine())
        return std::nullopt;
    return kept;
}

bool VdirFiles::writeSynced(const QString &path, const QByteArray &bytes)
{
    return write(path, bytes, true);
}

bool VdirFiles::write(const QString &path, const QByteArray &bytes, bool sync)
{
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return false;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t step = ::write(descriptor, bytes.constData() + written,
                                     static_cast<size_t>(bytes.size() - written));
        if (step <= 0) {
            ::close(descriptor);
            return false;
        }
        written += step;
    }
    // Without sync only the writing is started; syncFiles() is what the caller relies on.
    const bool synced = sync ? ::fsync(descriptor) == 0
                             : (::sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE), true);
    return ::close(descriptor) == 0 && synced;
}

bool VdirFiles::syncFiles(const QStringList &paths)
{
    std::atomic<qsizetype> next = 0;
    std::atomic<bool> failed = false;
    const auto syncSome = [&] {
        for (qsizetype index = next++; index < paths.size() && !failed; index = next++) {
            if (!syncFile(paths.at(index)))
                failed = true;
        }
    };
    // Flushes waited on side by side share the disk's cache flushes; one after another, each
    // would wait for its own.
    std::vector<std::thread> helpers;
    const qsizetype helperCount = std::min(flushingThreads, paths.size()) - 1;
    for (qsizetype helper = 0; helper < helperCount; ++helper)
        helpers.emplace_back(syncSome);
    syncSome();
    for (std::thread &helper : helpers)
        helper.join();
    return !failed;
}

bool VdirFiles::syncFolder(const QString &path)
{
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool synced = ::fsync(descriptor) == 0;
    ::close(descriptor);
    return synced;
}

QString VdirFiles::temporarySibling(const QString &folder, const QString &fileName)
{
    return folder + QStringLiteral("/.") + fileName + temporarySuffix;
}
