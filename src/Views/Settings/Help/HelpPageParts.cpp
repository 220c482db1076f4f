/*
 * Builds the small widgets that the help pages put together: labels, symbol icons, titled frames
 * and colour choices. The functions hold no page state. Widgets made without a parent belong to
 * whichever layout or parent the caller gives them, and colours are worked out when a function is
 * called.
 */
#include "Views/Settings/Help/HelpPageParts.h"

#include "Views/AppFont.h"
#include "Views/Palette.h"
#include "Views/SymbolIcons.h"

#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

namespace HelpPageParts {

QLabel *label(const QString &text, TextStyle style, UserDefaults &defaults,
              std::optional<QFont::Weight> weight)
{
    auto *result = new QLabel(text);
    result->setTextFormat(Qt::PlainText);
    result->setTextInteractionFlags(Qt::NoTextInteraction);
    AppFont::apply(*result, style, weight, AppFont::Design::standard, &defaults);
    return result;
}

// Sets both text roles because plain labels draw with WindowText, while other text widgets draw
// with Text. The dimmer colour is read from the widget's own palette at the time of the call.
void makeSecondary(QWidget &widget)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    palette.setColor(QPalette::Text, palette.color(QPalette::PlaceholderText));
    widget.setPalette(palette);
}

QColor tint(const QString &name)
{
    using Palette::NamedColor;
    static const QHash<QString, NamedColor> named{
        {QStringLiteral("red"), NamedColor::red},
        {QStringLiteral("orange"), NamedColor::orange},
        {QStringLiteral("yellow"), NamedColor::yellow},
        {QStringLiteral("green"), NamedColor::green},
        {QStringLiteral("blue"), NamedColor::blue},
        {QStringLiteral("purple"), NamedColor::purple},
    };
    if (const auto found = named.constFind(name); found != named.constEnd())
        return Palette::color(*found);
    // Two tints of these pages only; the shared palette has neither.
    if (name == QStringLiteral("indigo"))
        return QColor(0x58, 0x56, 0xd6);
    if (name == QStringLiteral("teal"))
        return QColor(0x30, 0xb0, 0xc7);
    // A name that matches nothing above ends up gray, so a mistyped or new tint name still gives a
    // visible icon.
    return Palette::color(NamedColor::gray);
}

QLabel *icon(const QString &symbol, const QColor &color, int size, QWidget *parent)
{
    auto *result = new QLabel(parent);
    result->setPixmap(SymbolIcons::pixmap(symbol, size, color));
    result->setAlignment(Qt::AlignCenter);
    return result;
}

// Adds the heading and then the frame to the column. The returned layout belongs to the frame, so
// callers fill it but must not delete it or install it elsewhere.
QVBoxLayout *section(QVBoxLayout &column, const QString &title)
{
    auto *heading = new QLabel(title);
    heading->setTextFormat(Qt::PlainText);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    column.addWidget(heading);
    auto *frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    auto *body = new QVBoxLayout(frame);
    body->setContentsMargins(12, 8, 12, 8);
    column.addWidget(frame);
    return body;
}

} // namespace HelpPageParts
