#pragma once

#include <QSize>
#include <QString>

class QWidget;

// Shows the widget at a fixed size and device pixel ratio 1, grabs it, checks that something was
// drawn, and writes <name>.png into ONDREL_SCREENSHOT_DIR when that names a folder.
namespace Screenshot {

void capture(QWidget &widget, QSize size, const QString &name);
// The whole of a shown widget as it is laid out, also what lies outside its scroll view.
void captureWhole(QWidget &widget, const QString &name);

} // namespace Screenshot
