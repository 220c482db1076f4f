#pragma once

#include "Models/Club.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class BotConfigStore;

// The clubs of the General page as the member sees and picks them: by short label, compared by
// code point.
namespace ClubChoices {

// What a row of the other-clubs checklist shows and allows.
struct RowState
{
    bool home = false;
    bool locked = false;
    bool selected = false;
    bool atLimit = false;

    // A row that may be ticked now; unticking is always allowed, so a club outside the
    // membership that is still selected can be taken out.
    bool canTick() const { return !home && !locked && !selected && !atLimit; }
    bool canUntick() const { return selected; }
};

struct Caption
{
    QString text;
    bool isWarning = false;

    bool operator==(const Caption &) const = default;
};

inline constexpr int otherClubsLimit = 10;

QList<Club> sortedByLabel(QList<Club> clubs);
// Every club of the table, for the home-club picker.
QList<Club> homeClubChoices();
QString summaryText(const QSet<int> &selection);
// The selected clubs first, then the rest, each group by short label; every id of the table.
QList<int> sortedIds(const QSet<int> &selected);
RowState rowState(int clubId, const QSet<int> &selection, std::optional<int> homeClubId,
                  const std::optional<QList<int>> &availableClubIds, int limit);
QString limitTooltip(int limit);
// The short label of the home club, empty when none is set or the table lacks it.
QString homeClubLabel(std::optional<int> homeClubId);
Caption otherClubsCaption(const BotConfigStore &config);
QStringList selectedLabels(const QSet<int> &selection);
// The names of the removed ids the table knows.
QStringList removedClubNames(const QSet<int> &before, const QSet<int> &after);

} // namespace ClubChoices
