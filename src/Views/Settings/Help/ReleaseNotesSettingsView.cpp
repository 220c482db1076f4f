/*
 * Draws the release notes page from a view model and redraws it as the model reports changes. A
 * change of content goes through rebuild(), which replaces the whole page with a loading, failure
 * or list view. A change of the open release goes through expansionChanged(), which alters the
 * existing rows and animates their notes. Clicks on a row go to the model first and come back as
 * signals, so the model holds which release is open. The stored rows point into the current
 * content and are valid until the next rebuild.
 */
#include "Views/Settings/Help/ReleaseNotesSettingsView.h"

#include "Stores/AppStore.h"
#include "Views/AppFont.h"
#include "Views/Motion.h"
#include "Views/Settings/Components/BusyIndicator.h"
#include "Views/Settings/Components/ElidingLabel.h"
#include "Views/Settings/Components/PageScrollArea.h"
#include "Views/Settings/Components/TabAccessible.h"
#include "Views/Settings/Findable.h"
#include "Views/Settings/Help/HelpPageParts.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

using HelpPageParts::label;

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Both colours are written with their alpha, so a translucent background survives the trip through
// the style sheet. An alpha of 0.2, for example, becomes 33 in hex at the front of the colour
// name.
QLabel *tag(const QString &text, const QColor &foreground, const QColor &background,
            UserDefaults &defaults)
{
    auto *result = label(text, TextStyle::caption2, defaults, nullptr, QFont::DemiBold);
    result->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border-radius: 7px; "
                       "padding: 1px 6px; }")
            .arg(foreground.name(QColor::HexArgb), background.name(QColor::HexArgb)));
    return result;
}

} // namespace

ReleaseNotesSettingsView::ReleaseNotesSettingsView(
    AppStore &appState, std::shared_ptr<ReleaseNotesSettingsViewModel> model,
    UserDefaults &defaults, QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_model(std::move(model))
    , m_defaults(defaults)
    , m_layout(new QVBoxLayout(this))
{
    AppFont::apply(*this, TextStyle::body, std::nullopt, AppFont::Design::standard, defaults);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(m_model.get(), &ReleaseNotesSettingsViewModel::changed, this,
            &ReleaseNotesSettingsView::rebuild);
    connect(m_model.get(), &ReleaseNotesSettingsViewModel::expansionChanged, this,
            &ReleaseNotesSettingsView::expansionChanged);
    // The view just passes the current find id on. If the model opens a release for it, that comes
    // back through expansionChanged like a click does.
    connect(&m_appState, &AppStore::settingsFindCurrentIdChanged, this,
            [this] { m_model->findCurrentIdChanged(m_appState.settingsFindCurrentId()); });
    rebuild();
}

// Replaces the page with the view for the model's present state. Loading is tested before the
// error, so a reload that still carries an old error shows the busy view.
void ReleaseNotesSettingsView::rebuild()
{
    // The old content may be the sender of this change; it goes once its event is done.
    if (m_content) {
        // Deletion is deferred, so the old content is hidden and taken out of the layout first;
        // otherwise it would share the page with the new content until the event loop removes it.
        m_content->hide();
        m_layout->removeWidget(m_content);
        m_content->deleteLater();
    }
    // The rows hold plain pointers into the old content, so they are dropped before listView()
    // fills the vector again.
    m_rows.clear();
    if (m_model->isLoading())
        m_content = loadingView();
    else if (m_model->fetchError())
        m_content = failureView(*m_model->fetchError());
    else
        m_content = listView();
    m_layout->addWidget(m_content);
}

QWidget *ReleaseNotesSettingsView::loadingView()
{
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->addStretch();
    column->addWidget(new BusyIndicator, 0, Qt::AlignHCenter);
    column->addWidget(label(QStringLiteral("Loading release notes…"), TextStyle::body, m_defaults),
                      0, Qt::AlignHCenter);
    column->addStretch();
    return view;
}

// The error text comes from outside the view and can be long, so it wraps, while the fixed
// headline above it does not.
QWidget *ReleaseNotesSettingsView::failureView(const QString &error)
{
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setSpacing(8);
    column->addStretch();
    auto *icon = HelpPageParts::icon(QStringLiteral("exclamationmark.triangle"),
                                     palette().color(QPalette::PlaceholderText), 22);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(
        label(QStringLiteral("Could not load release notes."), TextStyle::headline, m_defaults), 0,
        Qt::AlignHCenter);
    auto *detail = label(error, TextStyle::caption, m_defaults);
    detail->setWordWrap(true);
    detail->setAlignment(Qt::AlignHCenter);
    HelpPageParts::makeSecondary(*detail);
    column->addWidget(detail);
    column->addStretch();
    return view;
}

QWidget *ReleaseNotesSettingsView::notesBox(const QStringList &notes)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("releaseNotes"));
    auto *lines = new QVBoxLayout(box);
    // There is no top margin because the header above already ends with 16 pixels of its own.
    lines->setContentsMargins(16, 0, 16, 16);
    lines->setSpacing(6);
    for (const QString &note : notes) {
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        auto *check = HelpPageParts::icon(QStringLiteral("checkmark.circle.fill"),
                                          HelpPageParts::tint(QStringLiteral("green")), 10);
        // The icon helper centres its pixmap. Here it goes to the top, so that the check mark
        // stays beside the first line of a note that wraps; the 2 pixel top margin lowers it
        // towards the text.
        check->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        check->setContentsMargins(0, 2, 0, 0);
        line->addWidget(check, 0, Qt::AlignTop);
        auto *text =
            label(ReleaseNotesSettingsViewModel::shownLine(note), TextStyle::callout, m_defaults);
        text->setObjectName(QStringLiteral("releaseNote"));
        text->setWordWrap(true);
        // The shared label helper turns interaction off, so selection has to be switched on again
        // after the label is made.
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(text, 1);
        lines->addLayout(line);
    }
    return box;
}

