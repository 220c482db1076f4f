#pragma once

#include <QString>

// One account of the event store: a folder under the store's root.
struct StoreSource
{
    enum class Kind
    {
        local,
        iCloud,
        other
    };

    QString identifier;
    QString title;
    Kind kind = Kind::other;

    bool operator==(const StoreSource &) const = default;
};
