#pragma once

#include <exception>

// Telling a cancellation apart from a failure: a catch-all that turns failures into a fallback
// must let a cancellation through, or a Stop becomes a quiet success.
namespace Cancellation {

// Whether the error is a cancellation: a CancellationError or a cancelled URLError.
bool isCancellation(const std::exception_ptr &error);

} // namespace Cancellation
