/*
 * Lays out a sidebar beside a page area once, then keeps both in step with the application state
 * through signals. Clicks and shortcuts only call the view model; the widgets change when AppStore
 * or the model announces a change, so a click and a shortcut for the same page take the same path.
 * The sidebar and find bar last as long as the view, while the page widget is deleted and made
 * again by showSelectedPage.
 */
#include "Views/Settings/SettingsView.h"

#include "Platform/UserDefaults.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "ViewModels/Settings/SettingsViewModel.h"
#include "Views/Settings/Components/FocusedWheelFilter.h"
#include "Views/Settings/SettingsArrowKeyService.h"
#include "Views/Settings/SettingsFindBar.h"
#include "Views/Settings/SettingsPageFactory.h"
#include "Views/Settings/SettingsSidebarItem.h"
#include "Views/SymbolIconEngine.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QFrame *divider(QFrame::Shape shape, QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The button shows only an icon, so the accessible name is what a screen reader can announce. A
// symbol that SymbolIcons does not know leaves the icon empty.
QToolButton *historyButton(const QString &symbol, const QString &name, const QString &tip,
                           QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAccessibleName(name);
    button->setAutoRaise(true);
    button->setIcon(SymbolIconEngine::icon(symbol));
    button->setFixedSize(22, 18);
    button->setToolTip(tip);
    return button;
}

} // namespace

// The sidebar, find bar and page area must be built before the refresh calls at the end, which use
// m_sidebar, m_back, m_findBar and m_pageArea without checking them for null.
SettingsView::SettingsView(AppStore &appState, BotConfigStore &botConfig, UserDefaults &defaults,
                           const SettingsPageFactory &pages, QList<QAction *> appCommands,
                           QWidget *parent)
    : QWidget(parent)
    , m_model(std::make_unique<SettingsViewModel>(appState, botConfig, defaults))
    , m_pages(pages)
    , m_wheelFilter(new FocusedWheelFilter(this))
{
    auto *content = new QHBoxLayout(this);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    content->addWidget(makeSidebar());
    content->addWidget(divider(QFrame::VLine, this));

    auto *area = new QWidget(this);
    m_pageArea = new QVBoxLayout(area);
    m_pageArea->setContentsMargins(0, 0, 0, 0);
    m_pageArea->setSpacing(0);
    m_findBar = new SettingsFindBar(*m_model, area);
    m_findDivider = divider(QFrame::HLine, area);
    // The find bar and its divider go in first; showSelectedPage appends the page, which therefore
    // lands beneath them.
    m_pageArea->addWidget(m_findBar);
    m_pageArea->addWidget(m_findDivider);
    content->addWidget(area, 1);

    addActions(appCommands);
    addShortcuts();

    // The view is the receiver, so these connections end with it even if the store lives on.
    connect(&appState, &AppStore::settingsSelectedTabChanged, this,
            &SettingsView::showSelectedPage);
    connect(&appState, &AppStore::settingsBackStackChanged, this, &SettingsView::refreshHistory);
    connect(&appState, &AppStore::settingsForwardStackChanged, this, &SettingsView::refreshHistory);
    connect(&appState, &AppStore::settingsFindVisibleChanged, this, &SettingsView::refreshFindBar);
    connect(m_model.get(), &SettingsViewModel::fontSizeOffsetChanged, this,
            &SettingsView::refreshFont);
    connect(m_model.get(), &SettingsViewModel::findFocusRequested, this, &SettingsView::focusFind);

    // The signals report only later changes, so the present state is read once by hand.
    refreshFont();
    refreshHistory();
    refreshFindBar();
    showSelectedPage();
}

// Defaulted here, where SettingsViewModel is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
SettingsView::~SettingsView() = default;

// The returned function keeps references to `defaults` and `pages`, so both must outlive it and
// the views it makes. The command list is copied, but its actions are not. The view is made
// without a parent, so the caller must take ownership.
std::function<QWidget *(AppStore &, BotConfigStore &)>
SettingsView::factory(UserDefaults &defaults, const SettingsPageFactory &pages,
                      QList<QAction *> appCommands)
{
    return [&defaults, &pages, appCommands](AppStore &appState,
                                            BotConfigStore &botConfig) -> QWidget * {
        return new SettingsView(appState, botConfig, defaults, pages, appCommands);
    };
}

