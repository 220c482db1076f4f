#include "CrashingChild.h"

#include "Platform/CrashReporter.h"

#include <chrono>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int *volatile nowhere = nullptr;

[[gnu::noinline, gnu::no_sanitize("undefined")]] void crashByNullDereference()
{
    *nowhere = 1;
}

} // namespace

std::optional<int> crashInChild(const QString &folder, void (*beforeWriting)())
{
    const pid_t child = fork();
    if (child == 0) {
        if (!CrashReporter::install(folder, beforeWriting))
            _exit(3);
        crashByNullDereference();
        _exit(0);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}
