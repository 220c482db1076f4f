/*
 * Builds the page's widgets once, then keeps them in step with the settings store and the catalog
 * view model through their signals. A tab click or a caller goes through selectClub, which stores
 * the choice, aligns the tab bar and calls showSelected; that swaps the list on view, hands out
 * catalogs and asks for a load. An empty m_selectedClubId stands for the home tab, and a non-null
 * m_other means another club's page is up. User edits go out through m_context.edits and reach the
 * home list again only as store signals. No load starts before the first show event.
 */
#include "Views/Settings/Reminders/Priorities/SessionPrioritiesSection.h"

#include "Stores/BotConfigStore.h"
#include "ViewModels/Reminders/PrioritiesTexts.h"
#include "ViewModels/Reminders/SessionPrioritiesViewModel.h"
#include "Views/AppFont.h"
#include "Views/Settings/Components/WholeRowToggleStyle.h"
#include "Views/Settings/Findable.h"
#include "Views/Settings/FormSection.h"
#include "Views/Settings/Reminders/Priorities/OtherClubPriorityView.h"
#include "Views/Settings/Reminders/Priorities/PrioritiesCatalogStatusView.h"
#include "Views/Settings/Reminders/SessionCalendarView.h"
#include "Views/Settings/Reminders/SessionPriorityInfoView.h"

#include <QLabel>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

const QString autoResolveTitle = QStringLiteral("Auto-resolve scheduling conflicts by priority");
// Used both as a find text and as the start of the caption under the switch. The caption appends a
// further sentence that brings its own leading space, so this text must end without one.
const QString autoResolveFindText =
    QStringLiteral("When enabled, if two unbooked sessions overlap in time, only the "
                   "higher-priority one gets a reminder.");
const QString womanTitle = QStringLiteral("Female (include women-only sessions)");

// The id carries the source position of the Findable call, so the two switches here get different
// ids, and moving a call within the file changes its id.
QString placeId(int line)
{
    return QStringLiteral("SessionPrioritiesSection.cpp:") + QString::number(line);
}

} // namespace

// The order matters: the builders create the tab bar, lists and switches that the slots below use
// without a null check, so they run before the connections and before the first fill.
SessionPrioritiesSection::SessionPrioritiesSection(SessionPriorityListView::Context context,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // Both builders add their section through layout(), so the layout has to exist by now, and
    // their order here is the order on the page.
    buildPriorities();
    buildPlayer();
    layout->addStretch(1);

    BotConfigStore &config = m_context.config;
    connect(&config, &BotConfigStore::otherClubIdsChanged, this,
            &SessionPrioritiesSection::otherClubsChanged);
    // The home club is worked out from its id and its location together, so a change of either can
    // alter the home tab's title as well as the club whose catalog is shown.
    connect(&config, &BotConfigStore::homeClubIdChanged, this, [this] {
        rebuildTabs();
        showSelected();
    });
    connect(&config, &BotConfigStore::homeLocationChanged, this, [this] {
        rebuildTabs();
        showSelected();
    });
    // Only the home list draws from priorityItems, so this goes to refreshHome and leaves the
    // tabs, the status and any load alone.
    connect(&config, &BotConfigStore::priorityItemsChanged, this,
            &SessionPrioritiesSection::refreshHome);
    connect(&config, &BotConfigStore::autoResolveConflictsChanged, this,
            [this] { m_autoResolve->setOn(m_context.config.autoResolveConflicts()); });
    connect(&config, &BotConfigStore::isWomanChanged, this,
            [this] { m_woman->setOn(m_context.config.isWoman()); });
    // Goes to refreshCatalogs rather than showSelected, so news from the view model redraws the
    // page without asking for another load.
    connect(&m_context.priorities, &SessionPrioritiesViewModel::changed, this,
            &SessionPrioritiesSection::refreshCatalogs);
    // The first fill. showSelected ends in loadSelectedClub, which does nothing yet because the
    // page has not appeared.
    rebuildTabs();
    showSelected();
}

