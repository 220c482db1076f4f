#include "Models/Club.h"

QString Club::shortLabel() const
{
    QString compactName = name;
    compactName.remove(QLatin1Char(' '));
    return state + QLatin1Char(' ') + compactName;
}

std::optional<Club> Club::known(int id)
{
    for (const Club &club : known()) {
        if (club.id == id) {
            return club;
        }
    }
    return std::nullopt;
}

size_t qHash(const Club &club, size_t seed) noexcept
{
    return qHashMulti(seed, club.id, club.name, club.state, club.location, club.timezone);
}
