#include "CrashingChild.h"

#include <QFile>

#include <chrono>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// A fork of this many-threaded test program could inherit an allocator lock held by another thread
// and hang before it crashes, so the child is a program of its own.
std::optional<int> crashInChild(const QString &folder, CrashingChildFault fault)
{
    QByteArray program = QByteArrayLiteral(ONDREL_CRASHING_CHILD);
    QByteArray folderArgument = QFile::encodeName(folder);
    QByteArray faultArgument = QByteArrayLiteral("--fault-in-handler");
    char *arguments[] = {
        program.data(), folderArgument.data(),
        fault == CrashingChildFault::insideTheHandler ? faultArgument.data() : nullptr, nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, program.constData(), nullptr, nullptr, arguments, environ) != 0)
        return std::nullopt;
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
