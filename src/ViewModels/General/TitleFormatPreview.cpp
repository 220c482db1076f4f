/*
 * Builds one fixed sample session, fills in the home club, time zone and title format from the
 * config, and hands it to SessionTitleFormatter. Both preview titles start from sampleParts, so
 * they differ only in the formatter method called. Nothing is cached here, so a changed setting
 * shows at the next call.
 */
#include "ViewModels/General/TitleFormatPreview.h"

#include "Models/Club.h"
#include "Platform/IcuDateTime.h"
#include "SessionClassifier/SessionTitleFormatter.h"
#include "SessionClassifier/TitleParts.h"
#include "Stores/BotConfigStore.h"

#include <optional>

namespace TitleFormatPreview {

namespace {

QDateTime sampleTime(int hour, const QString &zone)
{
    const std::optional<QDateTime> instant = IcuDateTime::instant(
        IcuDateTime::Components{.year = 2026, .month = 8, .day = 1, .hour = hour, .minute = 30},
        zone);
    return instant.value_or(QDateTime::currentDateTimeUtc());
}

} // namespace

QString gymTimezone(const QString &homeTimezone)
{
    return IcuDateTime::isValidZone(homeTimezone) ? homeTimezone
                                                  : QStringLiteral("America/New_York");
}

QString previewClubId(const BotConfigStore &config)
{
    // An id that Club::known doesn't recognise falls through to the same label as no id at all.
    if (config.homeClubId()) {
        if (const std::optional<Club> club = Club::known(*config.homeClubId()))
            return club->location;
    }
    return QStringLiteral("ELMSTEAD 1");
}

TitleParts sampleParts(const BotConfigStore &config)
{
    // The sample times are built in the same zone that the session carries, so it runs from 9:30
    // to 11:30 local time there.
    const QString zone = gymTimezone(config.homeTimezone());
    TitleParts parts;
    parts.session = TitleSession{
        .name = QStringLiteral("Pickleball Open Play: 3.0-3.75 DUPR Mandatory"),
        .sessionType = SessionType::mandatorySmall,
        .location = QStringLiteral("Indoor Pickleball Court 3"),
        .clubId = previewClubId(config),
        .startDate = sampleTime(9, zone),
        .endDate = sampleTime(11, zone),
        .timeZone = zone,
        .waitlistPosition = 2,
        .totalWaitlisted = 5,
    };
    parts.format = config.titleFormat();
    parts.includeWaitlist = true;
    return parts;
}

QString previewCalTitle(const BotConfigStore &config)
{
    return SessionTitleFormatter::compactTitle(sampleParts(config));
}

QString previewRemTitle(const BotConfigStore &config)
{
    return SessionTitleFormatter::reminderCompactTitle(sampleParts(config));
}

} // namespace TitleFormatPreview