QWidget *ReleaseNotesSettingsView::betaHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 8, 16, 8);
    auto *icon = HelpPageParts::icon(QStringLiteral("testtube.2"),
                                     palette().color(QPalette::PlaceholderText), 12);
    row->addWidget(icon);
    auto *text = label(QStringLiteral("Beta updates are on"), TextStyle::caption, m_defaults);
    HelpPageParts::makeSecondary(*text);
    row->addWidget(text);
    row->addStretch();
    auto *toggle = new QCheckBox(QStringLiteral("Detailed notes"));
    // The box is set before the signal is connected, so building the header does not send the
    // model its own value back as a change.
    toggle->setChecked(m_model->detailedNotes());
    connect(toggle, &QCheckBox::toggled, m_model.get(),
            &ReleaseNotesSettingsViewModel::setDetailedNotes);
    row->addWidget(toggle);
    Findable::attach(*header, m_appState, QStringLiteral("ReleaseNotesSettingsView:detailedNotes"),
                     {QStringLiteral("Detailed notes"), QStringLiteral("Beta updates are on")});
    return header;
}

QWidget *ReleaseNotesSettingsView::listView()
{
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_model->betaUpdates()) {
        column->addWidget(betaHeader());
        column->addWidget(divider());
    }
    // A partial failure leaves the list in place and puts its message above the scroll area, where
    // it stays in sight while the releases scroll.
    if (const auto &partial = m_model->partialFailure()) {
        auto *note = label(*partial, TextStyle::caption, m_defaults);
        note->setContentsMargins(16, 8, 16, 8);
        HelpPageParts::makeSecondary(*note);
        column->addWidget(note);
    }
    // The list never scrolls sideways: a release's header needs its whole titles, and the window
    // widens for them.
    auto *scroll = new PageScrollArea;
    // Kept for expansionChanged() and keepInPlace(). As a QPointer it turns null when this list is
    // deleted, for instance when a rebuild shows the loading view.
    m_scroll = scroll;
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const auto entries = m_model->visibleEntries();
    for (qsizetype index = 0; index < entries.size(); ++index) {
        // The first visible entry gets the Latest tag, so the tag depends on the order and
        // filtering of visibleEntries().
        rows->addWidget(entryRow(entries.at(index), index == 0));
        auto *line = divider();
        line->setContentsMargins(16, 0, 16, 0);
        rows->addWidget(line);
    }
    rows->addStretch();
    scroll->setWidget(list);
    column->addWidget(scroll);
    return view;
}

