#pragma once

#include "ViewModels/Settings/NumberStepperModel.h"

#include <QObject>
#include <QPointer>

class BotConfigStore;

// The Book Missed page's four settings, each written to the settings file the moment it changes.
class BookMissedSettingsViewModel : public QObject
{
    Q_OBJECT
public:
    static constexpr NumberStepperModel::Range minBreakRange{1, 120};
    static constexpr NumberStepperModel::Range maxPerRunRange{1, 20};

    explicit BookMissedSettingsViewModel(BotConfigStore &botConfig, QObject *parent = nullptr);

    bool respectSchedule() const;
    bool allowBackToBack() const;
    int minBreakMinutes() const;
    int maxPerRun() const;
    // The minimum break is asked for only while back-to-back sessions are not allowed.
    bool showsMinBreak() const { return !allowBackToBack(); }

    void setRespectSchedule(bool on);
    void setAllowBackToBack(bool on);
    // Values outside the range are refused.
    void setMinBreakMinutes(qint64 minutes);
    void setMaxPerRun(qint64 count);

private:
    QPointer<BotConfigStore> m_botConfig;
};
