/*
 * Supplies the easing curves and the one routine, animate, through which properties are moved;
 * scrollToTop is that routine applied to a scroll bar's value.
 */
#include "Views/Motion.h"

#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// x(t) = 1 − (1 + ωt)·e^(−ωt) with ω = 2π / response, over the animation's length and scaled so
// that it ends exactly at 1.
qreal criticallyDamped(qreal progress)
{
    // With a response of 0.22 s, omega is about 28.6 per second and the length is 0.44 s.
    constexpr qreal omega = 2 * std::numbers::pi / (Motion::springResponseMs / 1000.0);
    constexpr qreal length = Motion::springMs / 1000.0;
    const auto position = [omega](qreal seconds) {
        return 1 - (1 + omega * seconds) * std::exp(-omega * seconds);
    };
    // The unscaled spring reaches about 0.99995 at full length; dividing by that makes the last
    // step land on 1.
    return position(progress * length) / position(length);
}

} // namespace

namespace Motion {

QEasingCurve easeInOut()
{
    return QEasingCurve(QEasingCurve::InOutQuad);
}

QEasingCurve spring()
{
    QEasingCurve curve;
    curve.setCustomType(&criticallyDamped);
    return curve;
}

QPropertyAnimation *animate(QObject &target, const QByteArray &property, const QVariant &end,
                            int durationMs, const QEasingCurve &curve)
{
    const QString name = QStringLiteral("motion:") + QString::fromLatin1(property);
    // The name is built from the property, so "value" is looked up as "motion:value" among the
    // target's direct children and reused.
    auto *animation = target.findChild<QPropertyAnimation *>(name, Qt::FindDirectChildrenOnly);
    if (!animation) {
        animation = new QPropertyAnimation(&target, property, &target);
        animation->setObjectName(name);
    }
    animation->stop();
    animation->setDuration(durationMs);
    animation->setEasingCurve(curve);
    // Read after the stop, so an interrupted move continues from the value on display.
    animation->setStartValue(target.property(property.constData()));
    animation->setEndValue(end);
    animation->start();
    return animation;
}

void scrollToTop(QScrollArea &area, const QWidget &anchor)
{
    QScrollBar *bar = area.verticalScrollBar();
    // With an anchor at 900 and a maximum of 700 the target is 700, which the bar can reach.
    const int target = std::min(anchor.mapTo(area.widget(), QPoint(0, 0)).y(), bar->maximum());
    animate(*bar, "value", target, scrollMs, easeInOut());
}

} // namespace Motion
