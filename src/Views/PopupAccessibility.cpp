#include "Views/PopupAccessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace {

QList<QPointer<QWidget>> &exposedPopups()
{
    static QList<QPointer<QWidget>> popups;
    return popups;
}

// The pop-ups on screen now; other windows the base class lists already.
QList<QWidget *> shownPopups()
{
    QList<QWidget *> shown;
    for (const QPointer<QWidget> &popup : exposedPopups())
        if (popup && popup->isVisible() && popup->windowType() == Qt::Popup)
            shown.append(popup);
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

void installOnce()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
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
    installOnce();
    exposedPopups().removeAll(nullptr);
    if (!exposedPopups().contains(&popup))
        exposedPopups().append(&popup);
}

} // namespace PopupAccessibility
