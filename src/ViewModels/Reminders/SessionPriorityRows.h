#pragma once

#include "Models/Club.h"
#include "Models/SessionCatalog.h"
#include "Stores/BotConfigStore.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// Which rows of a priority list a club's list shows, and how tall the list is.
namespace SessionPriorityRows {

inline constexpr int listPadding = 8;
inline constexpr int unmeasuredRowHeight = 44;
inline constexpr int rowSpacing = 12;

bool isVisible(const QString &key, const std::optional<Club> &club,
               const std::optional<SessionCatalog> &catalog);
BotConfigStore::PriorityList visibleItems(const BotConfigStore::PriorityList &items,
                                          const std::optional<Club> &club,
                                          const std::optional<SessionCatalog> &catalog);
QStringList keys(const BotConfigStore::PriorityList &items);
int listHeight(const QStringList &visibleKeys, const QHash<QString, int> &rowHeights);

} // namespace SessionPriorityRows