QWidget *SettingsView::makeSidebar()
{
    auto *sidebar = new QWidget(this);
    m_sidebar = sidebar;
    sidebar->setFixedWidth(sidebarWidth);
    // A plain child widget paints this background role only with auto-fill turned on.
    sidebar->setBackgroundRole(QPalette::Window);
    sidebar->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(sidebar);
    column->setContentsMargins(8, 12, 8, 12);
    column->setSpacing(2);

    auto *history = new QHBoxLayout;
    history->setContentsMargins(6, 0, 6, 6);
    history->setSpacing(2);
    m_back = historyButton(QStringLiteral("chevron.left"), QStringLiteral("Back"),
                           QStringLiteral("Back  Ctrl+← or Ctrl+["), sidebar);
    m_forward = historyButton(QStringLiteral("chevron.right"), QStringLiteral("Forward"),
                              QStringLiteral("Forward  Ctrl+→ or Ctrl+]"), sidebar);
    connect(m_back, &QToolButton::clicked, this, [this] { m_model->goBack(); });
    connect(m_forward, &QToolButton::clicked, this, [this] { m_model->goForward(); });
    history->addWidget(m_back);
    history->addWidget(m_forward);
    history->addStretch(1);
    column->addLayout(history);

    for (const SettingsPageDescriptor &page : m_pages.pages()) {
        if (page.startsGroup) {
            column->addSpacing(6);
            column->addWidget(divider(QFrame::HLine, sidebar));
            column->addSpacing(6);
        }
        // The click handler runs long after the loop, so it captures its own copy of the tab
        // rather than the loop's reference.
        const SettingsTab tab = page.tab;
        auto *item = new SettingsSidebarItem(page, sidebar);
        connect(item, &SettingsSidebarItem::clicked, this, [this, tab] { m_model->select(tab); });
        column->addWidget(item);
        m_items.append(item);
    }
    column->addStretch(1);
    return sidebar;
}

void SettingsView::addShortcuts()
{
    // Window context lets the keys work wherever focus is in the view's window, not just on the
    // view itself.
    const auto shortcut = [this](const QKeySequence &keys, auto action) {
        auto *made = new QShortcut(keys, this);
        made->setContext(Qt::WindowShortcut);
        connect(made, &QShortcut::activated, this, action);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { m_model->openFind(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_G), [this] { m_model->findStep(1); });
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), [this] { m_model->findStep(-1); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), [this] { m_model->goBack(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketRight), [this] { m_model->goForward(); });
    // Only the digits 1 to 9 are available: index 0 gives Ctrl+1 and index 8 gives Ctrl+9, while a
    // tenth page would run past Key_9 to the colon key. Fewer pages simply give fewer shortcuts.
    const QList<SettingsTab> tabs = m_pages.tabs().mid(0, 9);
    for (qsizetype index = 0; index < tabs.size(); ++index) {
        const SettingsTab tab = tabs.at(index);
        shortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + index)),
                 [this, tab] { m_model->select(tab); });
    }
}

// A view can be shown many times, and each SettingsArrowKeyService is a new object, so its
// creation is handed to the model as a callback instead of being done on every show.
void SettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The filter is this view's child, so it goes with the view.
    m_model->contentFirstShown([this] {
        new SettingsArrowKeyService(*this, m_model->appState(), [this] { return m_pages.tabs(); });
    });
}

void SettingsView::showSelectedPage()
{
    const SettingsTab selected = m_model->appState().settingsSelectedTab();
    for (SettingsSidebarItem *item : std::as_const(m_items))
        item->setSelected(item->tab() == selected);
    // The QPointer reads null on the first call, or if the page was already destroyed elsewhere,
    // and deleting null does nothing. Deleting the old page also takes it out of the layout, so
    // pages do not pile up there.
    delete m_page.data();
    m_page = m_pages.make(selected, m_model->appState(), m_model->botConfig());
    m_pageArea->addWidget(m_page, 1);
}

// Both stack signals lead here, and both buttons are worked out afresh, so it does not matter
// which stack changed.
void SettingsView::refreshHistory()
{
    m_back->setEnabled(m_model->canGoBack());
    m_forward->setEnabled(m_model->canGoForward());
}

void SettingsView::refreshFindBar()
{
    const bool visible = m_model->appState().settingsFindVisible();
    m_findBar->setVisible(visible);
    // The divider follows the bar; left visible, it would draw a stray line above the page.
    m_findDivider->setVisible(visible);
}

void SettingsView::refreshFont()
{
    // Starting from the current font keeps its family and weight and changes only the size. Child
    // widgets inherit the result, so the sidebar is measured after setFont, not before.
    QFont root = font();
    root.setPixelSize(m_model->rootPixelSize());
    setFont(root);
    fitSidebar();
}

// The sidebar widens with the text size so that every title stays whole and tells its page
// apart from the others.
void SettingsView::fitSidebar()
{
    int widest = 0;
    for (const SettingsSidebarItem *item : std::as_const(m_items))
        widest = std::max(widest, item->sizeHint().width());
    const QMargins margins = m_sidebar->layout()->contentsMargins();
    // The margins are added because the item widths exclude them. With margins of 8 and 8, a
    // widest item of 190 gives 206, while one of 120 gives 136 and the width stays at the minimum
    // of 160.
    m_sidebar->setFixedWidth(std::max(sidebarWidth, widest + margins.left() + margins.right()));
}

// When `focused` is false, focus is given up only if the find field holds it, so a control
// elsewhere keeps its own.
void SettingsView::focusFind(bool focused)
{
    if (focused) {
        m_findBar->field()->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    if (m_findBar->field()->hasFocus())
        m_findBar->field()->clearFocus();
}
