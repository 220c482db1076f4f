#pragma once

#include "Platform/LocalizedError.h"

#include <QString>

// Why a check or an install stopped. The domain and code tell the kinds apart; the description is
// shown to the member as it stands.
class UpdateError : public LocalizedError
{
public:
    static inline const QString domain = QStringLiteral("Ondrel.updates");
    // A non-install layout: the check works, installing is refused.
    static inline const QString devDomain = QStringLiteral("Ondrel.devUpdates");

    enum Code
    {
        noUpdate = 1001,
        feedUnavailable = 2001,
        feedInvalid = 2002,
        insecureAddress = 2003,
        downloadFailed = 3001,
        archiveTooLarge = 3002,
        badSignature = 3003,
        badArchive = 3004,
        doesNotStart = 3005,
        notNewer = 3006,
        installFailed = 4001,
        notInstallable = 4002
    };

    UpdateError(QString errorDomain, int code, QString description)
        : m_domain(std::move(errorDomain))
        , m_code(code)
        , m_description(std::move(description))
    {}
    UpdateError(Code code, QString description)
        : UpdateError(domain, code, std::move(description))
    {}

    const QString &errorDomain() const { return m_domain; }
    int code() const { return m_code; }
    QString description() const override { return m_description; }
    // A verdict about the release itself, reached over bytes its signature vouches for (or too
    // many to fetch): fetching it again would end the same way. A bad signature, a broken
    // download or a failing disk is not one: those bytes may not be the release at all.
    bool refusesRelease() const
    {
        return m_domain == domain && (m_code == archiveTooLarge || m_code == badArchive ||
                                      m_code == doesNotStart || m_code == notNewer);
    }

private:
    QString m_domain;
    int m_code;
    QString m_description;
};
