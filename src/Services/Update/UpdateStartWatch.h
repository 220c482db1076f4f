#pragma once

#include "Services/Update/UpdateInstaller.h"

#include <QString>

#include <chrono>
#include <functional>

// The watch over a switch to a new build, kept by the build being replaced in a process of its
// own: the new build must confirm that it started for real, or the old one comes back.
namespace UpdateStartWatch {

inline constexpr std::chrono::seconds bound{30};

using Start = std::function<void(const QString &program)>;

// Waits up to `limit` for build `to` to confirm its start. Without it, points `current` back at
// `from`, when it still names `to`, and starts `from`. Answers whether the confirmation came.
bool watch(const UpdateInstaller &installer, qint64 from, qint64 to,
           std::chrono::milliseconds limit, const Start &start);

// The watcher process: its own program lies at <root>/<from>/bin/ondrel; `to` is the argument.
// Answers the exit status.
int run(const QString &ownProgram, const QString &toArgument);

} // namespace UpdateStartWatch
