#pragma once

#include <QList>
#include <QString>

// The styling of an activity entry's output: each line coloured by its leading mark, the spans
// between "~~" markers struck, and every occurrence of the find query marked. The result is plain
// runs, so no part of the output is ever read as markup.
namespace LogOutputStyle {

enum class LineColor
{
    primary,
    green,
    orange,
    red
};

struct StyledRun
{
    QString text;
    bool bold = false;
    // Drawn in yellow.
    bool underline = false;
    // Drawn in the run's own colour.
    bool strike = false;
    LineColor color = LineColor::primary;

    bool operator==(const StyledRun &) const = default;
};

LineColor lineColor(QStringView line);
// Lines are joined by a run holding only "\n", without attributes.
QList<StyledRun> combinedLogText(const QString &text, const QString &query);

} // namespace LogOutputStyle
