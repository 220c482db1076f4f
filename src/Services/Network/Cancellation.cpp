/*
 * Classifies a stored exception by rethrowing it and seeing which handler catches it.
 */
#include "Services/Network/Cancellation.h"

#include "Platform/CancellationToken.h"
#include "Services/Network/URLError.h"

bool Cancellation::isCancellation(const std::exception_ptr &error)
{
    // Rethrowing a null pointer is undefined, so no error answers false.
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError &) {
        return true;
    } catch (const URLError &urlError) {
        return urlError.code() == URLError::Code::cancelled;
    } catch (...) {
        return false;
    }
}
