/*
 * Declares a bar that mirrors find state kept elsewhere, so its members are just the child widgets
 * and a reference to the view model.
 */
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;
class SettingsViewModel;

// Find across the shown page: the field, the count, previous, next and close.
class SettingsFindBar : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsFindBar(SettingsViewModel &model, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QLabel *count() const { return m_count; }
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }
    QToolButton *closeButton() const { return m_close; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Safe to repeat, as it rereads the whole state; one user action may trigger it several times.
    void refresh();

    // Not owned; the buttons and keys use it directly.
    SettingsViewModel &m_model;
    QLineEdit *m_field;
    QLabel *m_count;
    QToolButton *m_previous;
    QToolButton *m_next;
    QToolButton *m_close;
};
