#pragma once

#include "Platform/DebugLogService.h"

// The process-wide diagnostic log keeps the folder it was first made with, and its writer reaches
// the disk after the caller has moved on. Were it made inside a test's temporary home, lines
// logged later would put that folder back after the test had removed it. So every test program
// makes it before its first test, in a folder of its own that is removed only after the log's
// writer has stopped at exit.
namespace SharedLogHome {

// The shared log, made in that folder on the first call.
DebugLogService &log();

} // namespace SharedLogHome
