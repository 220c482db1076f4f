#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class UserDefaults;

// A capsule tinted with its colour, a dot of that colour and the chip's text (plain text).
class SessionChip : public QWidget
{
    Q_OBJECT
public:
    SessionChip(QString text, QColor color, UserDefaults &defaults, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    const QColor &color() const { return m_color; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_color;
};
