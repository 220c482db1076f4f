#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class UserDefaults;

// The background-sync row: a click on its text flips the switch, and while it is on, the
// interval picker shows.
class BackgroundSyncRowView : public QWidget
{
    Q_OBJECT
public:
    static inline const QString info = QStringLiteral(
        "While the app is open, syncs again whenever the last sync (of any kind) is older than "
        "this. Skipped while a sync or booking is running, or until your logins and permissions "
        "are set.");

    BackgroundSyncRowView(bool syncEnabled, int interval, UserDefaults &defaults,
                          QWidget *parent = nullptr);

    // How the picker shows an interval of the given minutes.
    static QString label(int minutes);

    // Changes from outside (a Cancel, an import); they emit nothing.
    void setSyncEnabled(bool on);
    void setInterval(int minutes);

    QLabel *title() const { return m_title; }
    QLabel *every() const { return m_every; }
    QComboBox *picker() const { return m_picker; }
    QCheckBox *toggle() const { return m_toggle; }

Q_SIGNALS:
    // Only for the member's own changes.
    void syncEnabledToggled(bool on);
    void intervalChosen(int minutes);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshShown();

    QLabel *m_title;
    QLabel *m_every;
    QComboBox *m_picker;
    QCheckBox *m_toggle;
};
