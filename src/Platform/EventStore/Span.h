#pragma once

// Which occurrences of a repeating event a save or removal covers.
enum class Span
{
    thisEvent,
    futureEvents
};
