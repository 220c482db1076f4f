#pragma once

#include <QAbstractAnimation>
#include <QObject>

// Runs every running animation under `root` to its end at once, as if its time had passed; how
// many there were.
inline int finishAnimations(QObject &root)
{
    int finished = 0;
    for (QAbstractAnimation *animation : root.findChildren<QAbstractAnimation *>()) {
        if (animation->state() == QAbstractAnimation::Running) {
            animation->setCurrentTime(animation->totalDuration());
            ++finished;
        }
    }
    return finished;
}
