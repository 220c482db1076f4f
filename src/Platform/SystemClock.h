/*
 * Supplies the current time from the system clock, in UTC.
 */
#pragma once

#include "Platform/Clock.h"

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};
