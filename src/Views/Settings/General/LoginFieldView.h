#pragma once

#include <QLineEdit>

#include <functional>

class RequiredHighlight;

// A login field over a value the store trims on every write. While the member edits, the field
// keeps what was typed (so a blank inside a password can be typed key by key) and the store gets
// each change; when editing ends, and on changes from elsewhere, it shows the stored value.
class LoginFieldView : public QLineEdit
{
    Q_OBJECT
public:
    static constexpr int fieldWidth = 260;

    LoginFieldView(std::function<QString()> stored, std::function<void(const QString &)> store,
                   QWidget *parent = nullptr);

    RequiredHighlight *highlight() const { return m_highlight; }
    // The stored value changed: shown unless the member is typing.
    void storedValueChanged();

private:
    void showStored();

    std::function<QString()> m_stored;
    std::function<void(const QString &)> m_store;
    RequiredHighlight *m_highlight;
};
