#pragma once

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

class UserDefaults;

// The information button after a setting's label: the explanation as its tooltip, and in a
// pop-over on a click or on Return. The pop-over starts closed each time the tip is made. A screen
// reader hears which setting it explains ("More info about Launch at Login").
class InfoTip : public QToolButton
{
    Q_OBJECT
public:
    static constexpr int popoverTextWidth = 240;
    static constexpr int popoverPadding = 10;

    InfoTip(const QString &subject, const QString &text, UserDefaults &defaults,
            QWidget *parent = nullptr);

    QString text() const { return m_text; }
    bool isPresented() const;
    void present();
    // The open pop-over, or null while closed.
    QFrame *popover() const { return m_popover; }
    QLabel *popoverLabel() const { return m_popoverLabel; }

private:
    QString m_text;
    UserDefaults &m_defaults;
    QPointer<QFrame> m_popover;
    QPointer<QLabel> m_popoverLabel;
};
