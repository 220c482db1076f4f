#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

// One of the operator's clubs. The built-in table is fixed at build time and never changes.
struct Club
{
    int id = 0;
    QString name;
    QString state;    // two-letter upper-case code
    QString location; // the label the club's schedule uses; usually the name
    QString timezone; // IANA identifier

    bool operator==(const Club &) const = default;

    // State, a blank, then the name without blanks: "CO ElmridgePark".
    QString shortLabel() const;

    // The table in its own order; look-ups take the first match in that order.
    static const QList<Club> &known();
    static std::optional<Club> known(int id);
    // The club a session location names: the club name read out of the location, compared
    // without regard to case with each club's location label, then its name.
    static std::optional<Club> matching(const QString &location);
};

size_t qHash(const Club &club, size_t seed = 0) noexcept;
