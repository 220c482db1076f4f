#pragma once

#include <QByteArray>
#include <QEasingCurve>
#include <QVariant>

class QObject;
class QPropertyAnimation;
class QScrollArea;
class QWidget;

// How the views move. The desktop has no reduce-motion setting to honour, so motion is always on.
// An animation only carries what is shown from where it is to a value the model already holds;
// nothing waits for one to end.
namespace Motion {

constexpr int progressValueMs = 300;
constexpr int progressFadeMs = 200;
constexpr int chipSlideMs = 150;
constexpr int scrollMs = 250;
// A critically damped spring of 0.22 s response; it has come to rest after twice that.
constexpr int springResponseMs = 220;
constexpr int springMs = 2 * springResponseMs;

QEasingCurve easeInOut();
QEasingCurve spring();

// Moves `property` of `target` from its present value to `end`. One animation per property and
// target, owned by the target: a new end takes over from the running one where it is.
QPropertyAnimation *animate(QObject &target, const QByteArray &property, const QVariant &end,
                            int durationMs, const QEasingCurve &curve);

// Scrolls `area` until `anchor`, inside it, is at its top edge, or as far as it goes.
void scrollToTop(QScrollArea &area, const QWidget &anchor);

} // namespace Motion
