/*
 * Puts the default calendar store in "Calendars" under the data directory.
 */
#include "Platform/EventStore.h"

#include "Platform/AppPaths.h"

QString EventStore::defaultRootPath()
{
    return AppPaths::dataDirectory() + QStringLiteral("/Calendars");
}
