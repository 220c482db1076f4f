#include "Models/Club.h"

#include "SessionClassifier/SessionTitleFormatter.h"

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

std::optional<Club> Club::matching(const QString &location)
{
    const QString clubName = SessionTitleFormatter::clubName(location).toLower();
    if (clubName.isEmpty()) {
        return std::nullopt;
    }
    for (const Club &club : known()) {
        if (club.location.toLower() == clubName || club.name.toLower() == clubName) {
            return club;
        }
    }
    return std::nullopt;
}

size_t qHash(const Club &club, size_t seed) noexcept
{
    return qHashMulti(seed, club.id, club.name, club.state, club.location, club.timezone);
}
