/*
 * Turns an entry's output into a flat list of styled runs. combinedLogText cuts the text into
 * lines; appendLine gives each line one colour by its first non-blank character, splits it at "~~"
 * and splits the pieces again at matches of the query. The line views point into the caller's
 * text, while the runs hold their own copies.
 */
#include "ViewModels/Logs/LogOutputStyle.h"

#include "Models/TextFind.h"
#include "ViewModels/Logs/LogLines.h"

namespace LogOutputStyle {

namespace {

const QString marker = QStringLiteral("~~");

using LogLines::isLineBreak;
using LogLines::trimmedBlanks;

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
    // The last line has no break after it. An empty text gives one empty line, and so no runs.
    result.append(QStringView(text).mid(start));
    return result;
}

void appendLine(QList<StyledRun> &runs, QStringView line, const TextFind::Query &query)
{
    const LineColor color = lineColor(line);
    const QList<QStringView> pieces = line.split(marker);
    for (qsizetype index = 0; index < pieces.size(); ++index) {
        // Odd pieces follow an opening marker: "a~~b~~c" gives a, b and c, with b struck. The
        // count starts afresh on each line, so an unclosed marker strikes no further than its
        // line's end.
        const bool struck = index % 2 == 1;
        const QString piece = pieces.at(index).toString();
        // Cutting into segments is costly; most pieces hold no match at all.
        if (query.isBlank() || !query.matches(piece)) {
            if (!piece.isEmpty())
                runs.append({piece, false, false, struck, color});
            continue;
        }
        for (const TextFind::Segment &segment : query.segments(piece)) {
            if (segment.text.isEmpty())
                continue;
            runs.append({segment.text, segment.isMatch, segment.isMatch, struck, color});
        }
    }
}

} // namespace

LineColor lineColor(QStringView line)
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
    const TextFind::Query find(query);
    const StyledRun lineBreak{QStringLiteral("\n")};
    for (qsizetype index = 0; index < all.size(); ++index) {
        if (index > 0)
            runs.append(lineBreak);
        appendLine(runs, all.at(index), find);
    }
    return runs;
}

} // namespace LogOutputStyle
