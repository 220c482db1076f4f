#pragma once

#include "Views/TextStyles.h"

#include <QFont>
#include <QObject>

#include <optional>

class QWidget;
class UserDefaults;

// The font of a text that follows the app's own text size: the style's base size plus the stored
// offset, live in every window.
class AppFont : public QObject
{
    Q_OBJECT
public:
    enum class Design
    {
        standard,
        monospaced
    };

    // Headline is bold unless a weight is given.
    static QFont font(TextStyle style, qint64 offset, std::optional<QFont::Weight> weight = {},
                      Design design = Design::standard);
    // Sets the widget's font now and whenever "appFontSizeOffset" changes; lives with the widget.
    static AppFont *apply(QWidget &widget, TextStyle style, std::optional<QFont::Weight> weight,
                          Design design, UserDefaults &defaults);

private:
    AppFont(QWidget &widget, TextStyle style, std::optional<QFont::Weight> weight, Design design,
            UserDefaults &defaults);
    void refresh();

    QWidget &m_widget;
    TextStyle m_style;
    std::optional<QFont::Weight> m_weight;
    Design m_design;
    UserDefaults &m_defaults;
};
