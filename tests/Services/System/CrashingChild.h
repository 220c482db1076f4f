#pragma once

#include <QString>

#include <optional>

// A forked child that installs the crash reporter for `folder` and then dereferences null; its
// wait status, or nothing when it had not ended after 30 s (it is killed then).
std::optional<int> crashInChild(const QString &folder, void (*beforeWriting)() = nullptr);

// The child's crashing function, as a report should name it.
inline constexpr char crashingFunctionName[] = "crashByNullDereference";
