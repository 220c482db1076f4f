/*
 * Makes the titles by which the program knows its own calendars and lists, and reads the club back
 * out of one. A label read back has the capitalised spelling, not the one given.
 */
#include "Services/EventStore/EventKitNaming.h"

namespace EventKitNaming {

namespace {

// A straight or curly apostrophe keeps a word going, so "dink's" becomes "Dink's" and not
// "Dink'S".
bool continuesWord(QChar previous)
{
    return previous.isLetterOrNumber() || previous == QLatin1Char('\'') ||
           previous == QChar(0x2019);
}

QString capitalized(const QString &name)
{
    QString out;
    out.reserve(name.size());
    QChar previous(QLatin1Char(' '));
    for (const QChar character : name) {
        const QChar plain =
            character.category() == QChar::Other_Control ? QChar(QLatin1Char(' ')) : character;
        out += continuesWord(previous) ? plain.toLower() : plain.toUpper();
        previous = plain;
    }
    return out;
}

} // namespace

QString title(const QString &forClubName)
{
    if (forClubName.isEmpty())
        return baseTitle;
    return clubTitlePrefix + capitalized(forClubName);
}

bool isProgramTitle(const QString &title)
{
    return title == baseTitle || title.startsWith(clubTitlePrefix);
}

QString clubLabel(const QString &ofTitle)
{
    if (!ofTitle.startsWith(clubTitlePrefix))
        return {};
    return ofTitle.mid(clubTitlePrefix.size());
}

} // namespace EventKitNaming
