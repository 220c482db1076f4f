/*
 * Supplies the order, stored names, labels and help texts of the title sections, and tells which
 * section is fixed in place. The lookups are switches without a default branch, so a compiler that
 * warns about unhandled enumerators points at each one that a new section still has to be added
 * to. The list in allCases is kept by hand and gets no such check.
 */
#include "SessionClassifier/TitleSection.h"

template<>
QList<TitleSection> allCases<TitleSection>()
{
    return {TitleSection::nameRating, TitleSection::date,     TitleSection::time,
            TitleSection::court,      TitleSection::location, TitleSection::waitlist};
}

QString rawValue(TitleSection section)
{
    // TitleSectionConfig::toJson writes these names under its "section" key, so changing one
    // changes the form of saved layouts, while the labels in displayName can change freely.
    switch (section) {
    case TitleSection::nameRating:
        return QStringLiteral("nameRating");
    case TitleSection::date:
        return QStringLiteral("date");
    case TitleSection::time:
        return QStringLiteral("time");
    case TitleSection::court:
        return QStringLiteral("court");
    case TitleSection::location:
        return QStringLiteral("location");
    case TitleSection::waitlist:
        return QStringLiteral("waitlist");
    }
    // Reached only by a value that matches no enumerator, such as one made by a cast; the result
    // is then a null string.
    return {};
}

QString displayName(TitleSection section)
{
    switch (section) {
    case TitleSection::nameRating:
        return QStringLiteral("Name & Rating");
    case TitleSection::date:
        return QStringLiteral("Date");
    case TitleSection::time:
        return QStringLiteral("Time");
    case TitleSection::court:
        return QStringLiteral("Court");
    case TitleSection::location:
        return QStringLiteral("Location");
    case TitleSection::waitlist:
        return QStringLiteral("Waitlist");
    }
    return {};
}

QString tooltip(TitleSection section)
{
    switch (section) {
    case TitleSection::nameRating:
        return QStringLiteral(
            "Session type and rating range (always first). E.g. \"Mandatory 3.0-3.75\"");
    case TitleSection::date:
        return QStringLiteral("Session date. E.g. \"Aug 1\"");
    case TitleSection::time:
        return QStringLiteral("Session time range. E.g. \"9:30–11:30AM\"");
    case TitleSection::court:
        return QStringLiteral(
            "Court assignment. E.g. \"Court 3\" — joined with Location using a space.");
    case TitleSection::location:
        return QStringLiteral(
            "Club location prefix. E.g. \"@Elmstead1\" — joined with Court using a space.");
    case TitleSection::waitlist:
        return QStringLiteral(
            "Player count: (👥 2/6) = 2 players in a session of 6; (👥 6/6 +3) = full, 3 "
            "waitlisted; (⏳ 2/5) = you're #2 on the waitlist; (👥 -3) = 3 open spots when the "
            "size isn't known. Only shown when booking window is open for Reminders.");
    }
    return {};
}

bool isLocked(TitleSection section)
{
    // The name and rating section is the only locked one, which matches the "always first" in its
    // tooltip.
    return section == TitleSection::nameRating;
}
