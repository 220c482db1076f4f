/*
 * Counts and cuts text at the grapheme boundaries Qt finds, so lengths are in visible characters
 * and not in QChars; the trimming compares single QChars.
 */
#include "Services/Network/Characters.h"

#include <QTextBoundaryFinder>

qsizetype Characters::count(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype result = 0;
    while (finder.toNextBoundary() != -1)
        ++result;
    return result;
}

// A count of zero or less gives an empty text, and one past the end gives the whole text: "abc"
// cut to 5 stays "abc".
QString Characters::prefix(const QString &text, qsizetype count)
{
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    qsizetype position = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            return text;
        position = next;
        ++seen;
    }
    return text.left(position);
}

QString Characters::trimmedBlanksAndTabs(const QString &text)
{
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}
