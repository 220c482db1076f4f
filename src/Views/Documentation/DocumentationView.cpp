/*
 * Runs two panes, a search field with the topic list beside the page of the selected topic. User
 * input goes to the view model, and the model's changed signal leads back to refresh, which brings
 * list, sidebar width and page in line with it; a change of the text size setting takes the same
 * way. The list's own signal is ignored while refreshList sets the rows, so that an update does
 * not come back as a choice by the user.
 */
#include "Views/Documentation/DocumentationView.h"

#include "Platform/UserDefaults.h"
#include "Stores/DocumentationSelectionStore.h"
#include "ViewModels/DocumentationViewModel.h"
#include "ViewModels/TextSize.h"
#include "Views/Documentation/DocumentationPageView.h"
#include "Views/SymbolIconEngine.h"
#include "Views/TextStyles.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

DocumentationView::DocumentationView(DocumentationSelectionStore &selection, UserDefaults &defaults,
                                     QWidget *parent)
    : QWidget(parent)
    , m_defaults(defaults)
    , m_model(std::make_unique<DocumentationViewModel>(selection))
    , m_splitter(new QSplitter(this))
    , m_search(new QLineEdit)
    , m_list(new QListWidget)
    , m_detail(new QStackedWidget)
    , m_placeholder(new QLabel(QStringLiteral("Choose a topic")))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    auto *sidebar = new QWidget;
    auto *sidebarColumn = new QVBoxLayout(sidebar);
    sidebarColumn->setContentsMargins(8, 8, 0, 8);
    m_search->setPlaceholderText(QStringLiteral("Search Documentation"));
    m_search->setClearButtonEnabled(true);
    sidebarColumn->addWidget(m_search);
    m_list->setIconSize(QSize(16, 16));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sidebarColumn->addWidget(m_list);
    m_sidebar = sidebar;
    m_splitter->addWidget(sidebar);

    m_placeholder->setAlignment(Qt::AlignCenter);
    QPalette secondary = m_placeholder->palette();
    // A label draws its text in WindowText, so the muted colour is put into that role.
    secondary.setColor(QPalette::WindowText, secondary.color(QPalette::PlaceholderText));
    m_placeholder->setPalette(secondary);
    m_detail->addWidget(m_placeholder);
    m_splitter->addWidget(m_detail);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setChildrenCollapsible(false);

    connect(m_search, &QLineEdit::textChanged, m_model.get(), &DocumentationViewModel::setQuery);
    // A null item means there is no current row any more, which leaves the model's topic alone.
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        if (!m_updatingList && item)
            m_model->select(item->data(Qt::UserRole).toString());
    });
    connect(m_model.get(), &DocumentationViewModel::changed, this, &DocumentationView::refresh);
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == TextSize::offsetKey)
            refresh();
    });
    refresh();
}

// Defined here because deleting the view model through its unique_ptr needs the full type.
DocumentationView::~DocumentationView() = default;

qint64 DocumentationView::textSizeOffset() const
{
    return m_defaults.integer(TextSize::offsetKey).value_or(0);
}

// The order matters: the fonts come first because fitSidebar measures with them, and refreshList
// must have made the rows before fitSidebar reads them.
void DocumentationView::refresh()
{
    QFont font = this->font();
    font.setPixelSize(TextStyles::pixelSize(TextStyle::body, textSizeOffset()));
    m_list->setFont(font);
    m_search->setFont(font);
    m_placeholder->setFont(font);
    refreshList();
    fitSidebar();
    refreshPage();
}

// The sidebar is as wide as the longest topic title needs, up to a width that leaves the page its
// room at the window's default size; beyond it a title ends in "…" and shows whole as its tip.
void DocumentationView::fitSidebar()
{
    const QMargins margins = m_sidebar->layout()->contentsMargins();
    const int overhead = 2 * m_list->frameWidth() +
                         m_list->verticalScrollBar()->sizeHint().width() + margins.left() +
                         margins.right() + listSlack;
    const int rowRoom = widestSidebar - overhead;
    const QFontMetrics metrics(m_list->font());
    int widest = 0;
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        const QString title = item->data(fullTitleRole).toString();
        // The full title goes back in before measuring, or the hint would be that of a title
        // shortened last time. Hidden rows are measured too, so a search does not change the
        // width.
        item->setText(title);
        item->setToolTip(QString());
        const int hint = m_list->sizeHintForIndex(m_list->model()->index(row, 0)).width();
        if (hint > rowRoom) {
            // Takes the overshoot off the text alone: with room for 200, a hint of 230 and a title
            // 190 wide, 160 is left for the text and the other 40 for icon and padding.
            const int textRoom = metrics.horizontalAdvance(title) - (hint - rowRoom);
            item->setText(metrics.elidedText(title, Qt::ElideRight, textRoom));
            item->setToolTip(title);
        }
        widest = std::max(widest, std::min(hint, rowRoom));
    }
    m_sidebar->setMinimumWidth(std::max(narrowestSidebar, widest + overhead));
    // A sidebar dragged wider is left as it is; just one below its new minimum is resized.
    if (m_splitter->sizes().constFirst() < m_sidebar->minimumWidth())
        m_splitter->setSizes({m_sidebar->minimumWidth(), 600});
}

void DocumentationView::refreshList()
{
    // Rows are made once; a search only hides and shows them.
    m_updatingList = true;
    if (m_list->count() == 0) {
        for (const auto &topic : DocumentationTopic::all()) {
            auto *item =
                new QListWidgetItem(SymbolIconEngine::icon(topic.icon), topic.title, m_list);
            item->setData(Qt::UserRole, topic.id);
            item->setData(fullTitleRole, topic.title);
        }
    }
    QSet<QString> visible;
    for (const auto &topic : m_model->visibleTopics())
        visible.insert(topic.id);
    const auto selected = m_model->selectedTopic();
    QListWidgetItem *current = nullptr;
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        const QString id = item->data(Qt::UserRole).toString();
        item->setHidden(!visible.contains(id));
        // A selected topic that the search hides gets no current row, though refreshPage still
        // shows its page.
        if (selected && selected->id == id && !item->isHidden())
            current = item;
    }
    m_list->setCurrentItem(current);
    // The current item and the selection are separate things in Qt, so both are cleared.
    if (!current)
        m_list->clearSelection();
    m_updatingList = false;
}

void DocumentationView::refreshPage()
{
    const auto topic = m_model->selectedTopic();
    // A keystroke in the search only moves the marks of the page already shown.
    if (m_page && topic && m_page->topicId() == topic->id &&
        m_page->textSizeOffset() == textSizeOffset()) {
        m_page->setQuery(m_model->query());
        return;
    }
    if (m_page) {
        m_detail->removeWidget(m_page);
        // The click of a button on the old page may still be running, so deletion waits for the
        // event loop.
        m_page->deleteLater();
        m_page = nullptr;
    }
    if (!topic) {
        m_detail->setCurrentWidget(m_placeholder);
        return;
    }
    // The page gets its own copies of topic and query, so a later change in the model reaches it
    // through this method.
    m_page = new DocumentationPageView(DocumentationPageView::Content{
        .topic = *topic,
        .query = m_model->query(),
        .textSizeOffset = textSizeOffset(),
        .onOpen = [model = m_model.get()](const QString &id) { model->open(id); },
    });
    m_detail->addWidget(m_page);
    m_detail->setCurrentWidget(m_page);
}
