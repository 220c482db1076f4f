/*
 * Builds one row of the priority list and turns the user's actions into signals, leaving the
 * stored flag to the owner. The constructor picks the row's sessions out of the optional catalog,
 * and buildMiddle draws badges, summary and chips from them once, so new catalog data or a later
 * time needs a new row. The enabled flag stays live: a change in the item comes back through
 * enabledChanged and updates the checkbox and the name's colour. Clicks on the middle block and
 * resizes of the summary arrive through eventFilter.
 */
#include "Views/Settings/Reminders/Priorities/SessionPriorityRowView.h"

#include "ViewModels/Reminders/SessionColors.h"
#include "Views/AppFont.h"
#include "Views/Settings/Components/FlowLayout.h"
#include "Views/Settings/Components/TabAccessible.h"
#include "Views/Settings/Reminders/Priorities/SessionBadge.h"
#include "Views/Settings/Reminders/Priorities/SessionChip.h"
#include "Views/SymbolIconEngine.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int chipSpacing = 4;
constexpr int minimumSummaryGap = 8;
const QString noSessionsText = QStringLiteral("No upcoming sessions at your rating");

QLabel *captionLabel(const QString &text, UserDefaults &defaults, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setForegroundRole(QPalette::PlaceholderText);
    AppFont::apply(*label, TextStyle::caption, std::nullopt, AppFont::Design::standard, defaults);
    return label;
}

} // namespace

// m_sessions is looked up through m_item and m_catalog, so both must stay declared ahead of it in
// the class. Without a catalog, or with no entry for the key, the list is empty, which disables
// the dates button and the click on the middle block.
SessionPriorityRowView::SessionPriorityRowView(BotConfigStore::PriorityRow item,
                                               std::optional<SessionCatalog> catalog,
                                               const QDateTime &now, UserDefaults &defaults,
                                               QWidget *parent)
    : QWidget(parent)
    , m_item(std::move(item))
    , m_catalog(std::move(catalog))
    , m_sessions(m_catalog ? m_catalog->sessionsByKey.value(m_item->key()) : QList<Session>())
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(10);
    layout->setAlignment(Qt::AlignTop);

    auto *handle = new QLabel(this);
    handle->setPixmap(SymbolIconEngine::icon(QStringLiteral("line.3.horizontal")).pixmap(12, 12));
    handle->setContentsMargins(0, 3, 0, 0);
    handle->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(handle, 0, Qt::AlignTop);

    m_toggle = new QCheckBox(this);
    m_toggle->setChecked(m_item->enabled());
    const QString name = m_item->info().displayName;
    m_toggle->setAccessibleName(name);
    // A click, a key or a screen reader's toggle: the box shows the stored state until the
    // owner has changed it.
    connect(m_toggle, &QCheckBox::toggled, this, [this](bool on) {
        // Suppose the item is enabled and a click clears the box: on is false and differs from
        // true, so the box goes back to checked and the request is sent. If the two already agree
        // there is nothing to ask for.
        if (on == m_item->enabled())
            return;
        const QSignalBlocker quiet(m_toggle);
        m_toggle->setChecked(m_item->enabled());
        Q_EMIT toggleRequested();
    });
    layout->addWidget(m_toggle, 0, Qt::AlignTop);

    m_middle = buildMiddle(now, defaults);
    layout->addWidget(m_middle, 1);

    m_dates =
        iconButton(QStringLiteral("calendar"), QStringLiteral("Show dates for this session type"));
    // The tooltip is the same on each row, so the session name goes into the accessible name to
    // tell the buttons of different rows apart.
    m_dates->setAccessibleName(QStringLiteral("Dates of ") + name);
    m_dates->setEnabled(hasSessions());
    connect(m_dates, &QToolButton::clicked, this, &SessionPriorityRowView::calendarRequested);
    layout->addWidget(m_dates, 0, Qt::AlignTop);
    m_info = iconButton(QStringLiteral("info.circle"), QStringLiteral("About this session type"));
    m_info->setAccessibleName(QStringLiteral("About ") + name);
    connect(m_info, &QToolButton::clicked, this, &SessionPriorityRowView::infoRequested);
    layout->addWidget(m_info, 0, Qt::AlignTop);

    connect(m_item.get(), &PriorityItem::enabledChanged, this, [this](bool enabled) {
        // Blocked so that showing the new state does not emit toggled.
        const QSignalBlocker quiet(m_toggle);
        m_toggle->setChecked(enabled);
        refreshName();
    });
    refreshName();
}

