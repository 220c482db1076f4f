/*
 * Paints the log list's rows and answers their tooltips. paint and sizeHint both ask the list
 * model whether an index holds an entry: if it does, the row gets a leading mark, two text lines
 * and a trailing icon, and if not, it is drawn as a group label. Select mode, selection and the
 * find query are read from the view model at paint time, so a change shows once the row is
 * repainted. Row heights and tinted icons are cached between calls. Painting and tooltip
 * hit-testing share one rectangle for the trailing icon, so the two stay aligned.
 */
#include "Views/Settings/Logs/LogEntryDelegate.h"

#include "Models/TextFind.h"
#include "Platform/Clock.h"
#include "Platform/IcuDateTime.h"
#include "Stores/AppStore.h"
#include "ViewModels/Logs/LogsSettingsViewModel.h"
#include "ViewModels/TextSize.h"
#include "Views/AppFont.h"
#include "Views/Settings/Logs/LogEntryListModel.h"
#include "Views/Settings/Logs/LogsPalette.h"
#include "Views/SymbolIcons.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace {

constexpr int verticalInset = 2;
constexpr int horizontalInset = 4;
constexpr int lineGap = 2;

// An entry whose flag is unset counts as not running.
bool isRunning(const LogEntry &entry)
{
    return entry.isRunning.value_or(false);
}

// QRect::right() is the last pixel inside the row, hence the + 1. In a row covering x 0 to 199,
// the square's last pixel is 195, which leaves the 4-pixel inset free.
QRect trailingRect(const QRect &row)
{
    return {row.right() - horizontalInset - LogEntryDelegate::markWidth + 1,
            row.center().y() - LogEntryDelegate::markWidth / 2, LogEntryDelegate::markWidth,
            LogEntryDelegate::markWidth};
}

} // namespace

LogEntryDelegate::LogEntryDelegate(const LogsSettingsViewModel &model,
                                   const LogEntryListModel &list, AppStore &appState,
                                   const Clock &clock, UserDefaults &defaults, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_list(list)
    , m_appState(&appState)
    , m_clock(clock)
    , m_defaults(defaults)
{}

QPixmap LogEntryDelegate::pixmap(const QString &symbol, int size, const QColor &tint) const
{
    // The key must hold everything that alters the image. HexArgb keeps the alpha, so tints that
    // differ only in opacity get separate entries.
    const QString key = symbol + QLatin1Char('/') + QString::number(size) + QLatin1Char('/') +
                        tint.name(QColor::HexArgb);
    const auto known = m_pixmaps.constFind(key);
    if (known != m_pixmaps.cend())
        return *known;
    const QPixmap made = SymbolIcons::pixmap(symbol, size, tint);
    m_pixmaps.insert(key, made);
    return made;
}

// Read from the defaults on every call, so a changed text size is picked up without a
// notification; sizeHint compares it with the offset its cached heights were built for.
qint64 LogEntryDelegate::offset() const
{
    return TextSize::storedOffset(m_defaults);
}

QSize LogEntryDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const qint64 current = offset();
    // Font metrics are rebuilt only when the text size offset changes, because views ask for size
    // hints row by row.
    if (!m_heights || m_heights->offset != current) {
        const QFontMetrics caption(AppFont::font(TextStyle::caption, current));
        const QFontMetrics body(AppFont::font(TextStyle::body, current));
        // With a caption height of 14 and a body height of 17, a group row is 22 high. An entry's
        // text takes 17 + 2 + 14 = 33, and the row is 33 + 4 + 4 = 41, provided the mark is no
        // taller than the text.
        m_heights = Heights{current, caption.height() + 8,
                            std::max(markWidth, body.height() + lineGap + caption.height()) +
                                2 * verticalInset + 4};
    }
    return {option.rect.width(), m_list.entryAt(index) ? m_heights->entry : m_heights->group};
}

void LogEntryDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    // The painter is shared with the rows drawn after this one, so the hint, font and pen set here
    // must not leak out.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (const LogEntry *entry = m_list.entryAt(index))
        paintEntry(*painter, option, *entry);
    else
        paintGroup(*painter, option, index.data(Qt::DisplayRole).toString());
    painter->restore();
}

void LogEntryDelegate::paintGroup(QPainter &painter, const QStyleOptionViewItem &option,
                                  const QString &label) const
{
    painter.setFont(AppFont::font(TextStyle::caption, offset(), QFont::DemiBold));
    painter.setPen(LogsPalette::secondaryText(option.palette));
    painter.drawText(option.rect.adjusted(horizontalInset, 0, -horizontalInset, 0),
                     Qt::AlignLeft | Qt::AlignVCenter, label);
}

