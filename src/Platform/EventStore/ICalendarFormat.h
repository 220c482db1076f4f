#pragma once

#include "Platform/EventStore/StoreCalendarItem.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Reading and writing one item file: a VCALENDAR holding exactly one VEVENT or one VTODO.
// Writing starts from the file as it was read and changes only what the value changed, through
// libical's property API, so what other programs put in the file stays.
namespace ICalendarFormat {

// Sets the TZID prefix once; libical's zones are then named by their bare IANA ids.
void prepare();

struct Reading
{
    std::optional<StoreCalendarItem> item;
    QString problem; // why the file cannot be used, when there is no item
};

// Safe to call from several threads at once, once prepare() has run.
Reading read(const QByteArray &bytes);

// `original` is the file as read, empty for a new item. The item's identifier is its uid.
QByteArray write(const StoreEvent &event, const QByteArray &original);
QByteArray write(const StoreReminder &reminder, const QByteArray &original);

} // namespace ICalendarFormat
