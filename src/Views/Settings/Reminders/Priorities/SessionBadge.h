#pragma once

#include <QLabel>

class UserDefaults;

// A short text in an outlined capsule, with its explanation as the hover help.
class SessionBadge : public QLabel
{
    Q_OBJECT
public:
    SessionBadge(const QString &text, const QString &help, UserDefaults &defaults,
                 QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
