#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

#include <sched.h>

// The cores the club service's side of a booking benchmark runs on when
// ONDREL_BENCH_SERVICE_CORES names them ("6-7", "6,7"): the service is remote for a member, so a
// load put on the program's cores must not slow it. Unset, the service shares the program's cores.
namespace ServiceCores {

inline std::optional<cpu_set_t> fromEnvironment()
{
    const QByteArray list = qgetenv("ONDREL_BENCH_SERVICE_CORES").trimmed();
    if (list.isEmpty())
        return std::nullopt;
    cpu_set_t cores;
    CPU_ZERO(&cores);
    for (const QByteArray &range : list.split(',')) {
        const QList<QByteArray> ends = range.split('-');
        bool firstValid = false;
        bool lastValid = false;
        const int first = ends.first().trimmed().toInt(&firstValid);
        const int last = ends.last().trimmed().toInt(&lastValid);
        if (!firstValid || !lastValid || ends.size() > 2 || first < 0 || last < first ||
            last >= CPU_SETSIZE)
            return std::nullopt;
        for (int core = first; core <= last; ++core)
            CPU_SET(core, &cores);
    }
    return cores;
}

// Moves the calling thread, and the threads and processes it starts after, to the cores; safe
// between a fork and an exec.
inline void moveCallingThread(const std::optional<cpu_set_t> &cores)
{
    if (cores)
        ::sched_setaffinity(0, sizeof(cpu_set_t), &*cores);
}

} // namespace ServiceCores
