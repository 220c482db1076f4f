/*
 * Reads, changes and stores the text size offset, and maps it to menu sizes and scales. Stored
 * values are bounded before any arithmetic, then clamped to the range of the result.
 */
#include "ViewModels/TextSize.h"

#include "Platform/UserDefaults.h"

#include <algorithm>
#include <array>

namespace TextSize {

namespace {

constexpr qint64 saturationBound = 1000;

} // namespace

qint64 saturated(qint64 offset)
{
    return std::clamp(offset, -saturationBound, saturationBound);
}

qint64 applied(Command command, qint64 offset)
{
    const qint64 bounded = saturated(offset);
    switch (command) {
    case Command::larger:
        // A stored 5000 becomes 1000, then 1001, and ends at 8, so one command brings a stray
        // value back into range.
        return std::clamp(bounded + 1, smallest, largest);
    case Command::smaller:
        return std::clamp(bounded - 1, smallest, largest);
    case Command::reset:
        return 0;
    }
    return 0;
}

int menuSizeIndex(qint64 offset)
{
    // Offset 8 gives 11 and ends at 6; offset -5 gives -2 and ends at 0.
    return static_cast<int>(std::clamp<qint64>(saturated(offset) + 3, 0, menuSizeCount - 1));
}

double menuScale(int index)
{
    static constexpr std::array<double, menuSizeCount> scales{0.82, 0.88, 0.94, 1.0,
                                                              1.12, 1.24, 1.36};
    // The clamp keeps at() from throwing for an index outside the table.
    return scales.at(static_cast<std::size_t>(std::clamp(index, 0, menuSizeCount - 1)));
}

qint64 storedOffset(const UserDefaults &defaults)
{
    // A missing value reads as 0, the default size.
    return defaults.integer(offsetKey).value_or(0);
}

void run(Command command, UserDefaults &defaults)
{
    defaults.setInteger(offsetKey, applied(command, storedOffset(defaults)));
}

} // namespace TextSize
