#pragma once

#include <QString>

// The one-line texts that name the program's version and the system it runs on. Worked out
// afresh on every use; safe on any thread.
class AppInfo
{
public:
    // "1.2 (10)": the marketing version and the build number of this build.
    static QString versionDescription();
    // A part that is empty shows as "?".
    static QString versionDescription(const QString &shortVersion, const QString &build);

    // The running system: PRETTY_NAME of os-release and the kernel release, "Debian GNU/Linux 12
    // (bookworm) (6.1.0-18-amd64)".
    static QString osDescription();
    // From the text of an os-release file and a kernel release; what is unknown shows as "?".
    static QString osDescription(const QString &osRelease, const QString &kernelRelease);
};
