/*
 * Shows one club's priorities in one of two modes and keeps no copy of them. refresh() reads the
 * mode and the matching rows from the config store and fills the toggle, caption and list. User
 * edits go out through m_edits, and the store's change signals lead back to refresh(). The mode
 * therefore decides both which rows are shown and which list an edit is addressed to, and the two
 * must stay in step.
 */
#include "Views/Settings/Reminders/Priorities/OtherClubPriorityView.h"

#include "SessionClassifier/SessionFamily.h"
#include "Views/AppFont.h"
#include "Views/Settings/Components/WholeRowToggleStyle.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// Picks the location-specific rows and keeps their order. From a home list A, B, C where just B is
// location specific, the result is B.
BotConfigStore::PriorityList clubSpecificRows(const BotConfigStore::PriorityList &items)
{
    BotConfigStore::PriorityList rows;
    for (const BotConfigStore::PriorityRow &item : items) {
        if (SessionFamily::isLocationSpecific(item->key()))
            rows.append(item);
    }
    return rows;
}

} // namespace

// The toggle's title reads m_club, since the club parameter has been moved from by then; m_club
// has to stay declared before m_toggle.
OtherClubPriorityView::OtherClubPriorityView(SessionPriorityListView::Context context, Club club,
                                             QWidget *parent)
    : QWidget(parent)
    , m_config(context.config)
    , m_edits(context.edits)
    , m_club(std::move(club))
    , m_toggle(new WholeRowToggleStyle(QStringLiteral("Use separate priorities for ") + m_club.name,
                                       context.defaults, std::nullopt, this))
    , m_caption(new QLabel(this))
    , m_list(new SessionPriorityListView(context, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_toggle);
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setWordWrap(true);
    m_caption->setForegroundRole(QPalette::PlaceholderText);
    AppFont::apply(*m_caption, TextStyle::caption, std::nullopt, AppFont::Design::standard,
                   context.defaults);
    layout->addWidget(m_caption);
    layout->addWidget(m_list);

    connect(m_toggle, &WholeRowToggleStyle::toggled, this,
            [this](bool on) { m_edits.setUsesOwnList(m_club.id, on); });
    // Both handlers ask ownListClub() at the moment of the edit, so the target follows the current
    // mode and not the one at construction. In the shared mode the rows shown are just part of the
    // home list, so a move passes the visible ones along with the positions.
    m_list->setHandlers(
        [this](const BotConfigStore::PriorityRow &item) { m_edits.toggle(item, ownListClub()); },
        [this](const QStringList &visible, const QList<int> &from, int to) {
            m_edits.move(visible, from, to, ownListClub());
        });
    // The mode, the clubs' own lists and the home list all feed refresh(). The home list matters
    // because the shared mode takes its rows from there. The signals are not filtered by club, so
    // another club's change refreshes this tab too.
    connect(&m_config, &BotConfigStore::otherClubUseSeparatePrioritiesChanged, this,
            &OtherClubPriorityView::refresh);
    connect(&m_config, &BotConfigStore::otherClubPriorityItemsChanged, this,
            &OtherClubPriorityView::refresh);
    connect(&m_config, &BotConfigStore::priorityItemsChanged, this,
            &OtherClubPriorityView::refresh);
    refresh();
}

bool OtherClubPriorityView::usesSeparate() const
{
    return m_config.otherClubUseSeparatePriorities().contains(m_club.id);
}

// An empty catalog is stored and handed to the list as it is, so a caller can also take a catalog
// away.
void OtherClubPriorityView::setCatalog(const std::optional<SessionCatalog> &catalog)
{
    m_catalog = catalog;
    refresh();
}

void OtherClubPriorityView::refresh()
{
    const bool separate = usesSeparate();
    m_toggle->setOn(separate);
    m_caption->setText(
        separate ? QStringLiteral("Drag to reorder. Top = highest priority. Unchecked types are "
                                  "never surfaced for ") +
                       m_club.name + QStringLiteral(".")
                 : QStringLiteral("Using the same priorities as Home Club. Session types only ") +
                       m_club.name +
                       QStringLiteral(" runs are listed here; their order follows the Home Club "
                                      "list."));
    // A club in the separate mode with no stored list yields an empty list here, not the home
    // rows.
    const BotConfigStore::PriorityList items =
        separate ? m_config.otherClubPriorityItems().value(m_club.id)
                 : clubSpecificRows(m_config.priorityItems());
    m_list->setContent(items, m_club, m_catalog);
}

// Empty in the shared mode, where the rows come from the home list. Asks the store each time, so
// it agrees with what refresh() would show.
std::optional<int> OtherClubPriorityView::ownListClub() const
{
    return usesSeparate() ? std::optional(m_club.id) : std::nullopt;
}
