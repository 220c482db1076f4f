/*
 * Draws a row from six child labels laid out inside one button: the labels show the text, the
 * button supplies clicks, focus and the ring. The labels stay empty until setLook fills them; a
 * later call replaces the whole look, including what assistive tools read out. Painting adds just
 * the focus ring, because the background is filled from the palette and the labels paint
 * themselves.
 */
#include "Views/BookingFlow/SessionRowButton.h"

#include "Views/BookingFlow/PickerStyle.h"
#include "Views/FocusRing.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// QLabel guesses the text format by default; plain text keeps a name with tags in it as written.
QLabel *plainLabel(const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

} // namespace

SessionRowButton::SessionRowButton(int spacing, QMargins margins, QWidget *parent)
    : QAbstractButton(parent)
    , m_mark(plainLabel(QFont(), this))
    , m_badge(plainLabel(PickerStyle::font(PickerStyle::Text::caption2, QFont::Bold), this))
    , m_title(plainLabel(PickerStyle::font(PickerStyle::Text::caption, QFont::Medium), this))
    , m_time(plainLabel(PickerStyle::font(PickerStyle::Text::caption2), this))
    , m_detail(plainLabel(PickerStyle::font(PickerStyle::Text::caption2), this))
    , m_note(plainLabel(PickerStyle::font(PickerStyle::Text::caption2), this))
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // The look's background colour, not a button's face.
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);

    m_mark->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_mark->setContentsMargins(0, 1, 0, 0);
    m_badge->setContentsMargins(4, 1, 4, 1);

    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(4);
    titleLine->addWidget(m_badge, 0, Qt::AlignVCenter);
    titleLine->addWidget(m_title, 1, Qt::AlignVCenter);

    auto *info = new QVBoxLayout;
    info->setSpacing(3);
    info->addLayout(titleLine);
    info->addWidget(m_time);
    info->addWidget(m_detail);
    info->addWidget(m_note);

    auto *row = new QHBoxLayout(this);
    row->setSpacing(spacing);
    row->setContentsMargins(margins);
    row->addWidget(m_mark, 0, Qt::AlignTop);
    row->addLayout(info, 1);
}

void SessionRowButton::setLook(const Look &look)
{
    // A hidden label takes no room in the layout, so a row without a mark starts at its text.
    m_mark->setVisible(look.mark.has_value());
    m_mark->setText(look.mark.value_or(QString()));
    QFont markFont = m_mark->font();
    markFont.setPixelSize(look.markPixelSize);
    m_mark->setFont(markFont);
    m_mark->setStyleSheet(PickerStyle::colorStyle(look.markColor));

    m_badge->setText(look.badge);
    // HexArgb keeps the alpha, so a faded badge stays see-through.
    m_badge->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 6px;")
                               .arg(look.badgeColor.name(QColor::HexArgb)));
    m_title->setText(look.title);
    m_title->setStyleSheet(PickerStyle::colorStyle(look.titleColor));
    m_time->setText(look.timeRange);
    m_time->setStyleSheet(PickerStyle::colorStyle(look.timeColor));
    setOptionalText(m_detail, look.detail, look.detailColor);
    setOptionalText(m_note, look.note, look.noteColor);
    // Without a time the separator goes too, and the name is the bare title.
    setAccessibleName(
        look.timeRange.isEmpty() ? look.title : look.title + QStringLiteral(", ") + look.timeRange);
    QStringList about;
    if (look.detail)
        about.append(*look.detail);
    if (look.note)
        about.append(*look.note);
    // Detail "A" with note "conflicts" reads "A. conflicts"; with neither, the description is
    // empty.
    setAccessibleDescription(about.join(QStringLiteral(". ")));

    // Starts from the current palette so that just Window changes and the accent used for the ring
    // stays.
    QPalette background = palette();
    background.setColor(QPalette::Window, look.background);
    setPalette(background);
}

void SessionRowButton::paintEvent(QPaintEvent *)
{
    if (!FocusRing::shows(*this))
        return;
    QPainter painter(this);
    FocusRing::paint(painter, rect(), PickerStyle::accent(palette()));
}

// Return and Enter stop here: passed on, they would go unhandled up to a dialog and press its
// default button instead of this row. Space is left to QAbstractButton.
void SessionRowButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// Whether the ring shows is asked in paintEvent, so a focus change has to schedule a repaint.
void SessionRowButton::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    update();
}

void SessionRowButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    update();
}

void SessionRowButton::setOptionalText(QLabel *label, const std::optional<QString> &text,
                                       const QColor &color)
{
    label->setVisible(text.has_value());
    label->setText(text.value_or(QString()));
    label->setStyleSheet(PickerStyle::colorStyle(color));
}
