#pragma once

#include <QString>

// The XDG folders of the program, each ending in "Ondrel".
class AppPaths
{
public:
    static QString configDirectory(); // $XDG_CONFIG_HOME/Ondrel: settings and user defaults
    static QString cacheDirectory();  // $XDG_CACHE_HOME/Ondrel: the session caches
    static QString stateDirectory();  // $XDG_STATE_HOME/Ondrel: logs and crash reports
    static QString dataDirectory();   // $XDG_DATA_HOME/Ondrel: the calendars

    static QString logDirectory() { return stateDirectory() + QStringLiteral("/logs"); }

    // At start: makes the program's folders owner-only, also those an earlier version created
    // readable by all, and removes the temporary siblings of saves that were killed.
    static void prepareFolders();
};
