/*
 * Turns a session kind into the texts that stand for it: a plain key, a short label and a
 * one-sentence explanation, plus a list of the kinds to loop over. The functions share no state
 * and do not call one another, so the order of calls does not matter. Each text comes from its own
 * switch, which means a new enumerator needs an entry in the list and in all three switches.
 */
#include "SessionClassifier/SessionType.h"

// Follows the declaration order of the enum. The list is written by hand and the compiler does not
// compare it with the enum, so a kind left out here still compiles and is missed by code that
// loops over the result.
template<>
QList<SessionType> allCases<SessionType>()
{
    return {SessionType::mandatorySmall,  SessionType::mandatoryMedium, SessionType::mandatoryLarge,
            SessionType::optionalSmall,   SessionType::optionalMedium,  SessionType::optionalLarge,
            SessionType::singleMandatory, SessionType::singleOptional,  SessionType::allLevels,
            SessionType::byopDrill,       SessionType::unknown};
}

QString rawValue(SessionType type)
{
    switch (type) {
    case SessionType::mandatorySmall:
        return QStringLiteral("mandatorySmall");
    case SessionType::mandatoryMedium:
        return QStringLiteral("mandatoryMedium");
    case SessionType::mandatoryLarge:
        return QStringLiteral("mandatoryLarge");
    case SessionType::optionalSmall:
        return QStringLiteral("optionalSmall");
    case SessionType::optionalMedium:
        return QStringLiteral("optionalMedium");
    case SessionType::optionalLarge:
        return QStringLiteral("optionalLarge");
    case SessionType::singleMandatory:
        return QStringLiteral("singleMandatory");
    case SessionType::singleOptional:
        return QStringLiteral("singleOptional");
    case SessionType::allLevels:
        return QStringLiteral("allLevels");
    case SessionType::byopDrill:
        return QStringLiteral("byopDrill");
    case SessionType::unknown:
        return QStringLiteral("unknown");
    }
    // Reached only with a value that is no enumerator, such as one cast from an integer, and gives
    // a null string. The switch has no default label, so a compiler with switch warnings on can
    // point out an enumerator that lacks a case.
    return {};
}

// The mandatory kinds read "DUPR" here, so a label cannot be turned back into a kind by comparing
// it with rawValue.
QString displayName(SessionType type)
{
    switch (type) {
    case SessionType::mandatorySmall:
        return QStringLiteral("DUPR (Small Gap)");
    case SessionType::mandatoryMedium:
        return QStringLiteral("DUPR (Medium Gap)");
    case SessionType::mandatoryLarge:
        return QStringLiteral("DUPR (Large Gap)");
    case SessionType::optionalSmall:
        return QStringLiteral("Optional (Small Gap)");
    case SessionType::optionalMedium:
        return QStringLiteral("Optional (Medium Gap)");
    case SessionType::optionalLarge:
        return QStringLiteral("Optional (Large Gap)");
    case SessionType::singleMandatory:
        return QStringLiteral("Singles — DUPR");
    case SessionType::singleOptional:
        return QStringLiteral("Singles — Optional");
    case SessionType::allLevels:
        return QStringLiteral("All Levels");
    case SessionType::byopDrill:
        return QStringLiteral("BYOP Drill");
    case SessionType::unknown:
        return QStringLiteral("Other");
    }
    return {};
}

// The thresholds are plain words in these sentences, so they must be edited by hand if the limits
// between the gaps change. A rating of 3.90 against a floor of 3.50 has a gap of 0.40, which fits
// the medium sentence but not the small one.
QString detail(SessionType type)
{
    switch (type) {
    case SessionType::mandatorySmall:
        return QStringLiteral("DUPR-rated games; your rating is within 0.25 of the session floor");
    case SessionType::mandatoryMedium:
        return QStringLiteral("DUPR-rated games; your rating is within 0.50 of the session floor");
    case SessionType::mandatoryLarge:
        return QStringLiteral(
            "DUPR-rated games; your rating is more than 0.50 above the session floor");
    case SessionType::optionalSmall:
        return QStringLiteral("Open play; your rating is within 0.25 of the session floor");
    case SessionType::optionalMedium:
        return QStringLiteral("Open play; your rating is within 0.50 of the session floor");
    case SessionType::optionalLarge:
        return QStringLiteral("Open play; your rating is more than 0.50 above the session floor");
    case SessionType::singleMandatory:
        return QStringLiteral("DUPR-rated singles");
    case SessionType::singleOptional:
        return QStringLiteral("Singles open play");
    case SessionType::allLevels:
        return QStringLiteral("All-levels session (no rating floor)");
    case SessionType::byopDrill:
        return QStringLiteral("Drill session; bring your own partner");
    case SessionType::unknown:
        return QStringLiteral("Couldn't be classified (no DUPR rating set)");
    }
    return {};
}
