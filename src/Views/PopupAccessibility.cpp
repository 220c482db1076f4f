#include "Views/PopupAccessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QApplication>
#include <QList>
#include <QVariant>
#include <QWidget>

namespace {

// The mark lives on the pop-up itself, so the list goes with the widgets and needs no owner.
const char *const exposedProperty = "ondrelExposedPopup";

// The exposed pop-ups on screen now; other windows the base class lists already.
QList<QWidget *> shownPopups()
{
    QList<QWidget *> shown;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->property(exposedProperty).toBool() && window->isVisible() &&
            window->windowType() == Qt::Popup)
            shown.append(window);
    return shown;
}

class ApplicationWithPopups : public QAccessibleApplication
{
public:
    int childCount() const override
    {
        return QAccessibleApplication::childCount() + int(shownPopups().size());
    }

    QAccessibleInterface *child(int index) const override
    {
        const int windows = QAccessibleApplication::childCount();
        if (index < windows)
            return QAccessibleApplication::child(index);
        const QList<QWidget *> popups = shownPopups();
        const int popup = index - windows;
        return popup < popups.size() ? QAccessible::queryAccessibleInterface(popups.at(popup))
                                     : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (const int index = QAccessibleApplication::indexOfChild(child); index >= 0)
            return index;
        const int popup = child ? int(shownPopups().indexOf(child->object())) : -1;
        return popup < 0 ? -1 : QAccessibleApplication::childCount() + popup;
    }
};

QAccessibleInterface *applicationWithPopups(const QString &, QObject *object)
{
    return object == qApp ? new ApplicationWithPopups : nullptr;
}

// Installing the same factory again changes nothing.
void install()
{
    QAccessible::installFactory(applicationWithPopups);
    // An interface made before the factory came (a bridge that started early) is made afresh
    // through it on the next query.
    QAccessibleInterface *current = QAccessible::queryAccessibleInterface(qApp);
    if (current && !dynamic_cast<ApplicationWithPopups *>(current))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
}

} // namespace

namespace PopupAccessibility {

void expose(QWidget &popup)
{
    install();
    popup.setProperty(exposedProperty, true);
}

} // namespace PopupAccessibility
