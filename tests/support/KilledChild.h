#pragma once

#include <chrono>
#include <functional>

// Work run in a forked child that is killed part-way, for tests of what a crash mid-save leaves.
namespace KilledChild {

// Runs `work` in a child process, killed after `delay` unless it finished; the time it ran.
std::chrono::microseconds run(std::chrono::microseconds delay, const std::function<void()> &work);

} // namespace KilledChild
