#pragma once

#include <QString>

#include <optional>

// Program and special priority keys: "program:" or "special:", the club slug, ":", then the program
// or distinctive name, which may itself hold colons.
class SessionFamily
{
public:
    SessionFamily() = delete;

    static inline const QString programPrefix = QStringLiteral("program:");
    static inline const QString specialPrefix = QStringLiteral("special:");

    // Clinics, lessons and introductory sessions.
    static bool isProgram(const std::optional<QString> &category, const QString &name);
    // Never empty.
    static QString programName(const QString &from);
    // The title's words beyond the usual boilerplate, when any are left.
    static std::optional<QString> distinctiveName(const QString &from);

    static QString programKey(const QString &club, const QString &name);
    static QString specialKey(const QString &club, const QString &name);
    static QString clubSlug(const QString &club);

    static bool isProgram(const QString &key);
    static bool isLocationSpecific(const QString &key);
    static std::optional<QString> clubSlugOfKey(const QString &key);
    static std::optional<QString> displayNameOfKey(const QString &key);

private:
    static QString removeRatings(const QString &text);
    static QString tidy(const QString &text);
    static std::optional<QString> keyPart(const QString &key, int part);
};