QWidget *SessionPriorityRowView::buildMiddle(const QDateTime &now, UserDefaults &defaults)
{
    auto *middle = new QWidget(this);
    auto *column = new QVBoxLayout(middle);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto *titleLine = new QHBoxLayout();
    titleLine->setSpacing(6);
    m_name = new QLabel(m_item->info().displayName, middle);
    m_name->setTextFormat(Qt::PlainText);
    AppFont::apply(*m_name, TextStyle::body, std::nullopt, AppFont::Design::standard, defaults);
    titleLine->addWidget(m_name, 0, Qt::AlignVCenter);
    if (isDupr())
        m_badges.append(new SessionBadge(QStringLiteral("DUPR"),
                                         QStringLiteral("Games count toward your DUPR rating"),
                                         defaults, middle));
    if (m_catalog) {
        if (const std::optional<QString> price = SessionCatalog::priceText(m_sessions))
            m_badges.append(new SessionBadge(*price, QStringLiteral("Paid session, not free"),
                                             defaults, middle));
    }
    for (SessionBadge *badge : m_badges)
        titleLine->addWidget(badge, 0, Qt::AlignVCenter);
    titleLine->addSpacing(minimumSummaryGap);
    m_summary = captionLabel(QString(), defaults, middle);
    // The label's own width hint is ignored, so a long summary cannot widen the row. It takes what
    // the name and badges leave, and elideSummary cuts the text to fit.
    m_summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_summary->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_summary->installEventFilter(this);
    if (m_catalog) {
        m_summaryText = SessionCatalog::scheduleSummary(m_sessions, m_catalog->timezone, now)
                            .value_or(QString());
    }
    m_summary->setVisible(!m_summaryText.isEmpty());
    m_summary->setToolTip(m_summaryText);
    titleLine->addWidget(m_summary, 1);
    column->addLayout(titleLine);

    // With a catalog, an empty chip list reads as no sessions; without one nothing is known about
    // the schedule, so the item's own detail text stands in. m_detail stays null when there are
    // chips.
    const QStringList chipTexts = m_catalog ? m_catalog->chips(m_item->key()) : QStringList();
    if (chipTexts.isEmpty()) {
        m_detail =
            captionLabel(m_catalog ? noSessionsText : m_item->info().detail, defaults, middle);
        m_detail->setWordWrap(true);
        column->addWidget(m_detail);
    } else {
        auto *chipBox = new QWidget(middle);
        auto *flow = new FlowLayout(chipSpacing, chipBox);
        for (const QString &text : chipTexts) {
            auto *chip =
                new SessionChip(text, SessionColors::color(text, chipTexts), defaults, chipBox);
            flow->addWidget(chip);
            m_chips.append(chip);
        }
        column->addWidget(chipBox);
    }
    middle->installEventFilter(this);
    return middle;
}

QToolButton *SessionPriorityRowView::iconButton(const QString &symbol, const QString &help)
{
    auto *button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setIcon(SymbolIconEngine::icon(symbol));
    button->setToolTip(help);
    button->setAccessibleName(help);
    TabAccessible::install(*button, [button] { button->click(); });
    return button;
}

// The catalog decides when there is one. Without it the key does: any key starting with
// "mandatory" counts, while "singleMandatory" needs its own test because it does not start that
// way and must match in full.
bool SessionPriorityRowView::isDupr() const
{
    const QString &key = m_item->key();
    if (m_catalog)
        return m_catalog->isDuprRated(key);
    return key.startsWith(QStringLiteral("mandatory")) || key == QStringLiteral("singleMandatory");
}

bool SessionPriorityRowView::hasSessions() const
{
    return !m_sessions.isEmpty();
}

void SessionPriorityRowView::refreshName()
{
    m_name->setForegroundRole(m_item->enabled() ? QPalette::WindowText : QPalette::PlaceholderText);
}

// Cuts from the full m_summaryText, not from the label's current text, so a row that grows wider
// gets its words back. Text that would not change is not set again.
void SessionPriorityRowView::elideSummary()
{
    const QString shown =
        m_summary->fontMetrics().elidedText(m_summaryText, Qt::ElideRight, m_summary->width());
    if (m_summary->text() != shown)
        m_summary->setText(shown);
}

bool SessionPriorityRowView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_summary && event->type() == QEvent::Resize)
        elideSummary();
    // The event type is tested before the cast, because only then is the event known to be a
    // QMouseEvent. A left release is consumed even when there are no sessions to show; a press is
    // consumed only when there are some, and otherwise goes on to the default handling.
    if (watched == m_middle && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (hasSessions())
            Q_EMIT calendarRequested();
        return true;
    }
    if (watched == m_middle && event->type() == QEvent::MouseButtonPress && hasSessions())
        return true;
    return QWidget::eventFilter(watched, event);
}
