#pragma once

class QWidget;

// Qt's accessible application lists every top-level window except pop-ups, so a tray pop-up is
// out of reach of screen readers and of anything else reading the accessibility bus. A pop-up
// handed to `expose` is listed among the application's windows while it is on screen.
namespace PopupAccessibility {

void expose(QWidget &popup);

} // namespace PopupAccessibility
