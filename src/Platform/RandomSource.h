#pragma once

#include <QtGlobal>

class RandomSource
{
public:
    virtual ~RandomSource() = default;
    // A whole number in [0, upper).
    virtual quint32 bounded(quint32 upper) = 0;
    // A real number in [low, high).
    virtual double uniform(double low, double high) = 0;
};
