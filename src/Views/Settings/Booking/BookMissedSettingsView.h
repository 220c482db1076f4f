#pragma once

#include <QWidget>

#include <memory>

class AppStore;
class BookMissedSettingsViewModel;
class BotConfigStore;
class QVBoxLayout;
class NumberStepperView;
class UserDefaults;
class WholeRowToggleStyle;

// The Book Missed page: how a Book Missed run decides, and its four settings, each saved the
// moment it changes. No snapshot and no Cancel.
class BookMissedSettingsView : public QWidget
{
    Q_OBJECT
public:
    // `defaults` give the text size.
    BookMissedSettingsView(AppStore &appState, BotConfigStore &botConfig, UserDefaults &defaults,
                           QWidget *parent = nullptr);
    ~BookMissedSettingsView() override;

    WholeRowToggleStyle *respectScheduleSwitch() const { return m_respectSchedule; }
    WholeRowToggleStyle *backToBackSwitch() const { return m_backToBack; }
    NumberStepperView *minBreak() const { return m_minBreak; }
    NumberStepperView *maxPerRun() const { return m_maxPerRun; }

private:
    void buildExplanations(QVBoxLayout &column);
    void buildSchedule(QVBoxLayout &column);
    void buildBackToBack(QVBoxLayout &column);
    void buildRunLimit(QVBoxLayout &column);
    void buildContext(QVBoxLayout &column);

    AppStore &m_appState;
    UserDefaults &m_defaults;
    std::unique_ptr<BookMissedSettingsViewModel> m_model;
    WholeRowToggleStyle *m_respectSchedule = nullptr;
    WholeRowToggleStyle *m_backToBack = nullptr;
    NumberStepperView *m_minBreak = nullptr;
    NumberStepperView *m_maxPerRun = nullptr;
};
