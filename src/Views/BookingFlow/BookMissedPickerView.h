#pragma once

#include <QList>
#include <QWidget>

class BookMissedPickerViewModel;
class Clock;
class QPushButton;
class QVBoxLayout;
class SessionRowButton;

// The Book Missed picker the panel shows in place of the menu: sessions open now to tick, sessions
// opening soon to wait for, and the Cancel and book buttons.
class BookMissedPickerView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int width = 300;

    BookMissedPickerView(BookMissedPickerViewModel &model, const Clock &clock,
                         QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *header();
    QWidget *list();
    QWidget *footer();
    QWidget *sectionLabel(const QString &text, int extraTop);
    void addRows(QVBoxLayout *layout, bool upcoming);
    void refresh();

    BookMissedPickerViewModel &m_model;
    const Clock &m_clock;
    QList<SessionRowButton *> m_candidateRows;
    QList<SessionRowButton *> m_upcomingRows;
    QPushButton *m_bookButton = nullptr;
};