QLabel *SessionPrioritiesSection::caption(const QString &text, QWidget *parent) const
{
    auto *label = new QLabel(text, parent);
    // Keeps QLabel from guessing that a text is rich text and reading markup in it.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // A palette role instead of a fixed colour, so the caption follows a change of palette.
    label->setForegroundRole(QPalette::PlaceholderText);
    AppFont::apply(*label, TextStyle::caption, std::nullopt, AppFont::Design::standard,
                   m_context.defaults);
    return label;
}

void SessionPrioritiesSection::buildPriorities()
{
    auto *section = new FormSection(QStringLiteral("Session Priorities"), m_context.defaults, this);
    layout()->addWidget(section);
    m_sections.append(section);

    m_tabs = new QTabBar(section);
    // Tabs keep the width of their titles instead of stretching over the whole bar.
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    m_tabs->setFocusPolicy(Qt::StrongFocus);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        // The home tab carries no data, so an invalid QVariant is turned into an empty club id. An
        // index of -1, which the bar reports when it has no tab, reads the same way.
        const QVariant id = m_tabs->tabData(index);
        selectClub(id.isValid() ? std::optional<int>(id.toInt()) : std::nullopt);
    });
    section->body()->addWidget(m_tabs);

    m_status = new PrioritiesCatalogStatusView(m_context.priorities, m_context.config,
                                               m_context.defaults, section);
    section->body()->addWidget(m_status);

    // Holds the home page and, when chosen, one other club's page; showSelected leaves just one of
    // them visible.
    m_pages = new QWidget(section);
    m_pagesLayout = new QVBoxLayout(m_pages);
    m_pagesLayout->setContentsMargins(0, 0, 0, 0);
    section->body()->addWidget(m_pages);

    m_home = new QWidget(m_pages);
    auto *home = new QVBoxLayout(m_home);
    home->setContentsMargins(0, 0, 0, 0);
    home->setSpacing(8);
    home->addWidget(caption(
        QStringLiteral("Drag to reorder. Top = highest priority. Unchecked types are never "
                       "booked. Chips show the sessions each type matches at your current DUPR; "
                       "click a row for its dates."),
        m_home));
    m_homeList = new SessionPriorityListView(m_context, m_home);
    BotConfigStore &config = m_context.config;
    // Neither handler touches the list after an edit. The list is redrawn when the store reports
    // priorityItemsChanged, so it shows what was stored and not what was clicked.
    m_homeList->setHandlers(
        [this](const BotConfigStore::PriorityRow &item) {
            m_context.edits.toggle(item, std::nullopt);
        },
        [this](const QStringList &visible, const QList<int> &from, int to) {
            m_context.edits.move(visible, from, to, std::nullopt);
        });
    connectLists(*m_homeList);
    home->addWidget(m_homeList);

    m_autoResolve =
        new WholeRowToggleStyle(autoResolveTitle, m_context.defaults, std::nullopt, m_home);
    // Set before toggled is connected, so showing the stored value cannot be taken for a user's
    // edit and written back.
    m_autoResolve->setOn(config.autoResolveConflicts());
    connect(m_autoResolve, &WholeRowToggleStyle::toggled, this,
            [this](bool on) { m_context.edits.setAutoResolveConflicts(on); });
    Findable::attach(*m_autoResolve, m_context.appState, placeId(__LINE__),
                     {autoResolveTitle, autoResolveFindText});
    home->addWidget(m_autoResolve);
    home->addWidget(
        caption(autoResolveFindText + QStringLiteral(" Booked sessions are always kept."), m_home));
    m_pagesLayout->addWidget(m_home);
}

void SessionPrioritiesSection::buildPlayer()
{
    auto *section = new FormSection(QStringLiteral("Player"), m_context.defaults, this);
    layout()->addWidget(section);
    m_sections.append(section);
    m_woman = new WholeRowToggleStyle(womanTitle, m_context.defaults, std::nullopt, section);
    // As with the other switch, the stored value goes in before the connection is made.
    m_woman->setOn(m_context.config.isWoman());
    connect(m_woman, &WholeRowToggleStyle::toggled, this,
            [this](bool on) { m_context.edits.setIsWoman(on); });
    Findable::attach(*m_woman, m_context.appState, placeId(__LINE__),
                     {QStringLiteral("Player"), womanTitle});
    section->body()->addWidget(m_woman);
}

