/*
 * Keeps an ordered list of title sections and one strip of chips for it, and reorders both live
 * while a chip is dragged. m_sections holds the order; m_chips stays in creation order and is
 * searched by id. A chip's drag request leads to startDrag(), and the resulting drag events come
 * back through eventFilter(). Entering another chip goes through enter() to write(), which stores
 * the list, slides the chips and emits sectionsChanged. m_draggingId marks the drag under way and
 * has to be set before the drag loop starts.
 */
#include "Views/Settings/Components/TitleSectionsOrderView.h"

#include "ViewModels/Settings/TitleSectionOrder.h"
#include "Views/Motion.h"
#include "Views/Settings/Components/FlowLayout.h"
#include "Views/Settings/Components/SectionChipView.h"

#include <QDrag>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QMimeData>
#include <QPointer>

#include <algorithm>

namespace {

// The token is created per strip, so the same section dragged from another strip gives different
// bytes and is refused.
QByteArray payload(const QUuid &token, const QString &id)
{
    return token.toByteArray() + ' ' + id.toUtf8();
}

QList<QString> ids(const QList<TitleSectionConfig> &sections)
{
    QList<QString> result;
    for (const TitleSectionConfig &config : sections)
        result.append(TitleSectionOrder::id(config));
    return result;
}

} // namespace

TitleSectionsOrderView::TitleSectionsOrderView(const QList<TitleSectionConfig> &sections,
                                               UserDefaults &defaults, QWidget *parent)
    : QWidget(parent)
    , m_defaults(defaults)
    , m_sections(sections)
    , m_layout(new FlowLayout(6, this))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Chips wrap, so the height depends on the width; this flag makes a parent layout ask for it.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setContentsMargins(0, 4, 0, 4);
    build();
}

QString TitleSectionsOrderView::mimeType()
{
    return QStringLiteral("application/x-ondrel-title-section");
}

void TitleSectionsOrderView::setSections(const QList<TitleSectionConfig> &sections)
{
    QList<QString> wanted = ids(sections);
    QList<QString> shown;
    for (const SectionChipView *shownChip : std::as_const(m_chips))
        shown.append(shownChip->id());
    // Sorting compares the sets of ids regardless of order: from a, b, c to c, a, b the chips are
    // kept and merely placed anew, while an added d rebuilds them. Keeping them also leaves a
    // running drag intact, since build() clears m_draggingId.
    std::sort(wanted.begin(), wanted.end());
    std::sort(shown.begin(), shown.end());
    const bool sameChips = wanted == shown;
    // Has to come before build() and placeChips(), which both read m_sections.
    m_sections = sections;
    if (!sameChips) {
        build();
        return;
    }
    placeChips();
}

QList<SectionChipView *> TitleSectionsOrderView::chips() const
{
    QList<SectionChipView *> ordered;
    for (const TitleSectionConfig &config : m_sections) {
        if (SectionChipView *found = chip(TitleSectionOrder::id(config)))
            ordered.append(found);
    }
    return ordered;
}

SectionChipView *TitleSectionsOrderView::chip(const QString &id) const
{
    const auto found =
        std::find_if(m_chips.begin(), m_chips.end(),
                     [&id](const SectionChipView *chip) { return chip->id() == id; });
    return found == m_chips.end() ? nullptr : *found;
}

bool TitleSectionsOrderView::eventFilter(QObject *watched, QEvent *event)
{
    auto *target = qobject_cast<SectionChipView *>(watched);
    if (!target || !m_chips.contains(target))
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!isOwnDrag(drop->mimeData())) {
            // A foreign drag is refused and also consumed, so the chip does not see it.
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::MoveAction);
        drop->accept();
        // The move happens on entering a chip, so at the drop the order is already final and just
        // the drag state is cleared. DragMove is accepted without moving anything again.
        if (event->type() == QEvent::DragEnter)
            enter(target->id());
        else if (event->type() == QEvent::Drop)
            setDraggingId(std::nullopt);
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

Qt::DropAction TitleSectionsOrderView::execDrag(QDrag &drag)
{
    return drag.exec(Qt::MoveAction);
}