// Builds the header button with its titles, summary and chevrons, then records the row for later
// opening and closing. The notes themselves are left to showExpansion(), so closed releases cost
// no note widgets.
QWidget *ReleaseNotesSettingsView::entryRow(const AppcastEntry &entry, bool isLatest)
{
    const bool expanded = m_model->expandedId() == entry.id;
    Row parts{entry.id, m_model->notes(entry)};
    auto *row = new QWidget;
    parts.column = new QVBoxLayout(row);
    parts.column->setContentsMargins(0, 0, 0, 0);
    parts.column->setSpacing(0);

    auto *header = new QPushButton;
    header->setFlat(true);
    header->setObjectName(QStringLiteral("releaseHeader"));
    header->setAccessibleName(QStringLiteral("v") + entry.version);
    parts.header = header;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 16, 16, 16);
    headerRow->setSpacing(8);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(
        label(QStringLiteral("v") + entry.version, TextStyle::headline, m_defaults));
    if (entry.isBeta()) {
        QColor capsule = HelpPageParts::tint(QStringLiteral("orange"));
        capsule.setAlphaF(0.2f);
        titleRow->addWidget(tag(QStringLiteral("Beta"),
                                HelpPageParts::tint(QStringLiteral("orange")), capsule,
                                m_defaults));
    }
    if (isLatest)
        titleRow->addWidget(tag(QStringLiteral("Latest"), Qt::white,
                                palette().color(QPalette::Highlight), m_defaults));
    titleRow->addStretch();
    titles->addLayout(titleRow);
    auto *date = label(entry.date, TextStyle::caption, m_defaults);
    HelpPageParts::makeSecondary(*date);
    titles->addWidget(date);
    headerRow->addLayout(titles);
    headerRow->addStretch();
    // A release without notes gets no summary and its preview pointer stays null, which
    // showExpansion() checks.
    if (!parts.notes.isEmpty()) {
        // The summary takes what the titles leave, and ends in "…" where it is cut.
        auto *preview = new ElidingLabel(ReleaseNotesSettingsViewModel::preview(parts.notes));
        AppFont::apply(*preview, TextStyle::caption, std::nullopt, AppFont::Design::standard,
                       m_defaults);
        preview->setObjectName(QStringLiteral("releasePreview"));
        // The Ignored policy keeps the summary's text width out of the row's minimum, which is
        // used below as the button's minimum width. A long summary therefore cannot widen the
        // window.
        preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        preview->setMaximumWidth(previewWidth);
        HelpPageParts::makeSecondary(*preview);
        headerRow->addWidget(preview, 1);
        parts.preview = preview;
    }
    const QColor chevronColor = palette().color(QPalette::PlaceholderText);
    // Both chevrons are made once and showExpansion() shows one of them, so opening a row does not
    // need a new pixmap.
    parts.chevronDown = HelpPageParts::icon(QStringLiteral("chevron.down"), chevronColor, 10);
    parts.chevronUp = HelpPageParts::icon(QStringLiteral("chevron.up"), chevronColor, 10);
    headerRow->addWidget(parts.chevronDown);
    headerRow->addWidget(parts.chevronUp);
    // A button's own size hint knows nothing of the row laid out inside it.
    header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    header->setMinimumHeight(headerRow->sizeHint().height());
    header->setMinimumWidth(headerRow->minimumSize().width());
    // The id is copied because the handlers outlive this call, and the entry is only a reference
    // to an item in listView()'s local list.
    const QUuid id = entry.id;
    const auto toggle = [model = m_model.get(), id] { model->toggle(id); };
    connect(header, &QPushButton::clicked, m_model.get(), toggle);
    TabAccessible::install(*header, toggle);
    Findable::attach(*header, m_appState, entry.findId(), m_model->findTexts(entry));
    parts.column->addWidget(header);
    // The row is copied into the vector before it is expanded. showExpansion() must work on the
    // stored copy, since it writes the box pointer there; on the local copy, the pointer would be
    // lost and a second box made later.
    m_rows.push_back(parts);
    showExpansion(m_rows.back(), expanded, false);
    return row;
}