// Called once for each list: for the home list while building, and for another club's list each
// time showSelected creates one. Qt drops the connections when a list is destroyed, so nothing has
// to be undone.
void SessionPrioritiesSection::connectLists(SessionPriorityListView &list)
{
    connect(&list, &SessionPriorityListView::calendarRequested, this,
            &SessionPrioritiesSection::openCalendar);
    connect(&list, &SessionPriorityListView::infoRequested, this,
            &SessionPrioritiesSection::openInfo);
}

SessionCalendarView *SessionPrioritiesSection::calendarSheet() const
{
    // The QPointer turns null by itself once the sheet is destroyed. If a second sheet is opened,
    // it is the newer one that is returned.
    return m_calendar;
}

// Empty in two cases: there is no club to show, or the view model has no catalog for it.
std::optional<SessionCatalog> SessionPrioritiesSection::shownCatalog() const
{
    const std::optional<Club> club = priorityClub();
    return club ? m_context.priorities.catalog(club->id) : std::nullopt;
}

void SessionPrioritiesSection::openInfo(const BotConfigStore::PriorityRow &item, QWidget *anchor)
{
    // The catalog and the time are read at the click, so the popover describes the state at that
    // moment.
    auto *popover = new SessionPriorityInfoView(
        *item, shownCatalog(), m_context.priorities.clock().now(), m_context.defaults, this);
    popover->popUp(*anchor);
}

void SessionPrioritiesSection::openCalendar(const BotConfigStore::PriorityRow &item)
{
    // Owned by the section, so the sheet and its look-ups end with the page.
    const std::optional<Club> club = priorityClub();
    auto *sheet = new SessionCalendarView(
        *item, club ? std::optional<QString>(club->name) : std::nullopt, shownCatalog(),
        m_context.priorities, m_context.config, m_context.defaults, this);
    // Closing the sheet destroys it, which also clears m_calendar.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_calendar = sheet;
    sheet->open();
}

// Worked out afresh from the selection and the store at each call. Nothing is cached, so a changed
// home club counts as soon as the store holds it.
std::optional<Club> SessionPrioritiesSection::priorityClub() const
{
    const BotConfigStore &config = m_context.config;
    return PrioritiesTexts::priorityClub(
        m_selectedClubId, PrioritiesTexts::homeClub(config.homeClubId(), config.homeLocation()));
}

QStringList SessionPrioritiesSection::tabTitles() const
{
    QStringList titles;
    for (int index = 0; index < m_tabs->count(); ++index)
        titles.append(m_tabs->tabText(index));
    return titles;
}

void SessionPrioritiesSection::rebuildTabs()
{
    const BotConfigStore &config = m_context.config;
    const QList<Club> others = PrioritiesTexts::sortedOtherClubs(config.otherClubIds());
    // Emptying and refilling the bar moves its current tab, and each move would emit
    // currentChanged. With club 7 selected, adding the home tab to the empty bar would make it
    // current, and selectClub would then replace 7 with the empty id.
    const QSignalBlocker blocker(m_tabs);
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    // Goes in first and gets no tab data, which is what marks it as the home tab for the click
    // handler and for syncTabIndex.
    m_tabs->addTab(PrioritiesTexts::homeClubTabTitle(
        PrioritiesTexts::homeClub(config.homeClubId(), config.homeLocation())));
    for (const Club &club : others)
        m_tabs->setTabData(m_tabs->addTab(club.name), club.id);
    // With no other clubs the home tab would be the only choice, so the bar is hidden.
    m_tabs->setVisible(!others.isEmpty());
    // The refilled bar stands on its first tab, so the selection has to be put back on it.
    syncTabIndex();
}

void SessionPrioritiesSection::otherClubsChanged()
{
    // A club that was removed can't stay selected, as it will have no tab. With 12 selected and
    // the list going from 5 and 12 to just 5, the selection becomes empty and the home page
    // returns; had 5 been selected, it would stay.
    if (m_selectedClubId && !m_context.config.otherClubIds().contains(*m_selectedClubId))
        m_selectedClubId.reset();
    rebuildTabs();
    showSelected();
}

