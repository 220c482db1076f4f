/*
 * Declares the sleeper that waits in real time.
 */
#pragma once

#include "Platform/Sleeper.h"

class SystemSleeper final : public Sleeper
{
public:
    QCoro::Task<> sleep(std::chrono::milliseconds duration, CancellationToken token) override;
};
