#pragma once

#include "Views/TextStyles.h"

#include <QLabel>
#include <QWidget>

class UserDefaults;

// A line of text after a small symbol, as the session pop-overs list their facts. The text may
// come from the club, so it is shown as plain text.
class SymbolLabel : public QWidget
{
    Q_OBJECT
public:
    SymbolLabel(const QString &symbol, const QString &text, TextStyle style, UserDefaults &defaults,
                QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    QString text() const { return m_text->text(); }
    QLabel *textLabel() const { return m_text; }

private:
    QString m_symbol;
    QLabel *m_text;
};
