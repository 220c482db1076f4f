#pragma once

#include "Services/EventStore/SyncDetail.h"

#include <QDateTime>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

// Text builders for the output of sync entries: the DUPR line, the lines of added and updated
// items and the per-club detail sections. "~~" strikes a replaced value, followed by " → " and the
// new one; "+ " marks something added, "✓ " something updated.
namespace SyncLogService {

// "Court 3"
const QRegularExpression &courtPattern();
// "(⏳ 2 of 5)" or "(👥 3 left)"
const QRegularExpression &waitlistPattern();

QString duprLine(const QString &beforeDoubles, const QString &beforeSingles, const QString &doubles,
                 const QString &singles);

struct SavedRatings
{
    QString doubles;
    QString singles;
    std::optional<QDateTime> lookedUpAt;
    // Why the refresh failed; none when no refresh was tried.
    std::optional<QString> reason;
};

// `timeZone` is the IANA zone the lookup date is shown in; an empty `localeId` means the user's.
QString duprSavedRatingsLine(const SavedRatings &ratings, const QString &timeZone,
                             const QString &localeId = {});

QString createEntry(const QString &text, const QStringList &subLines);

// A piece of a title whose text changed, such as the date and time.
struct TitleSplice
{
    QString oldText;
    QString newText;
};

struct UpdateChange
{
    std::optional<QString> oldTitle;
    QString newTitle;
    bool isReminder = false;
    QList<TitleSplice> titleSplices;
    // Changes outside the title, such as the location.
    QStringList extraNotes;
};

// None when there is nothing to report.
std::optional<QString> buildUpdateEntry(const UpdateChange &change);

// The "Reminders" block, then the "Calendars" block; a block without lines is left out. Clubs are
// ordered in the locale `localeId` names (empty: the user's).
QStringList detailSections(const QList<SyncDetail> &calendar, const QList<SyncDetail> &reminders,
                           const QString &homeClub, const QString &localeId = {});

// The title without its badge, waitlist place, court, club tag and date-and-time tail.
QString titleCore(const QString &title, bool isReminder);
// The badge's text without its parentheses.
std::optional<QString> extractBadge(const QString &title);
// "2 of 5" of "⏳ 2 of 5".
std::optional<QString> extractWaitlistSuffix(const QString &badge);

} // namespace SyncLogService
