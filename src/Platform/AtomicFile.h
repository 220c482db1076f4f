#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

// Writes a whole file so that readers see either the old or the new content, never a mix. The new
// content goes to a temporary sibling named "<file name>.XXXXXX" that replaces the file only once
// every byte has reached the disk; on any failure the old file stays as it was.
class AtomicFile
{
public:
    static constexpr QFileDevice::Permissions ownerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    // Creates missing parent folders (owner-only). With permissions given, the new file gets
    // exactly those; otherwise it keeps the old file's, or gets the usual ones for a new file.
    // The reason on failure, such as "No space left on device".
    static std::optional<QString>
    replace(const QString &path, const QByteArray &contents,
            std::optional<QFileDevice::Permissions> permissions = std::nullopt);
    // As replace, true on success.
    static bool write(const QString &path, const QByteArray &contents,
                      std::optional<QFileDevice::Permissions> permissions = std::nullopt)
    {
        return !replace(path, contents, permissions);
    }

    // As replace, but returns once the new content has replaced the file, before it has reached
    // the disk: a killed program still leaves the old or the new content whole. syncToDisk later
    // makes it durable.
    static std::optional<QString> replaceBeforeSync(const QString &path,
                                                    const QByteArray &contents);
    // Waits until the file's content and its entry in its folder are on the disk.
    static bool syncToDisk(const QString &path);

    // Whether a file name is that of a temporary sibling a save left behind when it was killed.
    static bool isLeftover(const QString &fileName);
};
