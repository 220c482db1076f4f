#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// What one Book Now run does: book an open session, wait for an opening and book it then, or
// nothing, with the seconds until the best-ranked session opens when one is still to open.
class BookNowDecision
{
public:
    enum class Kind
    {
        bookPast,
        waitAndBook,
        nothingAvailable
    };

    static BookNowDecision bookPast(const QString &id);
    static BookNowDecision waitAndBook(const QString &id, const QDateTime &waitUntil);
    static BookNowDecision nothingAvailable(std::optional<double> secondsUntilNext);

    Kind kind() const { return m_kind; }
    // The session to book; empty for nothingAvailable.
    const QString &id() const { return m_id; }
    // Only for waitAndBook.
    const QDateTime &waitUntil() const { return m_waitUntil; }
    // Only for nothingAvailable.
    std::optional<double> secondsUntilNext() const { return m_secondsUntilNext; }

    bool operator==(const BookNowDecision &) const = default;

private:
    explicit BookNowDecision(Kind kind);

    Kind m_kind;
    QString m_id;
    QDateTime m_waitUntil;
    std::optional<double> m_secondsUntilNext;
};
