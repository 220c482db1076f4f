#pragma once

#include <QString>

#include <optional>

// A folder only this user can reach, inside a folder others may write to (the runtime folder).
// Another user could have made the folder or a link in its place first; such a folder is refused,
// never used.
class PrivateFolder
{
public:
    // Creates the folder 0700 when missing; narrows an own folder to 0700. The reason when it
    // cannot be made or is not ours.
    static std::optional<QString> prepare(const QString &path);

    // Creates the folder and its missing parents owner-only (0700): the settings hold the DUPR ID
    // and the logs masked e-mails. True when the folder exists afterwards.
    static bool make(const QString &path);
};
