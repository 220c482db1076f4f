#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

class AppStore;
class UpdaterStatus;

// What the tray icon shows: the activity text while a run is under way, the spinner's step, the
// update dot, the tooltip and the accessible name. The spinner's timer runs only while busy.
class MenuBarIconViewModel : public QObject
{
    Q_OBJECT
public:
    static constexpr int spinnerSteps = 12;
    static constexpr std::chrono::milliseconds spinnerInterval{100};
    static inline const QString idleToolTip =
        QStringLiteral("Click to open · Right-click to Sync Now");

    MenuBarIconViewModel(AppStore &appState, UpdaterStatus &updater, QObject *parent = nullptr);

    std::optional<QString> activityText() const;
    bool isBusy() const { return m_busy; }
    QString toolTip() const;
    QString accessibleName() const;
    bool updateAvailable() const;
    int spinnerPhase() const { return m_phase; }
    bool isSpinning() const { return m_spinner.isActive(); }

Q_SIGNALS:
    // The text, the tooltip, the dot or the busy state changed.
    void changed();
    void spinnerPhaseChanged();

private:
    void followBusy();
    void step();

    AppStore &m_appState;
    UpdaterStatus &m_updater;
    QTimer m_spinner;
    bool m_busy = false;
    int m_phase = 0;
};
