// Installs the crash reporter for the folder named by its first argument and then dereferences
// null. With --fault-in-handler as the second, writing the report faults first.

#include "Platform/CrashReporter.h"

#include <QString>

#include <string_view>

namespace {

int *volatile nowhere = nullptr;
volatile int dividend = 7;
volatile int zero = 0;
volatile int quotient = 0;

[[gnu::noinline, gnu::no_sanitize("undefined")]] void crashByNullDereference()
{
    *nowhere = 1;
}

// A different signal from the one being handled, so only the restored default action stops it.
[[gnu::no_sanitize("undefined")]] void faultInsideTheHandler()
{
    quotient = dividend / zero;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const bool faultInHandler = argc > 2 && std::string_view(argv[2]) == "--fault-in-handler";
    if (!CrashReporter::install(QString::fromLocal8Bit(argv[1]),
                                faultInHandler ? &faultInsideTheHandler : nullptr))
        return 3;
    crashByNullDereference();
    return 0;
}
