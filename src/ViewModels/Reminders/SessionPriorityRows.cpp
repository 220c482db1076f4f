/*
 * Decides row by row whether a priority list entry belongs in a club's list, and adds up the
 * list's height. visibleItems runs isVisible over the rows and keeps their order, and keys turns
 * rows into the strings that listHeight looks up. Nothing is stored between calls.
 */
#include "ViewModels/Reminders/SessionPriorityRows.h"

#include "SessionClassifier/SessionFamily.h"

namespace SessionPriorityRows {

namespace {

bool hasSessions(const SessionCatalog &catalog, const QString &key)
{
    return !catalog.sessionsByKey.value(key).isEmpty();
}

} // namespace

bool isVisible(const QString &key, const std::optional<Club> &club,
               const std::optional<SessionCatalog> &catalog)
{
    // Shown until a catalog is there, then only if that catalog has sessions under it.
    if (key == QStringLiteral("unknown"))
        return !catalog || hasSessions(*catalog, key);
    if (!SessionFamily::isLocationSpecific(key))
        return true;
    if (!club)
        return false;
    // A location-specific key shows only for the club whose name gives the same slug; a key
    // without a slug stays hidden.
    const std::optional<QString> slug = SessionFamily::clubSlugOfKey(key);
    if (!slug || *slug != SessionFamily::clubSlug(club->name))
        return false;
    return !catalog || hasSessions(*catalog, key);
}

BotConfigStore::PriorityList visibleItems(const BotConfigStore::PriorityList &items,
                                          const std::optional<Club> &club,
                                          const std::optional<SessionCatalog> &catalog)
{
    BotConfigStore::PriorityList visible;
    for (const BotConfigStore::PriorityRow &item : items) {
        if (isVisible(item->key(), club, catalog))
            visible.append(item);
    }
    return visible;
}

QStringList keys(const BotConfigStore::PriorityList &items)
{
    QStringList result;
    for (const BotConfigStore::PriorityRow &item : items)
        result.append(item->key());
    return result;
}

int listHeight(const QStringList &visibleKeys, const QHash<QString, int> &rowHeights)
{
    int height = listPadding;
    // With one row measured at 50 and one unmeasured: 8 + (50 + 12) + (44 + 12) = 126.
    for (const QString &key : visibleKeys)
        height += rowHeights.value(key, unmeasuredRowHeight) + rowSpacing;
    return height;
}

} // namespace SessionPriorityRows
