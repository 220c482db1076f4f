#include "ViewModels/Logs/LogOutputStyle.h"

#include "Models/TextFind.h"

namespace LogOutputStyle {

namespace {

const QString marker = QStringLiteral("~~");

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
    return character == QLatin1Char('\t') || character.category() == QChar::Separator_Space;
}

// Every break character ends a line of its own, so "\r\n" leaves an empty line between.
QList<QStringView> lines(const QString &text)
{
    QList<QStringView> result;
    qsizetype start = 0;
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (isLineBreak(text.at(index))) {
            result.append(QStringView(text).mid(start, index - start));
            start = index + 1;
        }
    }
    result.append(QStringView(text).mid(start));
    return result;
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

void appendLine(QList<StyledRun> &runs, QStringView line, const QString &query, bool blankQuery)
{
    const LineColor color = lineColor(line.toString());
    const QList<QStringView> pieces = line.split(marker);
    for (qsizetype index = 0; index < pieces.size(); ++index) {
        const bool struck = index % 2 == 1;
        const QString piece = pieces.at(index).toString();
        // Cutting into segments is costly; most pieces hold no match at all.
        if (blankQuery || !TextFind::matches(query, {piece})) {
            if (!piece.isEmpty())
                runs.append({piece, false, false, struck, color});
            continue;
        }
        for (const TextFind::Segment &segment : TextFind::segments(piece, query)) {
            if (segment.text.isEmpty())
                continue;
            runs.append({segment.text, segment.isMatch, segment.isMatch, struck, color});
        }
    }
}

} // namespace

LineColor lineColor(const QString &line)
{
    const QStringView trimmed = trimmedBlanks(line);
    if (trimmed.startsWith(QLatin1Char('+')))
        return LineColor::green;
    if (trimmed.startsWith(QChar(0x2713)))
        return LineColor::orange;
    if (trimmed.startsWith(QChar(0x2717)))
        return LineColor::red;
    return LineColor::primary;
}

QList<StyledRun> combinedLogText(const QString &text, const QString &query)
{
    QList<StyledRun> runs;
    const QList<QStringView> all = lines(text);
    const bool blankQuery = TextFind::isBlank(query);
    for (qsizetype index = 0; index < all.size(); ++index) {
        if (index > 0)
            runs.append({QStringLiteral("\n")});
        appendLine(runs, all.at(index), query, blankQuery);
    }
    return runs;
}

} // namespace LogOutputStyle
