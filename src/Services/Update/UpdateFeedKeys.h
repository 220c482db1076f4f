#pragma once

#include <QLatin1StringView>

// Our own element names in the update feed, shared by the updater and the release-notes reader.
namespace UpdateFeedKeys {

inline constexpr QLatin1StringView prefix("vc");
inline constexpr QLatin1StringView shortVersion("vc:shortVersion");
inline constexpr QLatin1StringView build("vc:build");
inline constexpr QLatin1StringView channel("vc:channel");
inline constexpr QLatin1StringView signature("vc:signature");
inline constexpr QLatin1StringView detailedNotes("vc:detailedNotes");

inline constexpr QLatin1StringView item("item");
inline constexpr QLatin1StringView title("title");
inline constexpr QLatin1StringView pubDate("pubDate");
inline constexpr QLatin1StringView description("description");
inline constexpr QLatin1StringView enclosure("enclosure");
inline constexpr QLatin1StringView enclosureUrl("url");
inline constexpr QLatin1StringView enclosureLength("length");

} // namespace UpdateFeedKeys
