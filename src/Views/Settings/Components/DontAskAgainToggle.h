#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class UserDefaults;

// "Don't ask again" with the hint on where warnings come back, shown while ticked.
class DontAskAgainToggle : public QWidget
{
    Q_OBJECT
public:
    explicit DontAskAgainToggle(UserDefaults &defaults, QWidget *parent = nullptr);

    bool isOn() const;
    QCheckBox *checkBox() const { return m_box; }
    QLabel *hint() const { return m_hint; }

Q_SIGNALS:
    void toggled(bool on);

private:
    QCheckBox *m_box;
    QLabel *m_hint;
};
