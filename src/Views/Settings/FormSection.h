#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QVBoxLayout;
class UserDefaults;

// One section of a settings form: its title as plain text above a framed body.
class FormSection : public QWidget
{
    Q_OBJECT
public:
    FormSection(const QString &title, UserDefaults &defaults, QWidget *parent = nullptr);

    QLabel *title() const { return m_title; }
    QVBoxLayout *body() const { return m_body; }

private:
    QLabel *m_title;
    QVBoxLayout *m_body;
};
