#include "Services/Update/UpdateArchive.h"

#include "Services/Update/UpdateError.h"
#include "Services/Update/UpdateFeedParser.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>

#include <climits>
#include <memory>

#include <sys/stat.h>

namespace {

constexpr qsizetype quotedLength = 200;

struct ReadDeleter
{
    void operator()(archive *handle) const { archive_read_free(handle); }
};
struct WriteDeleter
{
    void operator()(archive *handle) const { archive_write_free(handle); }
};

[[noreturn]] void refuse(const QString &why)
{
    // The reason may quote the archive's own names.
    throw UpdateError(UpdateError::badArchive,
                      QStringLiteral("The update archive is damaged or unsafe: ") +
                          UpdateFeedParser::bounded(why, quotedLength));
}

// A full disk or a failing one says nothing about the archive: the next attempt may go through.
[[noreturn]] void failWriting()
{
    throw UpdateError(UpdateError::installFailed,
                      QStringLiteral("The update could not be written to the disk."));
}

// The writer's own refusals (a path through a link, a ".." step) carry no system error; any
// other failure comes from the disk.
void requireWritten(archive *writer, int status)
{
    if (status == ARCHIVE_OK)
        return;
    if (archive_errno(writer) > 0)
        failWriting();
    refuse(QString::fromUtf8(archive_error_string(writer)));
}

bool staysInside(const QString &relativePath)
{
    if (relativePath.isEmpty() || relativePath.startsWith(QLatin1Char('/')))
        return false;
    return !relativePath.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

// A symbolic link's target counts from the link's own folder.
bool linkStaysInside(const QString &entryPath, const QString &target)
{
    if (target.isEmpty() || target.startsWith(QLatin1Char('/')))
        return false;
    QStringList parts = entryPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts.removeLast();
    for (const QString &part : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QStringLiteral("..")) {
            if (parts.isEmpty())
                return false;
            parts.removeLast();
        } else if (part != QStringLiteral(".")) {
            parts.append(part);
        }
    }
    return true;
}

// A longer path makes the writer step into folders one by one with chdir, which moves the
// working folder of every thread.
QByteArray placedPath(const QString &path)
{
    QByteArray encoded = QFile::encodeName(path);
    if (encoded.size() >= PATH_MAX)
        refuse(QStringLiteral("an entry's path is too long."));
    return encoded;
}

// Entries are written by absolute path under the folder's symlink-free name, after the checks
// above refused absolute paths and ".." steps; no working folder changes, as that would move
// every thread's.
void placeUnder(const QString &inside, archive_entry *entry)
{
    const QByteArray path =
        placedPath(inside + QLatin1Char('/') + QString::fromUtf8(archive_entry_pathname(entry)));
    archive_entry_copy_pathname(entry, path.constData());
    if (const char *hardlink = archive_entry_hardlink(entry)) {
        // Through no link: the file it names is the one the archive put there.
        const QString target =
            QDir::cleanPath(inside + QLatin1Char('/') + QString::fromUtf8(hardlink));
        if (QFileInfo(target).canonicalFilePath() != target)
            refuse(QStringLiteral("a link points outside its folder."));
        archive_entry_copy_hardlink(entry, placedPath(target).constData());
    }
}

// The modes are the program's, not the archive's: folders and programs 0755, other files 0644,
// so nothing unpacked is locked against its owner or open to anyone else's writing.
void setMode(archive_entry *entry)
{
    const bool searchable =
        archive_entry_filetype(entry) == AE_IFDIR || (archive_entry_perm(entry) & S_IXUSR) != 0;
    archive_entry_set_perm(entry, searchable ? 0755 : 0644);
}

void checkEntry(archive_entry *entry)
{
    const QString path = QString::fromUtf8(archive_entry_pathname(entry));
    if (!staysInside(path))
        refuse(QStringLiteral("an entry points outside its folder."));
    if (const char *hardlink = archive_entry_hardlink(entry)) {
        if (!staysInside(QString::fromUtf8(hardlink)))
            refuse(QStringLiteral("a link points outside its folder."));
        return;
    }
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
    case AE_IFDIR:
        return;
    case AE_IFLNK:
        if (!linkStaysInside(path, QString::fromUtf8(archive_entry_symlink(entry))))
            refuse(QStringLiteral("a link points outside its folder."));
        return;
    default:
        refuse(QStringLiteral("an entry is not a file, a folder or a link."));
    }
}

