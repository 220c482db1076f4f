#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QDateTime>
#include <QList>

class UserDefaults;

// One day of the dates sheet's month grid: the day number over a row of coloured dots, one per
// kind of session that day. A day without sessions is disabled; a past day is dimmed.
class SessionDayButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int minimumCellHeight = 34;
    static constexpr int dotSize = 5;
    static constexpr int dotSpacing = 2;

    SessionDayButton(const QDateTime &day, int dayNumber, QList<QColor> dots, bool isPast,
                     UserDefaults &defaults, QWidget *parent = nullptr);

    const QDateTime &day() const { return m_day; }
    const QList<QColor> &dots() const { return m_dots; }
    bool isPast() const { return m_isPast; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor numberColor() const;

    QDateTime m_day;
    QList<QColor> m_dots;
    bool m_isPast;
    bool m_selected = false;
};
