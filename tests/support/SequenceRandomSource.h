/*
 * Turns a fixed list of fractions into random numbers. Both methods draw from one shared position,
 * so the order of calls decides which fraction each gets.
 */
#pragma once

#include "Platform/RandomSource.h"

#include <vector>

// Hands out fixed fractions in turn (repeating), so random choices are predictable in tests.
class SequenceRandomSource final : public RandomSource
{
public:
    // The list needs at least one fraction, as next() takes a remainder by its size.
    explicit SequenceRandomSource(std::vector<double> fractions = {0.0})
        : m_fractions(std::move(fractions))
    {}

    quint32 bounded(quint32 upper) override
    {
        // With upper 10, a fraction of 0.5 gives 5, while 1.0 gives 10, which wraps to 0.
        return static_cast<quint32>(next() * upper) % (upper == 0 ? 1 : upper);
    }
    double uniform(double low, double high) override { return low + next() * (high - low); }

private:
    double next()
    {
        const double fraction = m_fractions[m_index % m_fractions.size()];
        ++m_index;
        return fraction;
    }

    std::vector<double> m_fractions;
    std::size_t m_index = 0;
};
