/*
 * Draws random numbers from Qt's global generator.
 */
#pragma once

#include "Platform/RandomSource.h"

#include <QRandomGenerator>

class SystemRandomSource final : public RandomSource
{
public:
    quint32 bounded(quint32 upper) override { return QRandomGenerator::global()->bounded(upper); }
    double uniform(double low, double high) override
    {
        /* The draw lies in [0, 1): 0.5 between 2 and 5 gives 3.5. */
        return low + QRandomGenerator::global()->generateDouble() * (high - low);
    }
};
