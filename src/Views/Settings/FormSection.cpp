/*
 * Builds the common shell of a settings section: a headline label above a styled panel, whose
 * inner column body() hands out so that rows can be added to it later.
 */
#include "Views/Settings/FormSection.h"

#include "Views/AppFont.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

FormSection::FormSection(const QString &title, UserDefaults &defaults, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(title, this))
{
    m_title->setTextFormat(Qt::PlainText);
    AppFont::apply(*m_title, TextStyle::headline, std::nullopt, AppFont::Design::standard,
                   defaults);
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    // Passing the frame installs this column on it, so whatever is added through body() lands
    // inside the panel.
    m_body = new QVBoxLayout(frame);
    m_body->setContentsMargins(12, 8, 12, 8);
    m_body->setSpacing(6);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_title);
    layout->addWidget(frame);
}
