#pragma once

#include <QSize>
#include <QString>

class QWidget;

// Shows the widget at a fixed size and device pixel ratio 1, grabs it, checks that something was
// drawn, and writes <name>.png into ONDREL_SCREENSHOT_DIR when that names a folder.
namespace Screenshot {

void capture(QWidget &widget, QSize size, const QString &name);

} // namespace Screenshot
