/*
 * Classifies single characters as line breaks or blanks, and trims blanks from both ends of a view
 * without copying.
 */
#include "ViewModels/Logs/LogLines.h"

namespace LogLines {

bool isLineBreak(QChar character)
{
    switch (character.unicode()) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

bool isBlank(QChar character)
{
    // The tab is a control character, outside Separator_Space, so it needs its own test.
    return character == QLatin1Char('\t') || character.category() == QChar::Separator_Space;
}

QStringView trimmedBlanks(QStringView line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isBlank(line.at(start)))
        ++start;
    while (end > start && isBlank(line.at(end - 1)))
        --end;
    return line.mid(start, end - start);
}

} // namespace LogLines