void TitleSectionsOrderView::build()
{
    qDeleteAll(m_chips);
    m_chips.clear();
    // The dragged chip has just been deleted, so its id must not go on matching a payload.
    m_draggingId.reset();
    for (const TitleSectionConfig &config : m_sections) {
        auto *chip = new SectionChipView(config, m_defaults, this);
        chip->installEventFilter(this);
        // Queued, so the chip's own mouse handling has returned before the drag loop runs.
        connect(
            chip, &SectionChipView::dragRequested, this,
            [this, source = QPointer(chip)] {
                // The request is queued, and a rebuild may delete the chip before it is handled;
                // the pointer is then null.
                if (source)
                    startDrag(*source);
            },
            Qt::QueuedConnection);
        connect(chip, &SectionChipView::visibilityChanged, this, [this, chip](bool visible) {
            QList<TitleSectionConfig> changed = m_sections;
            for (TitleSectionConfig &section : changed) {
                if (TitleSectionOrder::id(section) == chip->id())
                    section.visible = visible;
            }
            // write() sets the chip's configuration again, but refresh() blocks the check box's
            // signal, so the flip does not come back here.
            write(changed);
        });
        m_chips.append(chip);
    }
    placeChips();
}

// Puts the existing chips into the layout in the order of m_sections. Deleting a layout item
// leaves its widget alive, so the chips survive. A chip must exist for every section, as the
// lookup is not checked; setSections() rebuilds on differing ids for that reason.
void TitleSectionsOrderView::placeChips()
{
    while (m_layout->count() > 0)
        delete m_layout->takeAt(0);
    for (const TitleSectionConfig &config : m_sections) {
        SectionChipView *placed = chip(TitleSectionOrder::id(config));
        placed->setConfig(config);
        m_layout->addWidget(placed);
    }
}

void TitleSectionsOrderView::startDrag(SectionChipView &source)
{
    // isOwnDrag() compares the payload with m_draggingId, so the id must be known before the first
    // drag event arrives.
    setDraggingId(source.id());
    auto *carried = new QMimeData;
    carried->setData(mimeType(), payload(m_token, source.id()));
    // The page may be closed while the drag runs, taking the strip with it.
    const QPointer<TitleSectionsOrderView> self(this);
    const QPointer<QDrag> drag(new QDrag(this));
    drag->setMimeData(carried);
    drag->setPixmap(source.grab());
    drag->setHotSpot(source.rect().center());
    // Blocks until the drag ends while events go on being handled. Afterwards neither the strip
    // nor source can be taken for granted, so self is tested before a member is touched and source
    // is not used again.
    execDrag(*drag);
    if (!self)
        return;
    delete drag.data();
    // Dropped on a chip, elsewhere or nowhere: the drag is over either way.
    setDraggingId(std::nullopt);
}

bool TitleSectionsOrderView::isOwnDrag(const QMimeData *carried) const
{
    return carried && m_draggingId && carried->data(mimeType()) == payload(m_token, *m_draggingId);
}

void TitleSectionsOrderView::enter(const QString &targetId)
{
    // Without a result from moved() nothing is stored, moved or announced.
    if (auto moved = TitleSectionOrder::moved(m_sections, m_draggingId, targetId))
        write(*std::move(moved));
}

void TitleSectionsOrderView::setDraggingId(std::optional<QString> id)
{
    m_draggingId = std::move(id);
    for (SectionChipView *chip : std::as_const(m_chips)) {
        const bool dragged = m_draggingId == chip->id();
        if (!dragged) {
            // A widget owns its graphics effect, so passing null deletes the old one. With no
            // dragged id no chip matches, and all of them lose the dimming.
            chip->setGraphicsEffect(nullptr);
            continue;
        }
        auto *dimmed = new QGraphicsOpacityEffect(chip);
        dimmed->setOpacity(draggedOpacity);
        chip->setGraphicsEffect(dimmed);
    }
}

void TitleSectionsOrderView::write(QList<TitleSectionConfig> sections)
{
    // Stored before the signal, so a receiver that calls sections() gets the new list.
    m_sections = std::move(sections);
    slideChips();
    Q_EMIT sectionsChanged(m_sections);
}

void TitleSectionsOrderView::slideChips()
{
    QHash<SectionChipView *, QPoint> before;
    for (SectionChipView *chip : std::as_const(m_chips))
        before.insert(chip, chip->pos());
    placeChips();
    // A layout normally waits for a later event; activating it now makes pos() return the new
    // place. A chip going from x = 0 to x = 90 is then put back at 0 and animated to 90. Without
    // this call old and new positions would be equal and nothing would slide.
    m_layout->activate();
    // The layout has put every chip in its new place; each starts from its old one and slides.
    for (SectionChipView *chip : std::as_const(m_chips)) {
        const QPoint after = chip->pos();
        if (before.value(chip) == after)
            continue;
        chip->move(before.value(chip));
        Motion::animate(*chip, "pos", after, Motion::chipSlideMs, Motion::easeInOut());
    }
}
