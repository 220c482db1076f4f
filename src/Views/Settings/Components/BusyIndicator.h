#pragma once

#include <QIcon>
#include <QTimer>
#include <QWidget>

// The one spinner: the icon theme's "process-working", turning, or a drawn arc where the theme has
// none. It turns only while shown.
class BusyIndicator : public QWidget
{
    Q_OBJECT
public:
    static constexpr int defaultDiameter = 16;

    explicit BusyIndicator(QWidget *parent = nullptr, int diameter = defaultDiameter);

    QSize sizeHint() const override;
    bool isSpinning() const { return m_timer.isActive(); }
    int angle() const { return m_angle; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    int m_angle = 0;
    QIcon m_themeIcon;
    QTimer m_timer;
};
