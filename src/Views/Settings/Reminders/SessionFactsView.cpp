/*
 * Turns the facts worked out by PrioritiesTexts into a column of rows, once, at construction. The
 * texts and symbols are also kept as strings, so the content can be read back without searching
 * the child widgets.
 */
#include "Views/Settings/Reminders/SessionFactsView.h"

#include "ViewModels/Reminders/PrioritiesTexts.h"
#include "Views/AppFont.h"
#include "Views/Settings/Reminders/SymbolLabel.h"

#include <QLabel>
#include <QVBoxLayout>

SessionFactsView::SessionFactsView(const QList<Session> &sessions,
                                   const std::optional<QString> &summary, UserDefaults &defaults,
                                   QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (const PrioritiesTexts::Fact &fact : PrioritiesTexts::facts(sessions, summary)) {
        // Both lists grow before the branch below, so an index names the same line in each, even
        // for a row without a symbol.
        m_texts.append(fact.text);
        m_symbols.append(fact.symbol);
        if (!fact.symbol.isEmpty()) {
            column->addWidget(
                new SymbolLabel(fact.symbol, fact.text, TextStyle::caption, defaults, this));
            continue;
        }
        // Plain format keeps any markup in the text from being interpreted.
        auto *count = new QLabel(fact.text, this);
        count->setTextFormat(Qt::PlainText);
        count->setForegroundRole(QPalette::PlaceholderText);
        AppFont::apply(*count, TextStyle::caption, std::nullopt, AppFont::Design::standard,
                       defaults);
        column->addWidget(count);
    }
}

QStringList SessionFactsView::lineTexts() const
{
    return m_texts;
}

QStringList SessionFactsView::lineSymbols() const
{
    return m_symbols;
}