void LogEntryDelegate::paintEntry(QPainter &painter, const QStyleOptionViewItem &option,
                                  const LogEntry &entry) const
{
    const QRect row = option.rect;
    const QPalette &palette = option.palette;
    const QString query = m_model.findQuery();
    // The search covers the full summary and the output, while the row shows only a shortened
    // title, so a row can light up for text that isn't visible in it.
    if (!TextFind::isBlank(query) && TextFind::matches(query, {entry.summary, entry.output})) {
        // QUuid prints lower-case hex and this comparison is case-sensitive, so the id is
        // upper-cased to match the form held by the app state.
        const bool current = m_appState && m_appState->settingsFindCurrentId() ==
                                               entry.id.toString(QUuid::WithoutBraces).toUpper();
        QPainterPath path;
        path.addRoundedRect(QRectF(row).adjusted(1, 1, -1, -1), 4, 4);
        painter.fillPath(path,
                         LogsPalette::withAlpha(LogsPalette::color(LogsPalette::Named::yellow),
                                                current ? 0.45 : 0.18));
    }
    // Drawn over the find tint and under the mark and text, so a selected match shows both fills.
    // In select mode the tick marks carry the state instead.
    if (!m_model.isSelectMode() && m_model.selectedID() == entry.id) {
        QPainterPath path;
        path.addRoundedRect(QRectF(row).adjusted(2, 1, -2, -1), 5, 5);
        painter.fillPath(path, LogsPalette::withAlpha(palette.color(QPalette::Highlight), 0.25));
    }

    const QRect mark(row.left() + horizontalInset, row.center().y() - markWidth / 2, markWidth,
                     markWidth);
    if (m_model.isSelectMode()) {
        const bool ticked = m_model.checkedIDs().contains(entry.id);
        painter.drawPixmap(mark, pixmap(ticked ? QStringLiteral("checkmark.circle.fill")
                                               : QStringLiteral("circle"),
                                        markWidth,
                                        ticked ? palette.color(QPalette::Highlight)
                                               : LogsPalette::secondaryText(palette)));
    } else {
        painter.drawPixmap(mark, pixmap(LogsPalette::categorySymbol(entry.category), markWidth,
                                        LogsPalette::categoryColor(entry.category)));
    }

    const int textLeft = mark.right() + 1 + spacing;
    // Select mode paints no trailing icon, so the text may run up to the right inset.
    const int textRight =
        m_model.isSelectMode() ? row.right() - horizontalInset : trailingRect(row).left() - spacing;
    const QFont body = AppFont::font(TextStyle::body, offset());
    const QFont caption = AppFont::font(TextStyle::caption, offset());
    const QFontMetrics bodyMetrics(body);
    const QFontMetrics captionMetrics(caption);
    const int textHeight = bodyMetrics.height() + lineGap + captionMetrics.height();
    // Centres the two lines as one block: in a 41-pixel row starting at 0 the centre is 20, so 33
    // pixels of text begin at 20 - 16 = 4 and leave 4 below.
    const int top = row.center().y() - textHeight / 2;
    // A very narrow column would otherwise give a negative width.
    const int width = std::max(0, textRight - textLeft);
    painter.setFont(body);
    painter.setPen(palette.color(QPalette::Text));
    painter.drawText(QRect(textLeft, top, width, bodyMetrics.height()), Qt::AlignLeft,
                     bodyMetrics.elidedText(LogsSettingsViewModel::baseTitle(entry.summary),
                                            Qt::ElideRight, width));
    painter.setFont(caption);
    painter.setPen(LogsPalette::secondaryText(palette));
    // The age is worked out against the clock during painting, so it advances only when the row is
    // repainted.
    painter.drawText(
        QRect(textLeft, top + bodyMetrics.height() + lineGap, width, captionMetrics.height()),
        Qt::AlignLeft,
        captionMetrics.elidedText(IcuDateTime::formatElapsed(entry.date, m_clock.now()),
                                  Qt::ElideRight, width));
    if (!m_model.isSelectMode())
        paintTrailing(painter, trailingRect(row), palette, entry);
}

void LogEntryDelegate::paintTrailing(QPainter &painter, const QRect &area, const QPalette &palette,
                                     const LogEntry &entry) const
{
    // The page lays the shared spinner over a running row's mark.
    if (isRunning(entry))
        return;
    const int size = markWidth - 4;
    const QRect icon(area.center().x() - size / 2, area.center().y() - size / 2, size, size);
    // Tested before the result, so a reverted entry shows the revert icon whatever its own outcome
    // was.
    if (entry.revertedByEntryId) {
        painter.drawPixmap(icon, pixmap(QStringLiteral("arrow.uturn.backward.circle"), size,
                                        LogsPalette::secondaryText(palette)));
        return;
    }
    const LogsSettingsViewModel::ResultIcon result = LogsSettingsViewModel::resultIcon(entry);
    painter.drawPixmap(icon, pixmap(result.name, size, LogsPalette::color(result.role, palette)));
}

// Follows the order of checks in paintTrailing. An empty string means no tip, which is also the
// answer for plain result icons.
QString LogEntryDelegate::trailingTip(const LogEntry &entry) const
{
    if (m_model.isSelectMode())
        return {};
    if (isRunning(entry))
        return QStringLiteral("Still running");
    if (entry.revertedByEntryId)
        return QStringLiteral("This action was reverted");
    return {};
}

bool LogEntryDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                 const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const LogEntry *entry = m_list.entryAt(index);
    if (event->type() == QEvent::ToolTip && entry &&
        trailingRect(option.rect).contains(event->pos())) {
        const QString tip = trailingTip(*entry);
        if (!tip.isEmpty()) {
            QToolTip::showText(event->globalPos(), tip, view);
            return true;
        }
    }
    // Reached when the pointer is off the icon or the icon has no tip; this clears one left from
    // another row.
    QToolTip::hideText();
    // Tooltip events count as handled even without a tip, which keeps the base class from showing
    // the index's own tooltip text. Other help events still go to it.
    return event->type() == QEvent::ToolTip ||
           QStyledItemDelegate::helpEvent(event, view, option, index);
}