void SessionPrioritiesSection::selectClub(const std::optional<int> &clubId)
{
    // A repeated choice ends here, so the page is not refreshed for nothing.
    if (clubId == m_selectedClubId)
        return;
    m_selectedClubId = clubId;
    // After a click the bar is already on this tab; the call matters when the choice comes from
    // code.
    syncTabIndex();
    showSelected();
}

void SessionPrioritiesSection::syncTabIndex()
{
    // Without the blocker, setCurrentIndex would call back into selectClub.
    const QSignalBlocker blocker(m_tabs);
    for (int index = 0; index < m_tabs->count(); ++index) {
        const QVariant id = m_tabs->tabData(index);
        const std::optional<int> tabClub =
            id.isValid() ? std::optional<int>(id.toInt()) : std::nullopt;
        // Two empty optionals compare equal, so an empty selection finds the home tab. If no tab
        // matches, the bar stays where it is.
        if (tabClub == m_selectedClubId) {
            m_tabs->setCurrentIndex(index);
            return;
        }
    }
}

void SessionPrioritiesSection::showSelected()
{
    // Empty for the home tab, and also for an id Club::known does not recognise; both lead to the
    // home page.
    const std::optional<Club> selected =
        m_selectedClubId ? Club::known(*m_selectedClubId) : std::nullopt;
    // The view is replaced only when the club differs, so a call for the club already on view,
    // such as after a change of home location, keeps its widgets.
    if (selected && (!m_other || m_other->club().id != selected->id)) {
        if (m_other) {
            m_other->hide();
            // Hidden at once but destroyed later, from the event loop, so a signal of the old view
            // that is still being delivered can finish.
            m_other->deleteLater();
        }
        m_other = new OtherClubPriorityView(m_context, *selected, m_pages);
        connectLists(*m_other->list());
        m_pagesLayout->addWidget(m_other);
    } else if (!selected && m_other) {
        m_other->hide();
        m_other->deleteLater();
        // A plain pointer that does not clear itself; refreshCatalogs and refreshHome test it to
        // learn which page is up.
        m_other = nullptr;
    }
    m_home->setVisible(!selected);
    if (m_other)
        m_other->setVisible(true);
    // Runs after m_other is settled, since it decides which list receives a catalog. What is
    // already at hand is shown first, then the load is requested.
    refreshCatalogs();
    loadSelectedClub();
}

// The other club's view is given the catalog of its own club id. The home list is left to
// refreshHome, which does nothing while that view is up.
void SessionPrioritiesSection::refreshCatalogs()
{
    const std::optional<Club> club = priorityClub();
    m_status->setClub(club);
    if (m_other)
        m_other->setCatalog(m_context.priorities.catalog(m_other->club().id));
    refreshHome();
}

void SessionPrioritiesSection::refreshHome()
{
    // The home page is hidden now. Changes skipped here are not lost, because showSelected comes
    // through here again once m_other is null.
    if (m_other)
        return;
    const std::optional<Club> club = priorityClub();
    m_homeList->setContent(m_context.config.priorityItems(), club,
                           club ? m_context.priorities.catalog(club->id) : std::nullopt);
}

void SessionPrioritiesSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    // Set before the call below, which returns at once while the flag is false. Later show events,
    // such as coming back to the page, start nothing.
    m_appeared = true;
    loadSelectedClub();
}

void SessionPrioritiesSection::loadSelectedClub()
{
    if (!m_appeared)
        return;
    const std::optional<Club> club = priorityClub();
    const std::optional<int> key = club ? std::optional<int>(club->id) : std::nullopt;
    // Compares with the last club asked for, not with every club so far. Going from club 3 to 8
    // and back to 3 makes three requests, while repeated refreshes on 3 make one.
    if (key == m_loadKey)
        return;
    // Stored even when there is no club, so choosing the same club afterwards counts as a change
    // and asks again.
    m_loadKey = key;
    // Earlier clubs' loads are left running: cut short, they would leave an error that keeps
    // their cached copy from ever loading again until Refresh.
    if (club)
        m_context.priorities.startLoad(*club, m_context.config, false);
}
