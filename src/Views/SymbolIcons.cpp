/*
 * Turns a symbol name into a pixmap: the name gives a resource path, the SVG text is read and
 * recoloured, and QSvgRenderer draws it onto a transparent picture. The function `rendered` does
 * this afresh each time, in device pixels. On top of it, `pixmap` chooses a default colour, allows
 * for the screen's pixel ratio and caches the result. The pickleball picture has its own path
 * outside the table and keeps its own colours unless a tint is given.
 */
#include "Views/SymbolIcons.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace SymbolIcons {

namespace {

// Symbol name → Material Icons name. scripts/vendor-symbols copies the icons named here.
const QHash<QString, QString> &table()
{
    // Built once, on first use, and then shared by reference. Different names may lead to the same
    // icon, as both dollarsign.circle entries do, but a name must appear only once as a key.
    static const QHash<QString, QString> entries{
        {QStringLiteral("arrow.right.circle.fill"), QStringLiteral("arrow_circle_right")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("sync")},
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("undo")},
        {QStringLiteral("arrow.uturn.backward.circle"), QStringLiteral("replay")},
        {QStringLiteral("bell"), QStringLiteral("notifications_none")},
        {QStringLiteral("bell.fill"), QStringLiteral("notifications")},
        {QStringLiteral("bolt.badge.clock"), QStringLiteral("bolt")},
        {QStringLiteral("book.fill"), QStringLiteral("menu_book")},
        {QStringLiteral("building.2"), QStringLiteral("apartment")},
        {QStringLiteral("calendar"), QStringLiteral("calendar_today")},
        {QStringLiteral("calendar.badge.exclamationmark"), QStringLiteral("event_busy")},
        {QStringLiteral("calendar.badge.plus"), QStringLiteral("edit_calendar")},
        {QStringLiteral("chart.bar.fill"), QStringLiteral("bar_chart")},
        {QStringLiteral("chart.line.uptrend.xyaxis"), QStringLiteral("show_chart")},
        {QStringLiteral("checkmark.circle"), QStringLiteral("check_circle_outline")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("check_circle")},
        {QStringLiteral("checkmark.square"), QStringLiteral("check_box")},
        {QStringLiteral("chevron.down"), QStringLiteral("expand_more")},
        {QStringLiteral("chevron.left"), QStringLiteral("chevron_left")},
        {QStringLiteral("chevron.right"), QStringLiteral("chevron_right")},
        {QStringLiteral("chevron.up"), QStringLiteral("expand_less")},
        {QStringLiteral("circle"), QStringLiteral("radio_button_unchecked")},
        {QStringLiteral("clock"), QStringLiteral("schedule")},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("history")},
        {QStringLiteral("clock.badge"), QStringLiteral("alarm")},
        {QStringLiteral("clock.badge.checkmark"), QStringLiteral("alarm_on")},
        {QStringLiteral("cup.and.saucer.fill"), QStringLiteral("local_cafe")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("content_copy")},
        {QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("manage_search")},
        {QStringLiteral("dollarsign.circle"), QStringLiteral("monetization_on")},
        {QStringLiteral("dollarsign.circle.fill"), QStringLiteral("monetization_on")},
        {QStringLiteral("envelope.fill"), QStringLiteral("email")},
        {QStringLiteral("exclamationmark.circle.fill"), QStringLiteral("error")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("warning_amber")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("warning")},
        {QStringLiteral("externaldrive"), QStringLiteral("storage")},
        {QStringLiteral("flag.checkered"), QStringLiteral("sports_score")},
        {QStringLiteral("gearshape"), QStringLiteral("settings")},
        {QStringLiteral("house.fill"), QStringLiteral("home")},
        {QStringLiteral("info.circle"), QStringLiteral("info_outline")},
        {QStringLiteral("keyboard"), QStringLiteral("keyboard")},
        {QStringLiteral("ladybug.fill"), QStringLiteral("bug_report")},
        {QStringLiteral("line.3.horizontal"), QStringLiteral("drag_handle")},
        {QStringLiteral("list.bullet.rectangle"), QStringLiteral("list_alt")},
        {QStringLiteral("list.number"), QStringLiteral("format_list_numbered")},
        {QStringLiteral("lock.fill"), QStringLiteral("lock")},
        {QStringLiteral("lock.shield"), QStringLiteral("security")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("search")},
        {QStringLiteral("mappin.and.ellipse"), QStringLiteral("place")},
        {QStringLiteral("menubar.rectangle"), QStringLiteral("web_asset")},
        {QStringLiteral("minus.circle.fill"), QStringLiteral("remove_circle")},
        {QStringLiteral("p.circle.fill"), QStringLiteral("paypal")},
        {QStringLiteral("person"), QStringLiteral("person_outline")},
        {QStringLiteral("person.2.fill"), QStringLiteral("group")},
        {QStringLiteral("progress.indicator"), QStringLiteral("autorenew")},
        {QStringLiteral("questionmark.circle"), QStringLiteral("help_outline")},
        {QStringLiteral("repeat"), QStringLiteral("repeat")},
        {QStringLiteral("sparkles"), QStringLiteral("auto_awesome")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("ios_share")},
        {QStringLiteral("star.circle"), QStringLiteral("stars")},
        {QStringLiteral("stop.circle.fill"), QStringLiteral("stop_circle")},
        {QStringLiteral("terminal"), QStringLiteral("terminal")},
        {QStringLiteral("testtube.2"), QStringLiteral("science")},
        {QStringLiteral("text.alignleft"), QStringLiteral("format_align_left")},
        {QStringLiteral("textformat"), QStringLiteral("text_format")},
        {QStringLiteral("textformat.size.larger"), QStringLiteral("text_increase")},
        {QStringLiteral("textformat.size.smaller"), QStringLiteral("text_decrease")},
        {QStringLiteral("ticket"), QStringLiteral("confirmation_number")},
        {QStringLiteral("trash"), QStringLiteral("delete_outline")},
        {QStringLiteral("trophy"), QStringLiteral("emoji_events")},
        {QStringLiteral("v.circle.fill"), QStringLiteral("account_balance_wallet")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("cancel")},
    };
    return entries;
}

