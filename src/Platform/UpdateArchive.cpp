/*
 * Unpacks an xz-compressed tar held in memory into a folder. Each entry passes the path and type
 * checks, has its permissions narrowed and is then written to disk, all while the target is the
 * working folder. Any failure throws an UpdateError, and the handle owners and the folder guard
 * clean up as the stack unwinds. Entries written before the failure stay in the folder.
 */
#include "Platform/UpdateArchive.h"

#include "Platform/UpdateError.h"

#include <QFile>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace {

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
    throw UpdateError(UpdateError::badArchive,
                      QStringLiteral("The update archive is damaged or unsafe: ") + why);
}

// Extraction works relative to the folder so libarchive's own refusal of absolute paths applies;
// the previous working folder comes back on every path out.
class WorkingFolder
{
public:
    // The old folder is kept as an open descriptor, so the way back does not depend on its path.
    // The working folder belongs to the whole process: relative paths in other threads follow it
    // too while this object lives.
    explicit WorkingFolder(const QString &folder)
        : m_previous(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_previous < 0 || ::chdir(QFile::encodeName(folder).constData()) != 0)
            refuse(QStringLiteral("the target folder cannot be entered."));
    }
    ~WorkingFolder()
    {
        if (m_previous >= 0) {
            [[maybe_unused]] const int ignored = ::fchdir(m_previous);
            ::close(m_previous);
        }
    }
    // A copy would close the same descriptor twice.
    WorkingFolder(const WorkingFolder &) = delete;
    WorkingFolder &operator=(const WorkingFolder &) = delete;

private:
    int m_previous;
};

// Only a whole ".." part is refused: "a..b" passes, while "a/../b" fails even though it would end
// up inside.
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
    // The entry path must already have passed staysInside, which leaves at least the one part
    // removed here.
    QStringList parts = entryPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts.removeLast();
    // For entry app/bin/x, the target ../lib/y walks from app/bin to app/lib/y and passes. With
    // ../../../y the third step up finds no parts left and fails.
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

void checkEntry(archive_entry *entry)
{
    const QString path = QString::fromUtf8(archive_entry_pathname(entry));
    if (!staysInside(path))
        refuse(QStringLiteral("an entry points outside its folder."));
    // A hard link's target counts from the archive's root, not from the link's folder, so the
    // plain path test fits.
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
    // Devices, pipes and sockets end here.
    default:
        refuse(QStringLiteral("an entry is not a file, a folder or a link."));
    }
}

// Each block carries its own offset, so gaps in a sparse file are kept.
void copyData(archive *reader, archive *writer)
{
    const void *block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            return;
        // Warnings count as failures too, so a partly read file is not accepted.
        if (status != ARCHIVE_OK ||
            archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK)
            refuse(QString::fromUtf8(archive_error_string(reader)));
    }
}

} // namespace

void UpdateArchive::extract(const QByteArray &archiveBytes, const QString &folder)
{
    std::unique_ptr<archive, ReadDeleter> reader(archive_read_new());
    // Only xz and tar support is switched on; a zip file, for example, is refused.
    archive_read_support_filter_xz(reader.get());
    archive_read_support_format_tar(reader.get());
    // The reader works on the caller's bytes without copying them, so they must outlive it.
    if (archive_read_open_memory(reader.get(), archiveBytes.constData(),
                                 static_cast<size_t>(archiveBytes.size())) != ARCHIVE_OK)
        refuse(QString::fromUtf8(archive_error_string(reader.get())));

    std::unique_ptr<archive, WriteDeleter> writer(archive_write_disk_new());
    // libarchive repeats the path checks while writing and also refuses to write through symbolic
    // links already on disk, which the textual checks cannot see.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS |
                                                     ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                     ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                     ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM);
    const WorkingFolder inside(folder);
    archive_entry *entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK)
            refuse(QString::fromUtf8(archive_error_string(reader.get())));
        // The check must come before the header is written, since that creates the item on disk.
        // The mask below also drops write access for group and others: 04777 becomes 0755, and
        // 0666 becomes 0644.
        checkEntry(entry);
        // Set-id bits never come from a download.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0755);
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            refuse(QString::fromUtf8(archive_error_string(writer.get())));
        // Folders, links and empty files have no data to copy.
        if (archive_entry_size(entry) > 0)
            copyData(reader.get(), writer.get());
        // Finishing explicitly brings out late write errors for this entry.
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            refuse(QString::fromUtf8(archive_error_string(writer.get())));
    }
    // Closing applies folder times and permissions that were held back until the contents were
    // written, so it runs while the target is still the working folder.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        refuse(QString::fromUtf8(archive_error_string(writer.get())));
}
