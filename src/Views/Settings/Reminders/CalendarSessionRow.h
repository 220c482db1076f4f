#pragma once

#include "Models/Session.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <optional>

class QLabel;
class UserDefaults;

// One session in the dates sheet's day list: colour bar, time, label and court, status. The
// whole row is the button that opens the session's details.
class CalendarSessionRow : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int timeColumnWidth = 96;

    struct Texts
    {
        QString time;
        QString label;
        std::optional<QString> court;
        QString status;
    };

    CalendarSessionRow(Session session, const Texts &texts, const QColor &color,
                       UserDefaults &defaults, QWidget *parent = nullptr);

    const Session &session() const { return m_session; }
    const QColor &color() const { return m_color; }
    QLabel *timeLabel() const { return m_time; }
    QLabel *chipLabel() const { return m_label; }
    // Null when the location names no court.
    QLabel *courtLabel() const { return m_court; }
    QLabel *statusLabel() const { return m_status; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Session m_session;
    QColor m_color;
    QLabel *m_time;
    QLabel *m_label;
    QLabel *m_court = nullptr;
    QLabel *m_status;
};