[[noreturn]] void refuseSize()
{
    throw UpdateError(UpdateError::archiveTooLarge,
                      QStringLiteral("The update is too large to unpack."));
}

// Writes no more than the entry's own size said, so the total counted up front holds.
void copyData(archive *reader, archive *writer, qint64 declaredSize)
{
    const void *block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            return;
        if (status != ARCHIVE_OK)
            refuse(QString::fromUtf8(archive_error_string(reader)));
        if (offset < 0 || offset + static_cast<qint64>(size) > declaredSize)
            refuseSize();
        requireWritten(writer,
                       static_cast<int>(archive_write_data_block(writer, block, size, offset)));
    }
}

std::unique_ptr<archive, ReadDeleter> openReader(const QString &archivePath)
{
    constexpr size_t blockSize = 64 * 1024;
    std::unique_ptr<archive, ReadDeleter> reader(archive_read_new());
    archive_read_support_filter_xz(reader.get());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(),
                                   blockSize) != ARCHIVE_OK)
        refuse(QString::fromUtf8(archive_error_string(reader.get())));
    return reader;
}

// Reads the headers alone and stops at the first that passes the limits.
qint64 unpackedSize(const QString &archivePath)
{
    const std::unique_ptr<archive, ReadDeleter> reader = openReader(archivePath);
    archive_entry *entry = nullptr;
    qint64 total = 0;
    qint64 entries = 0;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            return total;
        if (status != ARCHIVE_OK)
            refuse(QString::fromUtf8(archive_error_string(reader.get())));
        const qint64 size = archive_entry_size(entry);
        if (size < 0)
            refuse(QStringLiteral("an entry has no size."));
        total += size;
        if (total > UpdateArchive::maximumUnpackedSize || ++entries > UpdateArchive::maximumEntries)
            refuseSize();
    }
}

void requireFreeSpace(const QString &folder, qint64 needed)
{
    QStorageInfo storage(folder);
    storage.refresh();
    if (storage.isValid() && storage.bytesAvailable() < needed)
        throw UpdateError(UpdateError::installFailed,
                          QStringLiteral("There is not enough free disk space for the update."));
}

// The system's own resolution of every unpacked link, after all of them exist: a chain of links
// that each stay inside on their own can still lead out together.
void requireLinksInside(const QString &folder)
{
    const QString inside = QFileInfo(folder).canonicalFilePath();
    QDirIterator links(folder,
                       QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (links.hasNext()) {
        const QFileInfo link = links.nextFileInfo();
        if (!link.isSymLink())
            continue;
        const QString target = link.canonicalFilePath();
        if (target.isEmpty() || (target != inside && !target.startsWith(inside + QLatin1Char('/'))))
            refuse(QStringLiteral("a link leads outside its folder or to nothing."));
    }
}

} // namespace

void UpdateArchive::extract(const QString &archivePath, const QString &folder)
{
    requireFreeSpace(folder, unpackedSize(archivePath));
    const std::unique_ptr<archive, ReadDeleter> reader = openReader(archivePath);

    std::unique_ptr<archive, WriteDeleter> writer(archive_write_disk_new());
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                     ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                     ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM);
    const QString inside = QFileInfo(folder).canonicalFilePath();
    if (inside.isEmpty())
        refuse(QStringLiteral("the target folder cannot be entered."));
    archive_entry *entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK)
            refuse(QString::fromUtf8(archive_error_string(reader.get())));
        checkEntry(entry);
        placeUnder(inside, entry);
        setMode(entry);
        requireWritten(writer.get(), archive_write_header(writer.get(), entry));
        if (archive_entry_size(entry) > 0)
            copyData(reader.get(), writer.get(), archive_entry_size(entry));
        requireWritten(writer.get(), archive_write_finish_entry(writer.get()));
    }
    requireWritten(writer.get(), archive_write_close(writer.get()));
    requireLinksInside(folder);
}
