/*
 * Works out from the windows on screen whether the application counts as regular or menu-bar-only.
 * promote() switches to regular at once, while the way back is queued on the event loop and
 * decided by check(). Both end in setMode(), which signals only real changes. The window list
 * comes from an injected function, so the rule can be run on any list.
 */
#include "Views/AppActivationService.h"

#include <QApplication>
#include <QTimer>

namespace {

const char *const excludedProperty = "ondrelNotTitled";

} // namespace

AppActivationService::AppActivationService(WindowList windows, QObject *parent)
    : QObject(parent)
    , m_windows(std::move(windows))
{}

QWidgetList AppActivationService::defaultWindows()
{
    return QApplication::topLevelWidgets();
}

void AppActivationService::promote()
{
    setMode(Mode::regular);
}

void AppActivationService::returnToMenuBarIfNoWindows(QWidget *closing, bool retry)
{
    const QPointer<QWidget> guarded(closing);
    QTimer::singleShot(0, this,
                       [this, guarded, closing, retry] { check(guarded, closing, retry); });
}

void AppActivationService::excludeFromTitledWindows(QWidget &window)
{
    window.setProperty(excludedProperty, true);
}

bool AppActivationService::countsAsVisibleTitled(const QWidget &window)
{
    if (!window.isWindow() || !window.isVisible() || window.isMinimized())
        return false;
    // An unset property reads as an invalid QVariant, whose toBool() is false, so a window counts
    // unless it was excluded.
    if (window.property(excludedProperty).toBool())
        return false;
    const Qt::WindowType type = window.windowType();
    // Popups, tool windows and tooltips have other window types and drop out here even while
    // visible.
    if (type != Qt::Window && type != Qt::Dialog)
        return false;
    return !window.windowFlags().testFlag(Qt::FramelessWindowHint);
}

bool AppActivationService::hasVisibleTitledWindow(const QWidgetList &windows,
                                                  const QWidget *closing)
{
    return std::any_of(windows.cbegin(), windows.cend(), [closing](const QWidget *window) {
        return window != closing && countsAsVisibleTitled(*window);
    });
}

void AppActivationService::check(QPointer<QWidget> closing, const QWidget *closingAddress,
                                 bool retry)
{
    // A closing window already destroyed is no longer listed; comparing its old address would
    // risk matching a new window built at the same place.
    const QWidget *excluded = closing ? closingAddress : nullptr;
    if (!hasVisibleTitledWindow(m_windows(), excluded)) {
        setMode(Mode::menuBarOnly);
        return;
    }
    // The second look passes false, so one close leads to at most two checks, the later one 1000
    // ms after the first.
    if (retry)
        QTimer::singleShot(recheckDelay, this,
                           [this, closing, excluded] { check(closing, excluded, false); });
}

void AppActivationService::setMode(Mode mode)
{
    if (m_mode == mode)
        return;
    // Stored before the signal, so a slot that calls mode() reads the new value.
    m_mode = mode;
    Q_EMIT modeChanged(mode);
}
