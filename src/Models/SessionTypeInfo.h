#pragma once

#include <QList>
#include <QString>

// How the pages name and explain a session type or priority key.
struct SessionTypeInfo
{
    QString key;
    QString displayName;
    QString detail;

    bool operator==(const SessionTypeInfo &) const = default;

    // One entry per session type, in the types' own order (unknown last).
    static const QList<SessionTypeInfo> &all();
};
