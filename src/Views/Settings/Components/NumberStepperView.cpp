/*
 * Keeps the accepted number in m_value, apart from the field's text, which may hold typing not yet
 * accepted. Return goes through commit() and the arrows through step(); both store and announce a
 * new number in write(), while NumberStepperModel decides on text and range. setValue() emits
 * nothing, so a listener can call it without starting a loop.
 */
#include "Views/Settings/Components/NumberStepperView.h"

#include "Views/Settings/Components/RowActivatingLabeledContent.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *arrow(Qt::ArrowType direction, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setArrowType(direction);
    // Holding an arrow down repeats its click, so each repeat is a full step with its own signal.
    button->setAutoRepeat(true);
    button->setAccessibleName(name);
    button->setFixedSize(18, 11);
    return button;
}

} // namespace

NumberStepperView::NumberStepperView(const QString &label, const std::optional<QString> &info,
                                     qint64 value, NumberStepperModel::Range range,
                                     UserDefaults &defaults, QWidget *parent)
    : QWidget(parent)
    , m_value(value)
    , m_range(range)
    , m_field(new QLineEdit)
    , m_up(arrow(Qt::UpArrow, QStringLiteral("Increment"), nullptr))
    , m_down(arrow(Qt::DownArrow, QStringLiteral("Decrement"), nullptr))
    , m_row(nullptr)
{
    m_field->setFixedWidth(fieldWidth);
    m_field->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    m_field->setAccessibleName(label);
    auto *content = new QWidget;
    auto *arrows = new QVBoxLayout;
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    arrows->addWidget(m_up);
    arrows->addWidget(m_down);
    auto *controls = new QHBoxLayout(content);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(4);
    controls->addWidget(m_field, 0, Qt::AlignVCenter);
    // The arrows were made without a parent; adding their column to this layout makes them
    // children of content.
    controls->addLayout(arrows);
    m_row = new RowActivatingLabeledContent(label, content, defaults, info, this);
    auto *whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(m_row);

    // textEdited does not fire for setText(), so the corrected text that filterTyping() writes
    // does not call it again.
    connect(m_field, &QLineEdit::textEdited, this, &NumberStepperView::filterTyping);
    connect(m_field, &QLineEdit::returnPressed, this, &NumberStepperView::commit);
    connect(m_up, &QToolButton::clicked, this, [this] { step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(-1); });
    m_field->setText(NumberStepperModel::text(m_value));
}

void NumberStepperView::setValue(qint64 value)
{
    m_value = value;
    m_field->setText(NumberStepperModel::text(m_value));
}

void NumberStepperView::commit()
{
    const NumberStepperModel::Commit result =
        NumberStepperModel::commit(m_field->text(), m_value, m_range);
    // Without a value the typing was refused: the number stays and nothing is emitted.
    if (result.value)
        write(*result.value);
    if (m_field->text() != result.text)
        m_field->setText(result.text);
}

void NumberStepperView::showEvent(QShowEvent *event)
{
    // Coming on screen shows the value, not left-over typing; a window restored from minimised
    // keeps what the member typed.
    if (!event->spontaneous())
        m_field->setText(NumberStepperModel::text(m_value));
    QWidget::showEvent(event);
}

void NumberStepperView::filterTyping(const QString &typed)
{
    const QString kept = NumberStepperModel::filtered(typed);
    if (kept == typed)
        return;
    // Counts the characters lost left of the cursor, since setText() moves it to the end. With
    // "1a2" and the cursor after the "a", one is lost, so the cursor goes to 1 in "12".
    const int droppedBeforeCursor = static_cast<int>(
        typed.left(m_field->cursorPosition()).size() -
        NumberStepperModel::filtered(typed.left(m_field->cursorPosition())).size());
    const int cursor = m_field->cursorPosition() - droppedBeforeCursor;
    m_field->setText(kept);
    m_field->setCursorPosition(cursor);
}

void NumberStepperView::step(int by)
{
    // Steps from the accepted number, not from the text in the field. If the number stays the
    // same, there is no signal and the field is left alone.
    const qint64 next = NumberStepperModel::stepped(m_value, by, m_range);
    if (next == m_value)
        return;
    write(next);
    // Read from m_value rather than next, as a listener may have called setValue() during the
    // signal.
    m_field->setText(NumberStepperModel::text(m_value));
}

void NumberStepperView::write(qint64 value)
{
    // Stored before the signal, so a listener that asks value() gets the new number.
    m_value = value;
    Q_EMIT valueChanged(value);
}
