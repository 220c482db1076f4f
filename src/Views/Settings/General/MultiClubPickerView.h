#pragma once

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QSet>

#include <optional>

#include "Views/Settings/General/ClubChecklistView.h"
class QFrame;
class QLabel;
class UserDefaults;

// A bordered button summing up a selection of clubs; a click opens the checklist of every club
// below it. It writes the selection only through selectionChanged.
class MultiClubPickerView : public QPushButton
{
    Q_OBJECT
public:
    MultiClubPickerView(int limit, UserDefaults &defaults, QWidget *parent = nullptr);

    QString summaryText() const;
    QLabel *summaryLabel() const { return m_summary; }
    void setSelection(const QSet<int> &selection);
    void setHomeClubId(std::optional<int> homeClubId);
    void setAvailableClubIds(const std::optional<QList<int>> &availableClubIds);

    bool isExpanded() const;
    void present();
    // The open pop-over and its checklist, or null while closed.
    QFrame *popover() const { return m_popover; }
    ClubChecklistView *checklist() const { return m_checklist; }

Q_SIGNALS:
    void selectionChanged(const QSet<int> &selection);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshSummary();

    int m_limit;
    UserDefaults &m_defaults;
    QSet<int> m_selection;
    std::optional<int> m_homeClubId;
    std::optional<QList<int>> m_availableClubIds;
    QLabel *m_summary;
    QLabel *m_chevron;
    QPointer<QFrame> m_popover;
    QPointer<ClubChecklistView> m_checklist;
};
