/*
 * Forks a child for the work and polls it from the parent until it exits or the delay runs out,
 * then kills it.
 */
#include "support/KilledChild.h"

#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace KilledChild {

std::chrono::microseconds run(std::chrono::microseconds delay, const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        work();
        // Leaves without the exit handlers and stream flushing inherited from the parent, which
        // would otherwise run in both processes.
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() - start >= delay) {
            kill(child, SIGKILL);
            // Waits for the killed child to be gone, so no zombie stays behind.
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

} // namespace KilledChild
