/*
 * Replaces a document's content with styled runs, one insertion per run, where a run that is
 * exactly a newline starts a new block instead.
 */
#include "Views/Settings/Logs/LogOutputDocument.h"

#include "Views/Settings/Logs/LogsPalette.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace LogOutputDocument {

void fill(QTextDocument &document, const QList<LogOutputStyle::StyledRun> &runs, const QFont &font,
          const QPalette &palette)
{
    document.clear();
    document.setDefaultFont(font);
    QTextCursor cursor(&document);
    // The edit block groups the insertions into one change, so the document is laid out once at
    // the end and not after each run.
    cursor.beginEditBlock();
    for (const LogOutputStyle::StyledRun &run : runs) {
        if (run.text == QStringLiteral("\n")) {
            cursor.insertBlock();
            continue;
        }
        QTextCharFormat format;
        format.setFont(font);
        format.setForeground(LogsPalette::color(run.color, palette));
        if (run.bold)
            format.setFontWeight(QFont::Bold);
        if (run.underline) {
            format.setFontUnderline(true);
            // The underline stays yellow whatever colour the text has.
            format.setUnderlineColor(LogsPalette::color(LogsPalette::Named::yellow));
        }
        format.setFontStrikeOut(run.strike);
        cursor.insertText(run.text, format);
    }
    cursor.endEditBlock();
}

} // namespace LogOutputDocument
