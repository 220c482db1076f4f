#pragma once

#include "Platform/StoreEvent.h"
#include "Platform/StoreReminder.h"

#include <variant>

// What a look-up by calendar item identifier finds.
using StoreCalendarItem = std::variant<StoreEvent, StoreReminder>;
