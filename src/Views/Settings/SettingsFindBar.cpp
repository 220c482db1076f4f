/*
 * Shows the find state held by the app store and sends the user's input back to it. Typing writes
 * the query to the store, while the buttons and keys go through the view model. The store's change
 * signals then lead to refresh, which rereads everything. The bar keeps no query or match position
 * of its own, so a change made elsewhere shows up here as well.
 */
#include "Views/Settings/SettingsFindBar.h"

#include "Stores/AppStore.h"
#include "ViewModels/Settings/SettingsViewModel.h"
#include "Views/AppFont.h"
#include "Views/SymbolIconEngine.h"
#include "Views/SymbolIcons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

QToolButton *symbolButton(const QString &symbol, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(SymbolIconEngine::icon(symbol));
    button->setToolTip(tip);
    return button;
}

} // namespace

SettingsFindBar::SettingsFindBar(SettingsViewModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_field(new QLineEdit(this))
    , m_count(new QLabel(this))
    , m_previous(symbolButton(QStringLiteral("chevron.up"),
                              QStringLiteral("Find Previous  Ctrl+Shift+G"), this))
    , m_next(
          symbolButton(QStringLiteral("chevron.down"), QStringLiteral("Find Next  Ctrl+G"), this))
    , m_close(symbolButton(QStringLiteral("xmark.circle.fill"), QStringLiteral("Close  Esc"), this))
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *icon = new QLabel(this);
    icon->setPixmap(SymbolIcons::pixmap(QStringLiteral("magnifyingglass"), 14,
                                        palette().color(QPalette::PlaceholderText)));
    m_field->setFrame(false);
    // Lets eventFilter see Return and Escape before the line edit handles them.
    m_field->installEventFilter(this);
    m_count->setTextFormat(Qt::PlainText);
    m_count->setForegroundRole(QPalette::PlaceholderText);
    m_count->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    AppFont::apply(*m_count, TextStyle::caption, std::nullopt, AppFont::Design::monospaced,
                   model.defaults());

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 7, 12, 7);
    layout->setSpacing(6);
    layout->addWidget(icon);
    layout->addWidget(m_field, 1);
    layout->addWidget(m_count);
    layout->addWidget(m_previous);
    layout->addWidget(m_next);
    layout->addWidget(m_close);

    // Taken once as a reference because the destroyed handler below needs the store when the view
    // model's own part is already gone. The store therefore has to outlive the view model.
    AppStore &appState = model.appState();
    // textEdited fires for the user's typing but not for setText, so refresh can write to the
    // field without sending the query back to the store.
    connect(m_field, &QLineEdit::textEdited, &appState, &AppStore::setSettingsFindQuery);
    connect(m_previous, &QToolButton::clicked, this, [this] { m_model.findStep(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { m_model.findStep(1); });
    connect(m_close, &QToolButton::clicked, this, [this] { m_model.closeFind(); });
    // The loop works because the four signals share one signature; a signal with other parameters
    // needs its own connect.
    for (auto signal :
         {&AppStore::settingsFindQueryChanged, &AppStore::settingsFindCurrentIdChanged,
          &AppStore::settingsSelectedTabChanged, &AppStore::settingsFindTargetsChanged})
        connect(&appState, signal, this, &SettingsFindBar::refresh);
    // The window's view model goes before its children do, whose find targets still leave as
    // they hide: the bar stops listening with it.
    connect(&model, &QObject::destroyed, this,
            [this, &appState] { disconnect(&appState, nullptr, this, nullptr); });
    // The signals report only later changes, so the state at construction has to be read here.
    refresh();
}

void SettingsFindBar::refresh()
{
    const QString &query = m_model.appState().settingsFindQuery();
    // setText moves the cursor to the end and clears the undo history, so the field is left alone
    // when it already holds the query. Otherwise typing in the middle of a word would throw the
    // cursor to its end after each letter.
    if (m_field->text() != query)
        m_field->setText(query);
    m_field->setPlaceholderText(m_model.findPlaceholder());
    const std::optional<QString> count = m_model.findCountText();
    // No count text hides the label altogether, which differs from showing an empty one.
    m_count->setVisible(count.has_value());
    m_count->setText(count.value_or(QString()));
    const bool hasMatches = !m_model.findMatches().isEmpty();
    m_previous->setEnabled(hasMatches);
    m_next->setEnabled(hasMatches);
}

bool SettingsFindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field || event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Shift reverses the direction: Return steps by 1, Shift+Return by -1, like the next and
        // previous buttons.
        m_model.findStep(key->modifiers().testFlag(Qt::ShiftModifier) ? -1 : 1);
        return true;
    case Qt::Key_Escape:
        m_model.closeFind();
        return true;
    default:
        return false;
    }
}
