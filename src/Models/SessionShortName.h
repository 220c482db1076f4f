#pragma once

#include <QString>

// A session title as the booking texts and pickers show it: the open-play prefix the club puts
// before every level is dropped (exact, case-sensitive); any other title stays whole.
namespace SessionShortName {

inline const QString openPlayPrefix = QStringLiteral("Pickleball Open Play : ");

QString of(const QString &name);

} // namespace SessionShortName
