#pragma once

// What started a sync; it picks the family of the sync's activity-entry summaries.
enum class SyncTrigger
{
    syncNow,
    launch,
    background
};
