#include "Views/SymbolIcons.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>

namespace SymbolIcons {

namespace {

struct Entry
{
    QString themeName;
    QStyle::StandardPixmap fallback;
};

const QHash<QString, Entry> &table()
{
    static const QHash<QString, Entry> entries{
        {QStringLiteral("arrow.triangle.2.circlepath"),
         {QStringLiteral("view-refresh"), QStyle::SP_BrowserReload}},
        {QStringLiteral("stop.circle.fill"),
         {QStringLiteral("process-stop"), QStyle::SP_BrowserStop}},
        {QStringLiteral("calendar.badge.plus"),
         {QStringLiteral("appointment-new"), QStyle::SP_FileDialogNewFolder}},
        {QStringLiteral("calendar.badge.exclamationmark"),
         {QStringLiteral("appointment-missed"), QStyle::SP_MessageBoxWarning}},
        {QStringLiteral("progress.indicator"),
         {QStringLiteral("process-working"), QStyle::SP_BrowserReload}},
        {QStringLiteral("gearshape"),
         {QStringLiteral("preferences-system"), QStyle::SP_FileDialogDetailedView}},
        {QStringLiteral("bell"),
         {QStringLiteral("preferences-desktop-notification"), QStyle::SP_MessageBoxInformation}},
        {QStringLiteral("calendar"),
         {QStringLiteral("x-office-calendar"), QStyle::SP_FileDialogContentsView}},
        {QStringLiteral("clock.arrow.circlepath"),
         {QStringLiteral("document-open-recent"), QStyle::SP_BrowserReload}},
        {QStringLiteral("sparkles"), {QStringLiteral("starred"), QStyle::SP_DialogYesButton}},
        {QStringLiteral("envelope.fill"), {QStringLiteral("mail-send"), QStyle::SP_DriveNetIcon}},
        {QStringLiteral("star.circle"),
         {QStringLiteral("emblem-favorite"), QStyle::SP_DialogApplyButton}},
        {QStringLiteral("chevron.left"), {QStringLiteral("go-previous"), QStyle::SP_ArrowBack}},
        {QStringLiteral("chevron.right"), {QStringLiteral("go-next"), QStyle::SP_ArrowForward}},
        {QStringLiteral("chevron.up"), {QStringLiteral("go-up"), QStyle::SP_ArrowUp}},
        {QStringLiteral("chevron.down"), {QStringLiteral("go-down"), QStyle::SP_ArrowDown}},
        {QStringLiteral("magnifyingglass"),
         {QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView}},
        {QStringLiteral("xmark.circle.fill"),
         {QStringLiteral("window-close"), QStyle::SP_DialogCloseButton}},
        {QStringLiteral("exclamationmark.triangle.fill"),
         {QStringLiteral("dialog-warning"), QStyle::SP_MessageBoxWarning}},
        {QStringLiteral("info.circle"),
         {QStringLiteral("dialog-information"), QStyle::SP_MessageBoxInformation}},
        {QStringLiteral("line.3.horizontal"),
         {QStringLiteral("open-menu"), QStyle::SP_ToolBarHorizontalExtensionButton}},
        {QStringLiteral("checkmark.circle"),
         {QStringLiteral("object-select"), QStyle::SP_DialogApplyButton}},
        {QStringLiteral("circle"), {QStringLiteral("media-record"), QStyle::SP_DialogNoButton}},
        {QStringLiteral("minus.circle.fill"),
         {QStringLiteral("list-remove"), QStyle::SP_DialogNoButton}},
        {QStringLiteral("exclamationmark.circle.fill"),
         {QStringLiteral("dialog-warning"), QStyle::SP_MessageBoxWarning}},
        {QStringLiteral("trash"), {QStringLiteral("edit-delete"), QStyle::SP_TrashIcon}},
        {QStringLiteral("doc.on.doc"), {QStringLiteral("edit-copy"), QStyle::SP_FileIcon}},
        {QStringLiteral("square.and.arrow.up"),
         {QStringLiteral("document-send"), QStyle::SP_ArrowUp}},
        {QStringLiteral("arrow.uturn.backward"),
         {QStringLiteral("edit-undo"), QStyle::SP_ArrowBack}},
        {QStringLiteral("arrow.uturn.backward.circle"),
         {QStringLiteral("edit-undo"), QStyle::SP_ArrowBack}},
        {QStringLiteral("text.alignleft"),
         {QStringLiteral("format-justify-left"), QStyle::SP_FileDialogDetailedView}},
        {QStringLiteral("terminal"),
         {QStringLiteral("utilities-terminal"), QStyle::SP_ComputerIcon}},
        {QStringLiteral("textformat.size.smaller"),
         {QStringLiteral("zoom-out"), QStyle::SP_ArrowDown}},
        {QStringLiteral("textformat.size.larger"), {QStringLiteral("zoom-in"), QStyle::SP_ArrowUp}},
        {QStringLiteral("chart.bar.fill"),
         {QStringLiteral("office-chart-bar"), QStyle::SP_FileDialogListView}},
        {QStringLiteral("bell.fill"),
         {QStringLiteral("preferences-desktop-notification"), QStyle::SP_MessageBoxInformation}},
        {QStringLiteral("lock.fill"),
         {QStringLiteral("changes-prevent"), QStyle::SP_MessageBoxCritical}},
        {QStringLiteral("house.fill"), {QStringLiteral("go-home"), QStyle::SP_DirHomeIcon}},
        {QStringLiteral("exclamationmark.triangle"),
         {QStringLiteral("dialog-warning"), QStyle::SP_MessageBoxWarning}},
        {QStringLiteral("checkmark.circle.fill"),
         {QStringLiteral("emblem-default"), QStyle::SP_DialogApplyButton}},
        {QStringLiteral("checkmark.square"),
         {QStringLiteral("object-select"), QStyle::SP_DialogApplyButton}},
        {QStringLiteral("clock"), {QStringLiteral("appointment-soon"), QStyle::SP_BrowserReload}},
        {QStringLiteral("clock.badge.checkmark"),
         {QStringLiteral("alarm"), QStyle::SP_DialogApplyButton}},
        {QStringLiteral("list.bullet.rectangle"),
         {QStringLiteral("view-list-details"), QStyle::SP_FileDialogListView}},
        {QStringLiteral("questionmark.circle"),
         {QStringLiteral("help-contents"), QStyle::SP_TitleBarContextHelpButton}},
        {QStringLiteral("arrow.right.circle.fill"),
         {QStringLiteral("go-next"), QStyle::SP_ArrowForward}},
        {QStringLiteral("chart.line.uptrend.xyaxis"),
         {QStringLiteral("office-chart-line"), QStyle::SP_FileDialogListView}},
        {QStringLiteral("dollarsign.circle"),
         {QStringLiteral("accessories-calculator"), QStyle::SP_FileDialogInfoView}},
        {QStringLiteral("person"), {QStringLiteral("avatar-default"), QStyle::SP_DirHomeIcon}},
        {QStringLiteral("repeat"),
         {QStringLiteral("media-playlist-repeat"), QStyle::SP_BrowserReload}},
        {QStringLiteral("mappin.and.ellipse"),
         {QStringLiteral("mark-location"), QStyle::SP_DriveNetIcon}},
        {QStringLiteral("ticket"), {QStringLiteral("emblem-documents"), QStyle::SP_FileIcon}},
        {QStringLiteral("clock.badge"), {QStringLiteral("alarm"), QStyle::SP_BrowserReload}},
    };
    return entries;
}

// The few symbols the settings controls show small and often, drawn here in black (tinted by the
// caller) where the style's stand-ins would not read as the symbol.
QIcon drawn(const QString &symbol)
{
    constexpr int size = 64;
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 6, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    if (symbol == QStringLiteral("info.circle")) {
        painter.drawEllipse(QRectF(5, 5, 54, 54));
        painter.drawLine(QPointF(32, 28), QPointF(32, 46));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(QPointF(32, 18), 4, 4);
    } else if (symbol == QStringLiteral("line.3.horizontal")) {
        for (const int y : {16, 32, 48})
            painter.drawLine(QPointF(10, y), QPointF(54, y));
    } else if (symbol == QStringLiteral("lock.fill")) {
        painter.drawArc(QRectF(18, 6, 28, 32), 0, 180 * 16);
        painter.drawLine(QPointF(18, 22), QPointF(18, 30));
        painter.drawLine(QPointF(46, 22), QPointF(46, 30));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(10, 28, 44, 32), 6, 6);
    } else {
        return {};
    }
    return QIcon(picture);
}

QPixmap tinted(QPixmap pixmap, const QColor &tint)
{
    if (!tint.isValid())
        return pixmap;
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), tint);
    return pixmap;
}

} // namespace

