#pragma once

#include <QKeyEvent>
#include <QWidget>

#include <memory>

class AppStore;
class BookMissedSettingsViewModel;
class BotConfigStore;
class QCheckBox;
class QVBoxLayout;
class StepperRow;

// The Book Missed page: how a Book Missed run decides, and its four settings, each saved the
// moment it changes. No snapshot and no Cancel.
class BookMissedSettingsView : public QWidget
{
    Q_OBJECT
public:
    BookMissedSettingsView(AppStore &appState, BotConfigStore &botConfig,
                           QWidget *parent = nullptr);
    ~BookMissedSettingsView() override;

    QCheckBox *respectScheduleSwitch() const { return m_respectSchedule; }
    QCheckBox *backToBackSwitch() const { return m_backToBack; }
    StepperRow *minBreak() const { return m_minBreak; }
    StepperRow *maxPerRun() const { return m_maxPerRun; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildExplanations(QVBoxLayout &column);
    void buildSchedule(QVBoxLayout &column);
    void buildBackToBack(QVBoxLayout &column);
    void buildRunLimit(QVBoxLayout &column);
    void buildContext(QVBoxLayout &column);

    AppStore &m_appState;
    std::unique_ptr<BookMissedSettingsViewModel> m_model;
    QCheckBox *m_respectSchedule = nullptr;
    QCheckBox *m_backToBack = nullptr;
    StepperRow *m_minBreak = nullptr;
    StepperRow *m_maxPerRun = nullptr;
};
