#pragma once

#include <QString>

#include <optional>

enum class CrashingChildFault
{
    // Only the null dereference.
    none,
    // Writing the report faults as well, with another signal.
    insideTheHandler,
};

// A fresh process that installs the crash reporter for `folder` and then dereferences null; its
// wait status, or nothing when it had not ended after 30 s (it is killed then).
std::optional<int> crashInChild(const QString &folder,
                                CrashingChildFault fault = CrashingChildFault::none);

// The child's crashing function, as a report should name it.
inline constexpr char crashingFunctionName[] = "crashByNullDereference";
