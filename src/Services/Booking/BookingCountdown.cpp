#include "Services/Booking/BookingCountdown.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace BookingCountdown {

QString label(double remaining)
{
    if (!(remaining > 0))
        return QStringLiteral("Booking now…");
    // Casting a value beyond the integer range is undefined; no wait comes near the limit.
    constexpr double limit = std::numeric_limits<int>::max();
    const int seconds = static_cast<int>(std::trunc(std::min(remaining, limit)));
    const int hours = seconds / 3600;
    const int minutes = seconds % 3600 / 60;
    if (hours < 1)
        return QString::asprintf("Booking in %d:%02d…", minutes, seconds % 60);
    return QString::asprintf("Booking in %d:%02d:%02d…", hours, minutes, seconds % 60);
}

} // namespace BookingCountdown
