#pragma once

#include "Models/Club.h"
#include "Views/Settings/Reminders/Priorities/SessionPriorityListView.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class FormSection;
class OtherClubPriorityView;
class PrioritiesCatalogStatusView;
class QLabel;
class SessionCalendarView;
class QTabBar;
class QVBoxLayout;
class WholeRowToggleStyle;

// The Session Priorities and Player sections of the Reminders page: a tab per club, the status
// of the shown club's schedule, its priority list and the two switches. Choosing a tab loads that
// club's schedule; an earlier club's load runs on, and only closing the page ends it.
class SessionPrioritiesSection : public QWidget
{
    Q_OBJECT
public:
    explicit SessionPrioritiesSection(SessionPriorityListView::Context context,
                                      QWidget *parent = nullptr);

    std::optional<int> selectedClubId() const { return m_selectedClubId; }
    void selectClub(const std::optional<int> &clubId);
    std::optional<Club> priorityClub() const;

    QList<FormSection *> sections() const { return m_sections; }
    QTabBar *tabs() const { return m_tabs; }
    QStringList tabTitles() const;
    PrioritiesCatalogStatusView *status() const { return m_status; }
    QWidget *homeContent() const { return m_home; }
    SessionPriorityListView *homeList() const { return m_homeList; }
    WholeRowToggleStyle *autoResolveToggle() const { return m_autoResolve; }
    OtherClubPriorityView *otherClubView() const { return m_other; }
    WholeRowToggleStyle *womanToggle() const { return m_woman; }
    // The open dates sheet, or null.
    SessionCalendarView *calendarSheet() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *caption(const QString &text, QWidget *parent) const;
    void buildPriorities();
    void buildPlayer();
    void connectLists(SessionPriorityListView &list);
    std::optional<SessionCatalog> shownCatalog() const;
    void openInfo(const BotConfigStore::PriorityRow &item, QWidget *anchor);
    void openCalendar(const BotConfigStore::PriorityRow &item);
    void rebuildTabs();
    void syncTabIndex();
    void otherClubsChanged();
    void showSelected();
    void refreshCatalogs();
    void refreshHome();
    void loadSelectedClub();

    SessionPriorityListView::Context m_context;
    std::optional<int> m_selectedClubId;
    std::optional<int> m_loadKey;
    bool m_appeared = false;
    QList<FormSection *> m_sections;
    QTabBar *m_tabs = nullptr;
    PrioritiesCatalogStatusView *m_status = nullptr;
    QWidget *m_pages = nullptr;
    QVBoxLayout *m_pagesLayout = nullptr;
    QWidget *m_home = nullptr;
    SessionPriorityListView *m_homeList = nullptr;
    WholeRowToggleStyle *m_autoResolve = nullptr;
    OtherClubPriorityView *m_other = nullptr;
    WholeRowToggleStyle *m_woman = nullptr;
    QPointer<SessionCalendarView> m_calendar;
};
