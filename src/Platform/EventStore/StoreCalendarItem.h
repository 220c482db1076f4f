#pragma once

#include "Platform/EventStore/StoreEvent.h"
#include "Platform/EventStore/StoreReminder.h"

#include <variant>

// What a look-up by calendar item identifier finds.
using StoreCalendarItem = std::variant<StoreEvent, StoreReminder>;