QIcon icon(const QString &symbol)
{
    if (symbol == QStringLiteral("figure.pickleball"))
        return QIcon::fromTheme(QStringLiteral("ondrel"), QIcon(pickleball(64)));
    const auto found = table().constFind(symbol);
    if (found == table().cend())
        return {};
    const QIcon own = drawn(symbol);
    return QIcon::fromTheme(found->themeName,
                            own.isNull() ? QApplication::style()->standardIcon(found->fallback)
                                         : own);
}

QPixmap pixmap(const QString &symbol, int size, const QColor &tint)
{
    // Looking an icon up in the theme decodes its image file, which pages building many rows
    // would otherwise do once per row.
    const QString key = QStringLiteral("ondrel-symbol:%1:%2:%3")
                            .arg(symbol)
                            .arg(size)
                            .arg(tint.isValid() ? tint.rgba() : 0u);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    const QPixmap made = tinted(icon(symbol).pixmap(size, size), tint);
    QPixmapCache::insert(key, made);
    return made;
}

QPixmap pickleball(int size)
{
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 64.0, size / 64.0);
    painter.setPen(QPen(QColor(0x2e, 0x7d, 0x32), 4));
    painter.setBrush(QColor(0xc6, 0xe0, 0x3a));
    painter.drawEllipse(QRectF(4, 4, 56, 56));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2e, 0x7d, 0x32));
    for (const QPointF &hole :
         {QPointF(22, 22), QPointF(42, 22), QPointF(32, 32), QPointF(22, 42), QPointF(42, 42)})
        painter.drawEllipse(hole, 4, 4);
    return picture;
}

} // namespace SymbolIcons
