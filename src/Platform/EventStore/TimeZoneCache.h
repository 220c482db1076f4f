#pragma once

#include <QString>
#include <QTimeZone>

// Time zones by IANA id, made once each: making a QTimeZone costs far more than reading an item.
// Safe to use from the threads that read item files.
namespace TimeZoneCache {

// Invalid when no zone has that id.
QTimeZone zone(const QString &id);

} // namespace TimeZoneCache
