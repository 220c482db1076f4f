#pragma once

#include <QString>

class BotConfigStore;
struct TitleParts;

// The sample session whose titles the title-format section shows in the current format.
namespace TitleFormatPreview {

// The home time zone, or "America/New_York" when it names no zone.
QString gymTimezone(const QString &homeTimezone);
// The home club's location label, or "ELMSTEAD 1" without a known home club.
QString previewClubId(const BotConfigStore &config);
TitleParts sampleParts(const BotConfigStore &config);
QString previewCalTitle(const BotConfigStore &config);
QString previewRemTitle(const BotConfigStore &config);

} // namespace TitleFormatPreview
