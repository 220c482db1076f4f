#include "Views/Settings/Help/HelpPageParts.h"

#include "Views/AppFont.h"
#include "Views/SymbolIcons.h"

#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

namespace HelpPageParts {

QLabel *label(const QString &text, TextStyle style, QWidget *parent,
              std::optional<QFont::Weight> weight)
{
    auto *result = new QLabel(text, parent);
    result->setTextFormat(Qt::PlainText);
    result->setTextInteractionFlags(Qt::NoTextInteraction);
    AppFont::apply(*result, style, weight);
    return result;
}

void makeSecondary(QWidget &widget)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    palette.setColor(QPalette::Text, palette.color(QPalette::PlaceholderText));
    widget.setPalette(palette);
}

QColor tint(const QString &name)
{
    static const QHash<QString, QColor> colors{
        {QStringLiteral("red"), QColor(0xff, 0x3b, 0x30)},
        {QStringLiteral("orange"), QColor(0xff, 0x95, 0x00)},
        {QStringLiteral("yellow"), QColor(0xff, 0xcc, 0x00)},
        {QStringLiteral("green"), QColor(0x34, 0xc7, 0x59)},
        {QStringLiteral("blue"), QColor(0x00, 0x7a, 0xff)},
        {QStringLiteral("indigo"), QColor(0x58, 0x56, 0xd6)},
        {QStringLiteral("purple"), QColor(0xaf, 0x52, 0xde)},
        {QStringLiteral("teal"), QColor(0x30, 0xb0, 0xc7)},
    };
    return colors.value(name, QColor(Qt::gray));
}

QLabel *icon(const QString &symbol, const QColor &color, int size, QWidget *parent)
{
    auto *result = new QLabel(parent);
    result->setPixmap(SymbolIcons::pixmap(symbol, size, color));
    result->setAlignment(Qt::AlignCenter);
    return result;
}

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
