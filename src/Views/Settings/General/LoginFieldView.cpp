/*
 * Ties a line edit to a stored string through two callbacks, one to read it and one to write it.
 */
#include "Views/Settings/General/LoginFieldView.h"

#include "Views/Settings/General/RequiredHighlight.h"

LoginFieldView::LoginFieldView(std::function<QString()> stored,
                               std::function<void(const QString &)> store, QWidget *parent)
    : QLineEdit(parent)
    , m_stored(std::move(stored))
    , m_store(std::move(store))
    , m_highlight(RequiredHighlight::attach(*this))
{
    setFixedWidth(fieldWidth);
    setText(m_stored());
    // textEdited is sent for the user's edits but not for setText, so showing the stored value
    // does not write it back.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) { m_store(text); });
    connect(this, &QLineEdit::editingFinished, this, &LoginFieldView::showStored);
}

void LoginFieldView::storedValueChanged()
{
    if (!hasFocus())
        showStored();
}

void LoginFieldView::showStored()
{
    const QString value = m_stored();
    if (text() != value)
        setText(value);
}
