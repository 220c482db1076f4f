#pragma once

#include <QWidget>

class QLabel;
class UserDefaults;

// One orange warning line; the message is shown as given.
class WarningBannerView : public QWidget
{
    Q_OBJECT
public:
    explicit WarningBannerView(const QString &message, UserDefaults &defaults,
                               QWidget *parent = nullptr);

    QLabel *label() const { return m_label; }

private:
    QLabel *m_label;
};