// An empty path is the sign for an unknown symbol, and both isKnown and rendered rely on it. For
// example, "bell" gives ":/symbols/material/notifications_none.svg". The pickleball name is tested
// first because the table has no entry for it.
QString resourcePath(const QString &symbol)
{
    if (symbol == pickleballSymbol)
        return QStringLiteral(":/symbols/pickleball.svg");
    const auto found = table().constFind(symbol);
    if (found == table().cend())
        return {};
    return QStringLiteral(":/symbols/material/%1.svg").arg(*found);
}

// The vendored outlines carry one fill on their root element; drawing in another colour replaces
// it before rendering, so anti-aliased edges take the colour's own alpha.
QByteArray inColor(QByteArray svg, const QColor &color)
{
    // An invalid colour means that the picture keeps the colours it was drawn in.
    if (!color.isValid())
        return svg;
    // The HexRgb form leaves out alpha, so opacity goes into an attribute of its own. Red with
    // alpha 128 becomes fill="#ff0000" fill-opacity="0.502", since 128 / 255 is about 0.502.
    const QByteArray fill = QByteArrayLiteral("fill=\"") + color.name(QColor::HexRgb).toLatin1() +
                            QByteArrayLiteral("\" fill-opacity=\"") +
                            QByteArray::number(color.alphaF(), 'f', 3) + '"';
    // The match is byte for byte and replaces every occurrence. An SVG that writes its black fill
    // in another form, or has no such attribute, comes through unchanged and ignores the colour.
    return svg.replace(QByteArrayLiteral("fill=\"#000000\""), fill);
}

// A file that cannot be opened gives empty data. The renderer then draws nothing, so `rendered`
// returns a transparent picture of the requested size rather than a null one.
QByteArray svgData(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

// This tests the name alone; the resource is not opened.
bool isKnown(const QString &symbol)
{
    return !resourcePath(symbol).isEmpty();
}

QPixmap rendered(const QString &symbol, QSize size, const QColor &color)
{
    const QString path = resourcePath(symbol);
    // QSize counts as empty when either side is zero or negative, so no painter is ever opened on
    // a pixmap without area.
    if (path.isEmpty() || size.isEmpty())
        return {};
    QSvgRenderer renderer(inColor(svgData(path), color));
    QPixmap picture(size);
    // A new QPixmap starts with undefined content, so it must be cleared before the symbol is
    // drawn over it.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    // The drawing is fitted to the whole picture, so a size that is not square stretches the
    // symbol.
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return picture;
}

QPixmap pixmap(const QString &symbol, int size, const QColor &tint)
{
    // An invalid tint is turned into the palette's text colour before the key is built, so a
    // palette change leads to a new cache entry. For the pickleball it stays invalid, which keeps
    // the picture's own colours.
    const QColor color = tint.isValid() || symbol == pickleballSymbol
                             ? tint
                             : QApplication::palette().color(QPalette::WindowText);
    // The prefix differs from the icon engine's because the entries differ: here the size is in
    // logical pixels and the stored pixmap already carries its ratio.
    const QString key = QStringLiteral("ondrel-symbol:%1:%2:%3")
                            .arg(symbol)
                            .arg(size)
                            .arg(color.isValid() ? color.rgba() : 0u);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    const qreal scale = qApp->devicePixelRatio();
    // With a ratio of 2, size 16 is rendered as 32×32 pixels and still takes up 16×16 in a layout.
    // The ratio is set before the insert so that a cache hit can be returned as it is.
    QPixmap made = rendered(symbol, QSize(size, size) * scale, color);
    made.setDevicePixelRatio(scale);
    QPixmapCache::insert(key, made);
    return made;
}

// The size is taken as device pixels, with no allowance for the screen's ratio, and each call
// renders again without the cache.
QPixmap pickleball(int size)
{
    return rendered(pickleballSymbol, QSize(size, size), QColor());
}

QStringList symbolNames()
{
    // QHash returns its keys in no fixed order, so the list is sorted to give callers the same
    // sequence each time.
    QStringList names = table().keys();
    names.append(pickleballSymbol);
    names.sort();
    return names;
}

} // namespace SymbolIcons
