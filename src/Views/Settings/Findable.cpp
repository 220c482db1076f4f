/*
 * Makes a settings block take part in the find feature: while shown, its id, texts and top
 * position stand in the store's settingsFindTargets, and a highlight is painted for it. The
 * block's events, seen through an event filter, register it, unregister it and keep its position
 * current. The store's signals lead to findStateChanged(), which repaints and scrolls to the block
 * when it becomes the current match. The highlight goes onto a halo, a sibling widget under the
 * block, or onto the block itself.
 */
#include "Views/Settings/Findable.h"

#include "Stores/AppStore.h"
#include "Views/Palette.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

namespace {

QScrollArea *enclosingScrollArea(QWidget &block)
{
    for (QWidget *parent = block.parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(parent))
            return area;
    }
    return nullptr;
}

} // namespace

Findable *Findable::attach(QWidget &block, AppStore &appState, QString id, QStringList texts)
{
    return new Findable(block, appState, std::move(id), std::move(texts));
}

Findable::Findable(QWidget &block, AppStore &appState, QString id, QStringList texts)
    : QObject(&block)
    , m_block(block)
    , m_appState(&appState)
    , m_id(std::move(id))
    , m_texts(std::move(texts))
{
    block.installEventFilter(this);
    connect(&appState, &AppStore::settingsFindQueryChanged, this, &Findable::findStateChanged);
    connect(&appState, &AppStore::settingsFindCurrentIdChanged, this, &Findable::findStateChanged);
    // A block that is already visible gets no Show event to register it.
    if (block.isVisible())
        registerTarget();
}

// The block owns this object, so this may run while the block is being destroyed; nothing here may
// touch m_block. The halo is a child of the block's parent and would outlive the block if it were
// not deleted here.
Findable::~Findable()
{
    unregisterTarget();
    delete m_halo.data();
}

void Findable::setTexts(const QStringList &texts)
{
    if (m_texts == texts)
        return;
    m_texts = texts;
    // A hidden block just keeps the new texts; they reach the store when it is shown and
    // registers.
    if (m_registered)
        registerTarget();
    findStateChanged();
}

double Findable::opacity() const
{
    if (!m_appState)
        return 0;
    return FindHighlight::opacity(m_appState->settingsFindQuery(), m_texts,
                                  m_appState->settingsFindCurrentId(), m_id);
}

// Measured in window coordinates, so blocks in different containers can be compared. The value
// changes with scrolling, which is why registerTarget() runs again on each scroll step.
double Findable::top() const
{
    return m_block.mapTo(m_block.window(), QPoint(0, 0)).y();
}

// Registers the block and also refreshes an existing entry. A change of position alone is stored
// silently: scrolling from top 300 to 260 replaces the entry without an announcement, while a new
// id or new texts are announced.
void Findable::registerTarget()
{
    if (!m_appState)
        return;
    AppStore::FindTargets &targets = m_appState->settingsFindTargets;
    const auto known = targets.constFind(m_id);
    // Must be worked out before insert(), which overwrites the entry and may invalidate the
    // iterator.
    const bool textsChanged = known == targets.cend() || known->texts != m_texts;
    targets.insert(m_id, {m_texts, top()});
    if (textsChanged)
        m_appState->announceSettingsFindTargetsChanged();
    // What follows belongs to the first registration; repeating it on a refresh would add another
    // scroll connection each time.
    if (m_registered)
        return;
    m_registered = true;
    // Scrolling moves the page's content, not the block within it.
    if (QScrollArea *area = enclosingScrollArea(m_block)) {
        m_scrollConnection = connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this,
                                     [this] { registerTarget(); });
    }
    findStateChanged();
}

void Findable::unregisterTarget()
{
    if (!m_registered)
        return;
    m_registered = false;
    if (m_appState && m_appState->settingsFindTargets.remove(m_id) > 0)
        m_appState->announceSettingsFindTargetsChanged();
    disconnect(m_scrollConnection);
}

void Findable::findStateChanged()
{
    m_block.update();
    if (m_halo)
        m_halo->update();
    if (!m_appState)
        return;
    const bool current = FindHighlight::isCurrent(m_appState->settingsFindQuery(), m_texts,
                                                  m_appState->settingsFindCurrentId(), m_id);
    if (!m_latch.update(current))
        return;
    // After the layout of this turn has settled.
    QTimer::singleShot(0, this, [this] {
        if (QScrollArea *area = enclosingScrollArea(m_block))
            area->ensureWidgetVisible(&m_block, 0, scrollMargin);
    });
}

void Findable::paintHighlight(QWidget &surface, const QRectF &area)
{
    const double alpha = opacity();
    if (alpha <= 0)
        return;
    QPainter painter(&surface);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor yellow = Palette::color(Palette::NamedColor::yellow);
    yellow.setAlphaF(static_cast<float>(alpha));
    painter.setBrush(yellow);
    painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

void Findable::placeHalo()
{
    QWidget *parent = m_block.parentWidget();
    if (!parent || m_block.isWindow()) {
        delete m_halo.data();
        return;
    }
    // stackUnder() works between siblings, so a block that has moved to another parent needs a new
    // halo there.
    if (!m_halo || m_halo->parentWidget() != parent) {
        delete m_halo.data();
        m_halo = new QWidget(parent);
        m_halo->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_halo->installEventFilter(this);
    }
    const int reach = highlightReach;
    // The halo is larger than the block on all sides: with a reach of 4, a block of 100 by 20 at
    // (10, 10) gets a halo of 108 by 28 at (6, 6). A child of the block would be clipped to it.
    m_halo->setGeometry(m_block.geometry().adjusted(-reach, -reach, reach, reach));
    m_halo->stackUnder(&m_block);
    // isVisibleTo() follows the block's own hidden state even while the parent is not on screen
    // yet.
    m_halo->setVisible(m_block.isVisibleTo(parent));
}

// Returns false on every path, so the block and the halo still handle their events. The highlight
// is painted before the block's own painting, which therefore lands on top.
bool Findable::eventFilter(QObject *watched, QEvent *event)
{
    if (m_halo && watched == m_halo.data()) {
        if (event->type() == QEvent::Paint)
            paintHighlight(*m_halo, QRectF(m_halo->rect()));
        return false;
    }
    if (watched != &m_block)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        registerTarget();
        placeHalo();
        break;
    case QEvent::Hide:
        unregisterTarget();
        placeHalo();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // A hidden block must not enter the store just because a layout moves it.
        if (m_registered)
            registerTarget();
        placeHalo();
        break;
    case QEvent::ParentChange:
        placeHalo();
        break;
    case QEvent::Paint:
        // Where the halo underneath cannot show through (no parent to carry it, or a filled
        // background), the block paints the highlight behind its own children.
        if (!m_halo || m_block.autoFillBackground())
            paintHighlight(m_block, QRectF(m_block.rect()));
        break;
    default:
        break;
    }
    return false;
}
