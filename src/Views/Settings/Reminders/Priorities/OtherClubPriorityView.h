#pragma once

#include "Models/Club.h"
#include "Models/SessionCatalog.h"
#include "Views/Settings/Reminders/Priorities/SessionPriorityListView.h"

#include <QWidget>

#include <optional>

class QLabel;
class WholeRowToggleStyle;

// An other club's tab: whether the club keeps priorities of its own, and the list that belongs
// to the mode: its own list, or the home list's rows only this club runs.
class OtherClubPriorityView : public QWidget
{
    Q_OBJECT
public:
    OtherClubPriorityView(SessionPriorityListView::Context context, Club club,
                          QWidget *parent = nullptr);

    const Club &club() const { return m_club; }
    void setCatalog(const std::optional<SessionCatalog> &catalog);
    bool usesSeparate() const;

    WholeRowToggleStyle *separateToggle() const { return m_toggle; }
    QLabel *caption() const { return m_caption; }
    SessionPriorityListView *list() const { return m_list; }

private:
    void refresh();
    // The club when the edits go to its own list.
    std::optional<int> ownListClub() const;

    BotConfigStore &m_config;
    PriorityEdits m_edits;
    Club m_club;
    std::optional<SessionCatalog> m_catalog;
    WholeRowToggleStyle *m_toggle;
    QLabel *m_caption;
    SessionPriorityListView *m_list;
};
