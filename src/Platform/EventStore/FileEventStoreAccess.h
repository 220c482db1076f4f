#pragma once

#include "Platform/EventStore/EventStoreAccess.h"

#include <QString>

class UserDefaults;

// Access to the calendar folder: the kinds granted are kept in the user default
// "eventStoreAccess"; a kind has full access while it is granted and the folder can be written.
class FileEventStoreAccess final : public EventStoreAccess
{
public:
    static inline const QString defaultsKey = QStringLiteral("eventStoreAccess");

    FileEventStoreAccess(UserDefaults &defaults, QString rootPath);

    AuthorizationStatus status(EntityType type) const override;
    // Creates the folder and records the grant.
    AuthorizationStatus request(EntityType type) override;

private:
    bool isGranted(EntityType type) const;
    bool rootUsable() const;

    UserDefaults &m_defaults;
    QString m_rootPath;
};
