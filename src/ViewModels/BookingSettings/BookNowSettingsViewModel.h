#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class BotConfigStore;

// The Book Now page's threshold field and switches. The threshold is written into the settings
// when the field is committed and reaches the file with the next silent save; each switch saves at
// once. "Cancel" brings back the threshold the page showed when it appeared.
class BookNowSettingsViewModel : public QObject
{
    Q_OBJECT
public:
    static constexpr int lowestThreshold = 1;
    static constexpr int highestThreshold = 120;

    explicit BookNowSettingsViewModel(BotConfigStore &botConfig, QObject *parent = nullptr);

    // Takes the snapshot; the page calls it when it is shown as the selected page.
    void captureSnap();
    int snapThreshold() const { return m_snapThreshold; }
    const QString &thresholdText() const { return m_thresholdText; }
    // Keeps the numerals of what was typed.
    void setThresholdText(const QString &typed);
    // Return or leaving the field.
    void applyThresholdText();
    // Commits the field as Return would, before a silent save the member did not ask for.
    // True when it wrote a value.
    bool commitPendingText();
    bool isDirty() const;
    void cancel();

    void setPrevRespectSchedule(bool on);
    void setNextRespectSchedule(bool on);
    void setConflictAllowBackToBack(bool on);

Q_SIGNALS:
    void thresholdTextChanged();
    void isDirtyChanged();

private:
    void showValue(int value);
    void saveSwitch();

    QPointer<BotConfigStore> m_botConfig;
    int m_snapThreshold = 5;
    QString m_thresholdText;
    bool m_lastDirty = false;
};
