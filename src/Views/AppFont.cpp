/*
 * Builds fonts from a text style plus a size offset and keeps a widget's font in step with the
 * stored offset. apply() makes an AppFont that is a child of the widget, so the widget deletes it
 * and callers need not keep the pointer.
 */
#include "Views/AppFont.h"

#include "Platform/UserDefaults.h"
#include "ViewModels/TextSize.h"

#include <QFontDatabase>
#include <QWidget>

QFont AppFont::font(TextStyle style, qint64 offset, std::optional<QFont::Weight> weight,
                    Design design)
{
    QFont result = design == Design::monospaced
                       ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                       : QFont();
    result.setPixelSize(TextStyles::pixelSize(style, offset));
    // A given weight wins over the style: a headline passed QFont::Normal comes out normal, not
    // bold.
    result.setWeight(weight.value_or(style == TextStyle::headline ? QFont::Bold : QFont::Normal));
    return result;
}

AppFont *AppFont::apply(QWidget &widget, TextStyle style, std::optional<QFont::Weight> weight,
                        Design design, UserDefaults &defaults)
{
    return new AppFont(widget, style, weight, design, defaults);
}

AppFont::AppFont(QWidget &widget, TextStyle style, std::optional<QFont::Weight> weight,
                 Design design, UserDefaults &defaults)
    : QObject(&widget)
    , m_widget(widget)
    , m_style(style)
    , m_weight(weight)
    , m_design(design)
    , m_defaults(defaults)
{
    connect(&defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        // The signal reports every changed key, so others are filtered out before the font is set
        // again.
        if (key == TextSize::offsetKey)
            refresh();
    });
    refresh();
}

void AppFont::refresh()
{
    m_widget.setFont(font(m_style, TextSize::storedOffset(m_defaults), m_weight, m_design));
}
