#pragma once

#include "Models/Session.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class UserDefaults;

// The fact lines about some sessions of one kind: DUPR, price, length, instructors, when they
// usually run and how many are coming up. Lines that do not apply are left out.
class SessionFactsView : public QWidget
{
    Q_OBJECT
public:
    SessionFactsView(const QList<Session> &sessions, const std::optional<QString> &summary,
                     UserDefaults &defaults, QWidget *parent = nullptr);

    // The texts shown, in order.
    QStringList lineTexts() const;
    // The symbol of each line, empty for the plain count line.
    QStringList lineSymbols() const;

private:
    QStringList m_texts;
    QStringList m_symbols;
};
