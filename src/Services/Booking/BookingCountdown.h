#pragma once

#include <QString>

// The countdown text shown while a booking waits for its window.
namespace BookingCountdown {

// "Booking now…" at or past zero (and for a value that is not a number); otherwise the whole
// seconds left as m:ss, or h:mm:ss from an hour on. Absurdly far moments are clamped.
QString label(double remaining);

} // namespace BookingCountdown
