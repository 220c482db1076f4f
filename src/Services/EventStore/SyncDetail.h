#pragma once

#include <QString>

// One detail line of a sync entry with the club it belongs to; the club is empty when unknown.
struct SyncDetail
{
    QString club;
    QString text;

    bool operator==(const SyncDetail &) const = default;
};
