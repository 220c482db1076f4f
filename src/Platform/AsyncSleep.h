#pragma once

#include "Platform/CancellationToken.h"

#include <QCoroTask>

#include <chrono>

// Waits on the event loop; throws CancellationError when the token fires first.
QCoro::Task<> sleepFor(std::chrono::milliseconds duration, CancellationToken token);
