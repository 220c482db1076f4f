#pragma once

// Whether a calendar event of a session must survive a sweep.
class SessionProtection
{
public:
    SessionProtection() = delete;

    static bool shouldProtectFromDeletion(bool isEnded, bool wasEverBooked, bool wasKnownCanceled);
};
