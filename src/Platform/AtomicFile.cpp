#include "Platform/AtomicFile.h"

#include "Platform/PrivateFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

mode_t modeOf(QFileDevice::Permissions permissions)
{
    mode_t mode = 0;
    const std::pair<QFileDevice::Permission, mode_t> bits[] = {
        {QFileDevice::ReadOwner, S_IRUSR},  {QFileDevice::WriteOwner, S_IWUSR},
        {QFileDevice::ExeOwner, S_IXUSR},   {QFileDevice::ReadGroup, S_IRGRP},
        {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
        {QFileDevice::ReadOther, S_IROTH},  {QFileDevice::WriteOther, S_IWOTH},
        {QFileDevice::ExeOther, S_IXOTH}};
    for (const auto &[permission, bit] : bits) {
        if (permissions.testFlag(permission))
            mode |= bit;
    }
    return mode;
}

QByteArray randomSuffix()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray suffix(6, Qt::Uninitialized);
    for (char &letter : suffix)
        letter = letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))];
    return suffix;
}

// The temporary sibling being written; removed unless it replaced the file.
class TemporarySibling
{
public:
    TemporarySibling() = default;
    TemporarySibling(const TemporarySibling &) = delete;
    TemporarySibling &operator=(const TemporarySibling &) = delete;
    ~TemporarySibling()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        if (!m_name.isEmpty())
            ::unlink(m_name.constData());
    }

    // The error number on failure.
    int create(const QByteArray &target, mode_t mode)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            QByteArray name = target + '.' + randomSuffix();
            const int descriptor =
                ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (descriptor >= 0) {
                m_descriptor = descriptor;
                m_name = std::move(name);
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }

    int descriptor() const { return m_descriptor; }
    const QByteArray &name() const { return m_name; }

    // Every byte, or the error number. A short write is retried, so one that stops short for
    // good ends in the error that stopped it (such as ENOSPC or EFBIG).
    int writeAll(const QByteArray &contents) const
    {
        qsizetype done = 0;
        while (done < contents.size()) {
            const ssize_t written = ::write(m_descriptor, contents.constData() + done,
                                            static_cast<size_t>(contents.size() - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return written < 0 ? errno : EIO;
            done += written;
        }
        return 0;
    }

    // Closes and reports what the system said then; space can run out only now.
    int close(bool sync)
    {
        const int descriptor = std::exchange(m_descriptor, -1);
        if (sync && ::fsync(descriptor) != 0) {
            const int error = errno;
            ::close(descriptor);
            return error;
        }
        return ::close(descriptor) == 0 ? 0 : errno;
    }

    void keep() { m_name.clear(); }

private:
    int m_descriptor = -1;
    QByteArray m_name;
};

// Without `syncFirst` the rename may reach the disk before the content: a kill still leaves the
// old or the new content whole, only a power cut before the later sync may not.
std::optional<QString> replaceFile(const QString &path, const QByteArray &contents,
                                   std::optional<QFileDevice::Permissions> permissions,
                                   bool syncFirst)
{
    const QFileInfo info(path);
    if (!PrivateFolder::make(info.absolutePath()))
        return QStringLiteral("Couldn't create the folder ") + info.absolutePath();
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());

    struct stat existing
    {};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    TemporarySibling sibling;
    // The usual rights for a new file are 0666 less the umask, which open() applies itself.
    const mode_t createMode = permissions ? modeOf(*permissions) : mode_t(0666);
    if (const int error = sibling.create(target, createMode))
        return systemError(error);
    // Set before the rename so the content is never readable with wider rights.
    const std::optional<mode_t> exactMode =
        permissions ? std::optional(modeOf(*permissions))
                    : (exists ? std::optional(mode_t(existing.st_mode & 07777)) : std::nullopt);
    if (exactMode && ::fchmod(sibling.descriptor(), *exactMode) != 0)
        return systemError(errno);
    if (const int error = sibling.writeAll(contents))
        return systemError(error);
    if (const int error = sibling.close(syncFirst))
        return systemError(error);
    if (::rename(sibling.name().constData(), target.constData()) != 0)
        return systemError(errno);
    sibling.keep();
    return std::nullopt;
}

} // namespace

std::optional<QString> AtomicFile::replace(const QString &path, const QByteArray &contents,
                                           std::optional<QFileDevice::Permissions> permissions)
{
    return replaceFile(path, contents, permissions, true);
}

std::optional<QString> AtomicFile::replaceBeforeSync(const QString &path,
                                                     const QByteArray &contents)
{
    return replaceFile(path, contents, std::nullopt, false);
}

bool AtomicFile::syncToDisk(const QString &path)
{
    const QFileInfo info(path);
    const auto synced = [](const QString &name, int flags) {
        const int descriptor = ::open(QFile::encodeName(name).constData(), flags | O_CLOEXEC);
        if (descriptor < 0)
            return false;
        const bool done = ::fsync(descriptor) == 0;
        ::close(descriptor);
        return done;
    };
    return synced(info.absoluteFilePath(), O_RDONLY) &&
           synced(info.absolutePath(), O_RDONLY | O_DIRECTORY);
}

bool AtomicFile::isLeftover(const QString &fileName)
{
    // A name with an extension, then the six random letters or digits of a temporary sibling.
    static const QRegularExpression form(QStringLiteral("^.+\\.[^.]+\\.[A-Za-z0-9]{6}$"));
    return form.match(fileName).hasMatch();
}
