#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class AppStore;
class BookNowSettingsViewModel;
class BotConfigStore;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The Book Now page: the countdown threshold with its own Cancel, the context-display and
// conflict-picker switches, and fixed texts on how Book Now decides.
class BookNowSettingsView : public QWidget
{
    Q_OBJECT
public:
    BookNowSettingsView(AppStore &appState, BotConfigStore &botConfig, QWidget *parent = nullptr);
    // A value typed and not committed is committed and saved as the page goes.
    ~BookNowSettingsView() override;

    QLineEdit *thresholdField() const { return m_field; }
    QLabel *waitLabel() const { return m_waitLabel; }
    QLabel *rangeLabel() const { return m_rangeLabel; }
    QPushButton *cancelButton() const { return m_cancel; }
    QCheckBox *prevSwitch() const { return m_prev; }
    QCheckBox *nextSwitch() const { return m_next; }
    QCheckBox *backToBackSwitch() const { return m_backToBack; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildThreshold(QVBoxLayout &column);
    void buildExplanations(QVBoxLayout &column);
    void buildSwitches(QVBoxLayout &column);
    void buildLimits(QVBoxLayout &column);
    void showThresholdText();
    void placeCancel();

    AppStore &m_appState;
    QPointer<BotConfigStore> m_botConfig;
    std::unique_ptr<BookNowSettingsViewModel> m_model;
    QLineEdit *m_field = nullptr;
    QLabel *m_waitLabel = nullptr;
    QLabel *m_rangeLabel = nullptr;
    QCheckBox *m_prev = nullptr;
    QCheckBox *m_next = nullptr;
    QCheckBox *m_backToBack = nullptr;
    QPushButton *m_cancel = nullptr;
    QPointer<QWidget> m_watchedWindow;
};