// Closes the previous release and opens the present one. Either may be absent: an empty id matches
// no row, so closing the open release without opening another leaves `opened` null and the scroll
// position is not steered.
void ReleaseNotesSettingsView::expansionChanged(const std::optional<QUuid> &previous)
{
    const std::optional<QUuid> &now = m_model->expandedId();
    const QWidget *opened = nullptr;
    for (Row &row : m_rows) {
        if (row.id == now)
            opened = row.header;
    }
    // The release the member opens stays where it was on screen while the one above it closes.
    const int offset = opened && m_scroll ? opened->mapTo(m_scroll->viewport(), QPoint()).y() : 0;
    // Keepers from an earlier change hold the place of another header. Left connected, they would
    // pull the scroll position against the new ones while their springs still run.
    for (const QMetaObject::Connection &keeper : m_placeKeepers)
        disconnect(keeper);
    m_placeKeepers.clear();
    for (Row &row : m_rows) {
        if (row.id != previous && row.id != now)
            continue;
        QPropertyAnimation *spring = showExpansion(row, row.id == now, true);
        // A row that closes without ever having made its notes returns no animation. Otherwise
        // both springs get a keeper, because either one can move the opened header. The QPointer
        // covers a rebuild that deletes the header midway.
        if (spring && opened)
            m_placeKeepers.push_back(connect(spring, &QVariantAnimation::valueChanged, this,
                                             [this, header = QPointer<const QWidget>(opened),
                                              offset] { keepInPlace(header, offset); }));
    }
}

// Sets a row's summary, chevrons and notes for the open or closed state, and returns the running
// animation, or null when the change is immediate. Building the list uses the immediate form; a
// change of the open release uses the spring.
QPropertyAnimation *ReleaseNotesSettingsView::showExpansion(Row &row, bool expanded, bool spring)
{
    if (row.preview)
        row.preview->setVisible(!expanded);
    row.chevronDown->setVisible(!expanded);
    row.chevronUp->setVisible(expanded);
    if (!row.box && !expanded)
        return nullptr;
    if (!row.box) {
        row.box = notesBox(row.notes);
        row.column->addWidget(row.box);
    }
    QWidget *box = row.box;
    if (!spring) {
        // An earlier spring may have left a height limit on the box, so the immediate form lifts
        // it.
        box->setMaximumHeight(QWIDGETSIZE_MAX);
        box->setVisible(expanded);
        return nullptr;
    }
    // The notes spring open on a release that opens, and closed on the one that closes.
    const int height = box->sizeHint().height();
    // An opening box that is hidden starts from zero, while one still visible from an unfinished
    // close keeps its present limit. A closing box starts from its real height, because an open
    // one has the huge QWIDGETSIZE_MAX as its limit and would seem to stand still for most of the
    // animation.
    if (expanded && !box->isVisible())
        box->setMaximumHeight(0);
    else if (!expanded)
        box->setMaximumHeight(box->height());
    // A closing box also stays visible while it shrinks; it is hidden when the animation finishes.
    box->setVisible(true);
    QPropertyAnimation *animation = Motion::animate(*box, "maximumHeight", expanded ? height : 0,
                                                    Motion::springMs, Motion::spring());
    // The end state is read from the model rather than from `expanded`, as the release may have
    // been toggled again meanwhile. Lifting the limit lets wrapped notes take the height their
    // actual width needs, which the size hint may not match.
    connect(animation, &QAbstractAnimation::finished, box,
            [box, model = m_model.get(), id = row.id] {
                box->setMaximumHeight(QWIDGETSIZE_MAX);
                box->setVisible(model->expandedId() == id);
            });
    return animation;
}

// Scrolls so that the header sits `offset` pixels below the top of the viewport. With the header
// 340 pixels down the list and an offset of 120, the bar goes to 220. The scroll bar bounds the
// value to its range, so near either end the header can still move.
void ReleaseNotesSettingsView::keepInPlace(const QPointer<const QWidget> &header, int offset)
{
    if (!header || !m_scroll || !m_scroll->widget())
        return;
    // The animation has just changed a height limit. Laying out now makes the header's position
    // current; without this, the scroll position would be worked out from the previous step.
    m_scroll->widget()->layout()->activate();
    const int top = header->mapTo(m_scroll->widget(), QPoint()).y();
    m_scroll->verticalScrollBar()->setValue(top - offset);
}
