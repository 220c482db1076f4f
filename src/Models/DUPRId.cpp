/*
 * Strips what surrounds a pasted ID, then accepts only 4 to 10 ASCII letters and digits with at
 * least one letter. "ID: #ab12cd" gives "AB12CD".
 */
#include "Models/DUPRId.h"

namespace {

bool isEdgeNoise(QChar character)
{
    // Blanks and tabs only: a line break inside the text is kept and fails the ID.
    return character.category() == QChar::Separator_Space || character == QLatin1Char('\t') ||
           character == QLatin1Char('(') || character == QLatin1Char(')') ||
           character == QLatin1Char('#');
}

bool isAsciiLetter(QChar character)
{
    return (character >= QLatin1Char('A') && character <= QLatin1Char('Z')) ||
           (character >= QLatin1Char('a') && character <= QLatin1Char('z'));
}

bool isAsciiDigit(QChar character)
{
    return character >= QLatin1Char('0') && character <= QLatin1Char('9');
}

} // namespace

std::optional<QString> DUPRId::parse(const QString &text)
{
    QString candidate = text.trimmed();
    // Only three characters go; a blank after the colon is left for the edge trimming below.
    if (candidate.toLower().startsWith(QStringLiteral("id:")))
        candidate.remove(0, 3);

    qsizetype first = 0;
    qsizetype last = candidate.size();
    while (first < last && isEdgeNoise(candidate.at(first)))
        ++first;
    while (last > first && isEdgeNoise(candidate.at(last - 1)))
        --last;
    candidate = candidate.mid(first, last - first);

    // Measured after trimming, so brackets and a label do not count towards the length.
    if (candidate.size() < 4 || candidate.size() > 10)
        return std::nullopt;
    bool hasLetter = false;
    for (const QChar character : std::as_const(candidate)) {
        if (isAsciiLetter(character))
            hasLetter = true;
        else if (!isAsciiDigit(character))
            return std::nullopt;
    }
    // Digits alone are refused, so "123456" is not taken for an ID.
    if (!hasLetter)
        return std::nullopt;
    return candidate.toUpper();
}
