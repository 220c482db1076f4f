/*
 * Lets code take the current time from a replaceable source.
 */
#pragma once

#include <QDateTime>

class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};
