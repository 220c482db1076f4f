/*
 * Looks up a player's ratings over the network, writes them into the settings and reports progress
 * through one status value. Each look-up takes a ticket before it waits, and only the holder of
 * the latest ticket may write when the answer arrives. The static helpers word a fresh result or
 * the saved ratings in the same "name · Doubles · Singles" form.
 */
#include "ViewModels/General/DUPRSettingsViewModel.h"

#include "Models/DUPRId.h"
#include "Platform/Clock.h"
#include "Platform/IcuDateTime.h"
#include "Platform/KeepingAlive.h"
#include "Platform/LocalizedError.h"
#include "Platform/OwnedTasks.h"
#include "Services/Network/Cancellation.h"
#include "Stores/BotConfigStore.h"

#include <exception>

namespace {

const QString separator = QStringLiteral(" · ");

// Three decimals, so 4.25 reads "4.250"; no rating reads "NR".
QString ratingText(std::optional<double> rating)
{
    return rating ? QString::asprintf("%.3f", *rating) : QStringLiteral("NR");
}

// Saved ratings are already text and are shown as stored; only an empty one becomes "NR".
QString storedRating(const QString &rating)
{
    return rating.isEmpty() ? QStringLiteral("NR") : rating;
}

QString describeError(const std::exception &error)
{
    if (const auto *localized = dynamic_cast<const LocalizedError *>(&error))
        return localized->description();
    return QString::fromUtf8(error.what());
}

// Only spaces and tabs count as blank, and empty text is blank too.
bool isBlank(const QString &text)
{
    for (const QChar character : text) {
        if (character != QLatin1Char(' ') && character != QLatin1Char('\t'))
            return false;
    }
    return true;
}

} // namespace

DUPRSettingsViewModel::DUPRSettingsViewModel(KorvelDUPRService &korvel, const Clock &clock,
                                             OwnedTasks &tasks)
    : m_korvel(korvel)
    , m_clock(clock)
    , m_tasks(tasks)
{}

bool DUPRSettingsViewModel::canLookUp(const BotConfigStore &config) const
{
    return !isBlank(config.duprPlayerInput()) && m_status.kind != Status::Kind::working;
}

QCoro::Task<> DUPRSettingsViewModel::lookUp(QPointer<BotConfigStore> config)
{
    // The store is read here without a check, so the caller must pass a live one; the check after
    // the wait covers its loss in the meantime.
    const std::optional<QString> id = DUPRId::parse(config->duprPlayerInput());
    // Taken before the id is checked, so an invalid id also retires a running look-up. If look-up
    // 1 is waiting when 2 starts, 1 finds 2 as the latest ticket on its return and writes nothing.
    const quint64 ticket = ++m_latestLookUp;
    if (!id) {
        setStatus({Status::Kind::failure, invalidIdText});
        co_return;
    }
    setStatus({Status::Kind::working, {}});
    // Never cancelled: its result belongs to the settings.
    const RunContext context;
    try {
        const KorvelDUPRService::Player player = co_await m_korvel.player(*id, context);
        if (ticket != m_latestLookUp || !config)
            co_return;
        config->setDuprPlayerName(player.name);
        config->applyLookedUpRatings(player.doubles, player.singles, m_clock.now());
        setStatus({Status::Kind::success, describe(player)});
    } catch (const std::exception &error) {
        // A cancellation is passed to the caller instead of being shown as a failed look-up.
        if (Cancellation::isCancellation(std::current_exception()))
            throw;
        if (ticket == m_latestLookUp)
            setStatus({Status::Kind::failure, describeError(error)});
    }
}

void DUPRSettingsViewModel::startLookUp(BotConfigStore &config)
{
    const QPointer<BotConfigStore> store = &config;
    // shared_from_this() needs this model to be owned by a std::shared_ptr. The settings store is
    // held only by a QPointer, so the task does not prolong its life.
    m_tasks.start(keepingAlive(shared_from_this(), lookUp(store)), QStringLiteral("DUPR look-up"));
}

// A nameless player 42 with doubles 4.25 and no singles reads "Player 42 · Doubles 4.250 · Singles
// NR".
QString DUPRSettingsViewModel::describe(const KorvelDUPRService::Player &player)
{
    const QString name = player.name.isEmpty()
                             ? QStringLiteral("Player ") + QString::number(player.id)
                             : player.name;
    return name + separator + QStringLiteral("Doubles ") + ratingText(player.doubles) + separator +
           QStringLiteral("Singles ") + ratingText(player.singles);
}

// The look-up time decides whether there is anything to show, so ratings without one give no text.
// Without a saved name, the typed id stands in, in capitals.
std::optional<QString> DUPRSettingsViewModel::describeSaved(const BotConfigStore &config)
{
    if (!config.duprRatingsLookedUpAt())
        return std::nullopt;
    const QString name = config.duprPlayerName().isEmpty() ? config.duprPlayerInput().toUpper()
                                                           : config.duprPlayerName();
    return name + separator + QStringLiteral("Doubles ") + storedRating(config.duprDoubles()) +
           separator + QStringLiteral("Singles ") + storedRating(config.duprSingles());
}

QString DUPRSettingsViewModel::savedCaption(const BotConfigStore &config)
{
    const QString date =
        config.duprRatingsLookedUpAt()
            ? IcuDateTime::formatStyle(*config.duprRatingsLookedUpAt(), IcuDateTime::Style::Medium,
                                       IcuDateTime::Style::Short)
            : QString();
    // Chosen by the presence of a synced id alone; the look-up time plays no part.
    const QString tail =
        config.syncedDUPRId()
            ? QStringLiteral(". Every sync refreshes it.")
            : QStringLiteral(". Syncs keep these ratings until you look up again.");
    return QStringLiteral("Looked up ") + date + tail;
}

QString DUPRSettingsViewModel::workingText(const BotConfigStore &config)
{
    return QStringLiteral("Looking up ") + config.duprPlayerInput().toUpper() + QStringLiteral("…");
}

void DUPRSettingsViewModel::setStatus(Status status)
{
    // The text is compared as well as the kind, so two different failures both signal, while a
    // second invalid id straight after the first does not.
    if (status == m_status)
        return;
    m_status = std::move(status);
    Q_EMIT lookupStatusChanged();
}
