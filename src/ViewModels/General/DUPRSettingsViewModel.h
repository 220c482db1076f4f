#pragma once

#include "Services/Network/KorvelDUPRService.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class BotConfigStore;
class Clock;
class OwnedTasks;

// The DUPR section's look-up of ratings by DUPR ID. A look-up is never cancelled: what it finds
// belongs to the settings, so a started one keeps this model alive until it ends.
class DUPRSettingsViewModel : public QObject,
                              public std::enable_shared_from_this<DUPRSettingsViewModel>
{
    Q_OBJECT
public:
    struct Status
    {
        enum class Kind
        {
            idle,
            working,
            success,
            failure
        };
        Kind kind = Kind::idle;
        QString text;

        bool operator==(const Status &) const = default;
    };

    static inline const QString invalidIdText = QStringLiteral(
        "Enter your DUPR ID, like K3RW9P. In the DUPR app: MyDUPR → the share button next to + → "
        "Copy DUPR ID.");

    // `tasks` owns the started look-ups; it outlives every page that starts one.
    DUPRSettingsViewModel(KorvelDUPRService &korvel, const Clock &clock, OwnedTasks &tasks);

    const Status &lookupStatus() const { return m_status; }
    // Look Up is offered for a non-blank ID while no look-up runs.
    bool canLookUp(const BotConfigStore &config) const;

    // Only the most recently started look-up writes what it found and its outcome, so an older
    // answer arriving late never overwrites a newer one.
    QCoro::Task<> lookUp(QPointer<BotConfigStore> config);
    // Starts a look-up that keeps this model alive until it ends.
    void startLookUp(BotConfigStore &config);

    static QString describe(const KorvelDUPRService::Player &player);
    static std::optional<QString> describeSaved(const BotConfigStore &config);
    // "Looked up <date>. …", by whether syncs refresh the ratings.
    static QString savedCaption(const BotConfigStore &config);
    static QString workingText(const BotConfigStore &config);

Q_SIGNALS:
    void lookupStatusChanged();

private:
    void setStatus(Status status);

    KorvelDUPRService &m_korvel;
    const Clock &m_clock;
    OwnedTasks &m_tasks;
    Status m_status;
    quint64 m_latestLookUp = 0;
};
