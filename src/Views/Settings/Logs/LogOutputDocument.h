#pragma once

#include "ViewModels/Logs/LogOutputStyle.h"

#include <QFont>
#include <QPalette>

class QTextDocument;

// Writes styled runs into a document run by run, so the output is never parsed as rich text.
namespace LogOutputDocument {

void fill(QTextDocument &document, const QList<LogOutputStyle::StyledRun> &runs, const QFont &font,
          const QPalette &palette);

} // namespace LogOutputDocument
