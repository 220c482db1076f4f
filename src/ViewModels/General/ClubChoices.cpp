/*
 * Builds the labels, order, row states and captions for picking clubs out of plain id sets. Lists
 * of clubs come from the club table and go through one label sort, so ids that the table lacks
 * drop out of names but still count towards sizes and limits.
 */
#include "ViewModels/General/ClubChoices.h"

#include "Stores/BotConfigStore.h"

#include <algorithm>

namespace ClubChoices {

namespace {

bool byLabel(const Club &left, const Club &right)
{
    // QString's operator< compares UTF-16 code units, which orders these labels by code point.
    return left.shortLabel() < right.shortLabel();
}

// Walks the table, not the set: true gives the known clubs in ids, false the known clubs missing
// from it.
QList<Club> knownAmong(const QSet<int> &ids, bool inside)
{
    QList<Club> clubs;
    for (const Club &club : Club::known()) {
        if (ids.contains(club.id) == inside)
            clubs.append(club);
    }
    return sortedByLabel(clubs);
}

} // namespace

// Sorts its own copy, so the caller's list keeps its order. Clubs with equal labels may come out
// in either order.
QList<Club> sortedByLabel(QList<Club> clubs)
{
    std::sort(clubs.begin(), clubs.end(), byLabel);
    return clubs;
}

QList<Club> homeClubChoices()
{
    return sortedByLabel(Club::known());
}

QStringList selectedLabels(const QSet<int> &selection)
{
    QStringList labels;
    for (const Club &club : knownAmong(selection, true))
        labels.append(club.shortLabel());
    return labels;
}

// The number is the size of the set, so 3 ids with one unknown to the table read "3 selected: "
// followed by two labels.
QString summaryText(const QSet<int> &selection)
{
    if (selection.isEmpty())
        return QStringLiteral("None selected");
    return QString::number(selection.size()) + QStringLiteral(" selected: ") +
           selectedLabels(selection).join(QStringLiteral(", "));
}

// For a table labelled A, B, C, D with D and B selected, the ids come out as B, D, A, C.
QList<int> sortedIds(const QSet<int> &selected)
{
    QList<int> ids;
    for (const Club &club : knownAmong(selected, true) + knownAmong(selected, false))
        ids.append(club.id);
    return ids;
}

RowState rowState(int clubId, const QSet<int> &selection, std::optional<int> homeClubId,
                  const std::optional<QList<int>> &availableClubIds, int limit)
{
    RowState state;
    // An unset home club matches no row. Likewise an unset list of available clubs locks nothing,
    // whereas an empty list locks every row.
    state.home = homeClubId == clubId;
    state.locked = availableClubIds && !availableClubIds->contains(clubId);
    state.selected = selection.contains(clubId);
    // With 10 selected and a limit of 10, unselected rows are at the limit; selected ones never
    // are, so they can still be unticked.
    state.atLimit = !state.selected && selection.size() >= limit;
    return state;
}

QString limitTooltip(int limit)
{
    return QStringLiteral("You can track up to ") + QString::number(limit) +
           QStringLiteral(" Other Clubs. Remove one to add another.");
}

QString homeClubLabel(std::optional<int> homeClubId)
{
    if (!homeClubId)
        return {};
    const std::optional<Club> club = Club::known(*homeClubId);
    return club ? club->shortLabel() : QString();
}

Caption otherClubsCaption(const BotConfigStore &config)
{
    // Exactly 10 clubs still get the plain caption; the warning starts at 11. The 10 in both texts
    // is written out and does not follow otherClubsLimit.
    if (config.otherClubIds().size() <= otherClubsLimit)
        return {QStringLiteral("Up to 10 Other Clubs."), false};
    QStringList names;
    for (int id : config.syncedOtherClubIds()) {
        if (const std::optional<Club> club = Club::known(id))
            names.append(club->name);
    }
    return {QStringLiteral("Only 10 Other Clubs are synced: ") + names.join(QStringLiteral(", ")) +
                QStringLiteral(". Remove some to choose which."),
            true};
}

// The names follow the iteration order of the hash set, which is not fixed.
QStringList removedClubNames(const QSet<int> &before, const QSet<int> &after)
{
    QStringList names;
    for (int id : before) {
        if (after.contains(id))
            continue;
        if (const std::optional<Club> club = Club::known(id))
            names.append(club->name);
    }
    return names;
}

} // namespace ClubChoices
