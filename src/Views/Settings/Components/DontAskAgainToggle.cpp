/*
 * Stacks a checkbox over a small caption and lets the box's check state drive both the caption's
 * visibility and the widget's own signal; no second copy of that state is kept.
 */
#include "Views/Settings/Components/DontAskAgainToggle.h"

#include "Views/AppFont.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

DontAskAgainToggle::DontAskAgainToggle(UserDefaults &defaults, QWidget *parent)
    : QWidget(parent)
    , m_box(new QCheckBox(QStringLiteral("Don't ask again"), this))
    , m_hint(new QLabel(
          QStringLiteral("Turn warnings back on in General → Data → Ask Again for All Warnings."),
          this))
{
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setWordWrap(true);
    m_hint->setForegroundRole(QPalette::PlaceholderText);
    // Matches the unticked box: toggled comes only with a change, so nothing else would hide the
    // hint at the start.
    m_hint->setVisible(false);
    AppFont::apply(*m_hint, TextStyle::caption, std::nullopt, AppFont::Design::standard, defaults);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(m_box);
    column->addWidget(m_hint);
    connect(m_box, &QCheckBox::toggled, this, [this](bool on) {
        // Switched before the signal goes out, so listeners find the hint already up to date.
        m_hint->setVisible(on);
        Q_EMIT toggled(on);
    });
}

bool DontAskAgainToggle::isOn() const
{
    return m_box->isChecked();
}
