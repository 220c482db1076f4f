#pragma once

#include <QDialog>

#include <functional>

class ConfirmationPreferenceStore;
class DontAskAgainToggle;
class QCheckBox;
class QLabel;
class QPushButton;
class UserDefaults;

// Asks before the program's calendar events are deleted, and whether past ones go too. With
// "Don't ask again" the choice is remembered and later presses delete at once. Escape cancels.
class DeleteCalendarEventsConfirmView : public QDialog
{
    Q_OBJECT
public:
    static constexpr int sheetWidth = 400;

    DeleteCalendarEventsConfirmView(std::function<void(bool includePast)> onDelete,
                                    ConfirmationPreferenceStore &preferences,
                                    UserDefaults &defaults, QWidget *parent = nullptr);
    // `defaults` are the preference store's own.

    QCheckBox *includePastSwitch() const { return m_includePast; }
    QLabel *scopeLabel() const { return m_scope; }
    DontAskAgainToggle *dontAskAgain() const { return m_dontAskAgain; }
    QLabel *nextTimeLabel() const { return m_nextTime; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *confirmButton() const { return m_confirm; }

private:
    void refresh();
    void confirm();

    std::function<void(bool)> m_onDelete;
    ConfirmationPreferenceStore &m_preferences;
    // Where the store keeps its choices.
    UserDefaults &m_defaults;
    QCheckBox *m_includePast;
    QLabel *m_scope;
    DontAskAgainToggle *m_dontAskAgain;
    QLabel *m_nextTime;
    QPushButton *m_cancel;
    QPushButton *m_confirm;
};
