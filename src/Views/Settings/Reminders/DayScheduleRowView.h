#pragma once

#include <QWidget>

class QComboBox;
class QTimeEdit;
class RemindersPageModel;
class UserDefaults;
class WholeRowToggleStyle;

// One weekday of the weekly schedule: whether it is wanted, its window and its daily cap. Every
// edit goes straight to the settings; the row keeps nothing of its own.
class DayScheduleRowView : public QWidget
{
    Q_OBJECT
public:
    DayScheduleRowView(QString day, RemindersPageModel &model, UserDefaults &defaults,
                       QWidget *parent = nullptr);

    const QString &day() const { return m_day; }
    WholeRowToggleStyle *toggle() const { return m_toggle; }
    QWidget *controls() const { return m_controls; }
    QTimeEdit *startEdit() const { return m_start; }
    QTimeEdit *endEdit() const { return m_end; }
    QComboBox *maxPerDay() const { return m_maxPerDay; }

    // Shows what the settings hold for the day.
    void refresh();

private:
    QWidget *captioned(const QString &caption, QWidget *control, UserDefaults &defaults);

    QString m_day;
    RemindersPageModel &m_model;
    WholeRowToggleStyle *m_toggle;
    QWidget *m_controls;
    QTimeEdit *m_start;
    QTimeEdit *m_end;
    QComboBox *m_maxPerDay;
};
