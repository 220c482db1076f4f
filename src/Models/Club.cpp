/*
 * Finds clubs in the built-in table by id or by the location text of a session, and makes a short
 * label. Look-ups return copies, or nothing when no club fits.
 */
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
    // Without this check a text with no club name would match a club whose label is blank.
    if (clubName.isEmpty()) {
        return std::nullopt;
    }
    // Lowered once: a schedule page asks for every distinct court it names.
    static const QList<std::pair<QString, QString>> lowered = [] {
        QList<std::pair<QString, QString>> names;
        for (const Club &club : known())
            names.append({club.location.toLower(), club.name.toLower()});
        return names;
    }();
    // Both lists share one order, so the index found here also fits known(). Location and name are
    // tested club by club.
    for (qsizetype index = 0; index < lowered.size(); ++index) {
        if (lowered.at(index).first == clubName || lowered.at(index).second == clubName) {
            return known().at(index);
        }
    }
    return std::nullopt;
}

size_t qHash(const Club &club, size_t seed) noexcept
{
    return qHashMulti(seed, club.id, club.name, club.state, club.location, club.timezone);
}
