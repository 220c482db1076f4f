#pragma once

#include <QString>

// The titles of the calendars and reminder lists the program makes and looks for.
namespace EventKitNaming {

inline const QString baseTitle = QStringLiteral("Pickleball");
inline const QString clubTitlePrefix = QStringLiteral("Pickleball @ ");

// "Pickleball" for an empty name, else "Pickleball @ " and the name with each word capitalised.
// Line breaks and other control characters become blanks: the title is a one-line name.
QString title(const QString &forClubName);

// Exactly "Pickleball", or beginning with "Pickleball @ ".
bool isProgramTitle(const QString &title);

// The part after "Pickleball @ ", or "" for any other title.
QString clubLabel(const QString &ofTitle);

} // namespace EventKitNaming
