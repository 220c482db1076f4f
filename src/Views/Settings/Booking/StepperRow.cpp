/*
 * Keeps the accepted number in m_value apart from the text being typed, which counts for nothing
 * until commit. Commit and step leave the range rules to NumberStepperModel and emit valueChanged,
 * while setValue updates the number and the field silently, so an owner can push a value in
 * without hearing it back.
 */
#include "Views/Settings/Booking/StepperRow.h"

#include "Views/AppFont.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

StepperRow::StepperRow(const QString &label, qint64 value, NumberStepperModel::Range range,
                       QWidget *parent)
    : QWidget(parent)
    , m_value(value)
    , m_range(range)
    , m_label(new QLabel(label, this))
    , m_field(new QLineEdit(NumberStepperModel::text(value), this))
    , m_up(new QToolButton(this))
    , m_down(new QToolButton(this))
{
    m_label->setTextFormat(Qt::PlainText);
    m_label->setBuddy(m_field);
    AppFont::apply(*m_label, TextStyle::body);
    m_field->setFixedWidth(44);
    m_field->setAlignment(Qt::AlignRight);
    m_field->setAccessibleName(label);
    for (QToolButton *button : {m_up, m_down}) {
        button->setAutoRepeat(true);
        button->setFixedWidth(22);
    }
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_label, 1);
    layout->addWidget(m_field);
    layout->addWidget(m_down);
    layout->addWidget(m_up);

    // textEdited fires for typing and not for setText, so writing the filtered text back doesn't
    // run this again.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &typed) {
        const QString kept = NumberStepperModel::filtered(typed);
        if (kept != typed)
            m_field->setText(kept);
    });
    connect(m_field, &QLineEdit::returnPressed, this, &StepperRow::commit);
    connect(m_up, &QToolButton::clicked, this, [this] { step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(-1); });
}

void StepperRow::setValue(qint64 value)
{
    m_value = value;
    m_field->setText(NumberStepperModel::text(value));
}

void StepperRow::commit()
{
    const NumberStepperModel::Commit result =
        NumberStepperModel::commit(m_field->text(), m_value, m_range);
    // The text is replaced whether or not a value was accepted, so refused input doesn't stay in
    // the field.
    m_field->setText(result.text);
    if (result.value) {
        m_value = *result.value;
        Q_EMIT valueChanged(m_value);
    }
}

void StepperRow::step(int by)
{
    // Steps start from the accepted value: with 5 accepted and 9 typed but not committed, up
    // starts from 5. At the end of the range nothing changes and nothing is emitted.
    const qint64 next = NumberStepperModel::stepped(m_value, by, m_range);
    if (next == m_value)
        return;
    setValue(next);
    Q_EMIT valueChanged(next);
}
