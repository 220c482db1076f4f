#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

// Writes a whole file so that readers see either the old or the new content, never a mix.
class AtomicFile
{
public:
    static constexpr QFileDevice::Permissions ownerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    // Creates missing parent folders. With permissions given, the new file gets exactly those.
    static bool write(const QString &path, const QByteArray &contents,
                      std::optional<QFileDevice::Permissions> permissions = std::nullopt);
};
