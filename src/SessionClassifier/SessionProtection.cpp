/*
 * Ended sessions that were ever booked are protected unless known as canceled.
 */
#include "SessionClassifier/SessionProtection.h"

bool SessionProtection::shouldProtectFromDeletion(bool isEnded, bool wasEverBooked,
                                                  bool wasKnownCanceled)
{
    return isEnded && wasEverBooked && !wasKnownCanceled;
}
