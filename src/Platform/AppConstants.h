#pragma once

#include <QString>

// Fixed names of the program that more than one part relies on.
struct AppConstants
{
    // The service name of every secret-store item; changing it orphans stored logins.
    static inline const QString bundleIdentifier = QStringLiteral("app.ondrel.Ondrel");
};
