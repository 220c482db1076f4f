#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class AppStore;
class BookNowSettingsViewModel;
class BotConfigStore;
class DirtyCancelOverlay;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class UserDefaults;
class WholeRowToggleStyle;

// The Book Now page: the countdown threshold with its own Cancel, the context-display and
// conflict-picker switches, and fixed texts on how Book Now decides.
class BookNowSettingsView : public QWidget
{
    Q_OBJECT
public:
    // `defaults` give the text size.
    BookNowSettingsView(AppStore &appState, BotConfigStore &botConfig, UserDefaults &defaults,
                        QWidget *parent = nullptr);
    // A value typed and not committed is committed and saved as the page goes.
    ~BookNowSettingsView() override;

    QLineEdit *thresholdField() const { return m_field; }
    QLabel *waitLabel() const { return m_waitLabel; }
    QLabel *rangeLabel() const { return m_rangeLabel; }
    QPushButton *cancelButton() const;
    WholeRowToggleStyle *prevSwitch() const { return m_prev; }
    WholeRowToggleStyle *nextSwitch() const { return m_next; }
    WholeRowToggleStyle *backToBackSwitch() const { return m_backToBack; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildThreshold(QVBoxLayout &column);
    void buildExplanations(QVBoxLayout &column);
    void buildSwitches(QVBoxLayout &column);
    void buildLimits(QVBoxLayout &column);
    void showThresholdText();

    AppStore &m_appState;
    UserDefaults &m_defaults;
    QPointer<BotConfigStore> m_botConfig;
    std::unique_ptr<BookNowSettingsViewModel> m_model;
    QLineEdit *m_field = nullptr;
    QLabel *m_waitLabel = nullptr;
    QLabel *m_rangeLabel = nullptr;
    WholeRowToggleStyle *m_prev = nullptr;
    WholeRowToggleStyle *m_next = nullptr;
    WholeRowToggleStyle *m_backToBack = nullptr;
    DirtyCancelOverlay *m_cancel = nullptr;
    QPointer<QWidget> m_watchedWindow;
};
