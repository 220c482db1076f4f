/*
 * Edits the title format and shows what it produces. The constructor builds the rows from top to
 * bottom, then connects the store's change signals to refresh. A user's edit goes through
 * editFormat to the page model and never touches the other widgets directly; the store's signal
 * brings the new state back through refresh, which updates previews, toggle, lists and menus
 * together. Since refresh dereferences widgets made by the build methods, it can run only after
 * all of them.
 */
#include "Views/Settings/General/TitleFormatSectionView.h"

#include "SessionClassifier/TitleFormatConfig.h"
#include "Stores/BotConfigStore.h"
#include "ViewModels/General/GeneralSettingsPageModel.h"
#include "ViewModels/General/TitleFormatPreview.h"
#include "Views/AppFont.h"
#include "Views/Settings/Components/InfoTip.h"
#include "Views/Settings/Components/RowActivatingLabeledContent.h"
#include "Views/Settings/Components/TabAccessible.h"
#include "Views/Settings/Components/TitleSectionsOrderView.h"
#include "Views/Settings/Components/WholeRowToggleStyle.h"
#include "Views/Settings/Findable.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Installs the layout on the owner, so widgets added to it later become the owner's children. The
// style's default margins are cleared because nested blocks would otherwise be indented a little
// more at each level.
QVBoxLayout *column(QWidget *owner, int spacing)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Writes one field of the title format through the page, so the change is published at once.
template<typename Edit>
void editFormat(const BotConfigStore &config, GeneralSettingsPageModel &page, Edit edit)
{
    // Works on a fresh copy of the whole format, because the page takes the format as one value
    // under one key. Reading it at the moment of the edit keeps the other fields as they currently
    // stand; a copy cached earlier would overwrite changes made since.
    TitleFormatConfig format = config.titleFormat();
    edit(format);
    page.setValue(QStringLiteral("titleFormat"), QVariant::fromValue(format));
}

} // namespace

QString TitleFormatSectionView::legendText()
{
    // The samples follow one scheme: a plus sign counts people waiting, so +3 puts the next person
    // to join at 3 + 1 = 4th, while a minus sign counts open spots when the total is unknown. The
    // empty entry becomes a blank line once joined, setting the last sentence apart.
    return QStringList{QStringLiteral("(👥 2/6) — 2 players in a session of 6"),
                       QStringLiteral("(👥 6/6 +3) — full, 3 waitlisted (join now and you'd be "
                                      "4th)"),
                       QStringLiteral("(⏳ 2/5) — you're #2 on the waitlist (5 total)"),
                       QStringLiteral("(👥 -3) — 3 open spots (session size not known yet)"),
                       QString(),
                       QStringLiteral("Waitlist info in Reminders is shown when your booking "
                                      "window opens.")}
        .join(QLatin1Char('\n'));
}

TitleFormatSectionView::TitleFormatSectionView(AppStore &appState, BotConfigStore &config,
                                               GeneralSettingsPageModel &page,
                                               UserDefaults &defaults, QWidget *parent)
    : FormSection(QStringLiteral("Title Format"), defaults, parent)
    , m_config(config)
    , m_page(page)
    , m_defaults(defaults)
{
    // The build calls append to the form body, so their order is the order of the rows on the
    // page.
    buildPreviews(appState);
    buildLegend(appState);
    buildSectionOrders(appState);
    m_separator =
        buildMenu<TitleSeparator>(appState, QStringLiteral("Section separator:"),
                                  QStringLiteral("Separator"), QStringLiteral("Section separator"));
    // The signal activated fires only when the user picks an entry, not when refresh calls
    // setCurrentIndex, so showing a stored value does not write it back. With currentIndexChanged
    // each refresh that moved the selection would cause another edit.
    connect(m_separator, &QComboBox::activated, this, [this](int index) {
        editFormat(m_config, m_page, [index](TitleFormatConfig &format) {
            // The index maps straight onto allCases because buildMenu adds one item per case in
            // that same order: the third entry arrives as index 2 and picks at(2). Sorting or
            // filtering the menu would break this.
            format.separator = allCases<TitleSeparator>().at(index);
        });
    });
    m_dateFormat =
        buildMenu<TitleDateFormat>(appState, QStringLiteral("Date format:"),
                                   QStringLiteral("Date format"), QStringLiteral("Date format"));
    connect(m_dateFormat, &QComboBox::activated, this, [this](int index) {
        editFormat(m_config, m_page, [index](TitleFormatConfig &format) {
            format.dateFormat = allCases<TitleDateFormat>().at(index);
        });
    });
    m_timeFormat =
        buildMenu<TitleTimeFormat>(appState, QStringLiteral("Time format:"),
                                   QStringLiteral("Time format"), QStringLiteral("Time format"));
    connect(m_timeFormat, &QComboBox::activated, this, [this](int index) {
        editFormat(m_config, m_page, [index](TitleFormatConfig &format) {
            format.timeFormat = allCases<TitleTimeFormat>().at(index);
        });
    });

    // The previews follow the home club and its time zone as well as the format.
    for (auto changed : {&BotConfigStore::titleFormatChanged, &BotConfigStore::homeClubIdChanged,
                         &BotConfigStore::homeTimezoneChanged})
        connect(&config, changed, this, &TitleFormatSectionView::refresh);
    // Runs last, since it fills every preview and menu created above and gives the toggle its
    // first state.
    refresh();
}

// Plain text keeps Qt from guessing that a string is rich text, and the placeholder colour role
// lets the dimmed look follow the palette.
QLabel *TitleFormatSectionView::caption(const QString &text, QWidget *parent) const
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setForegroundRole(QPalette::PlaceholderText);
    AppFont::apply(*label, TextStyle::caption, std::nullopt, AppFont::Design::standard, m_defaults);
    return label;
}

// Leaves the label empty, since refresh supplies the text. The label must be one of the two that
// eventFilter compares against, or it will never become selectable.
QLabel *TitleFormatSectionView::previewLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // A selectable label lays its text out as a document, several times over while the page
    // finds its height, which costs a third of the page's build; it turns selectable when the
    // pointer first comes near it.
    label->installEventFilter(this);
    AppFont::apply(*label, TextStyle::footnote, std::nullopt, AppFont::Design::monospaced,
                   m_defaults);
    return label;
}

// Puts the info icon right beside the caption; the trailing stretch takes up the remaining width,
// which would otherwise be shared out between them. The caption text also serves as the tip's
// title.
QWidget *TitleFormatSectionView::captionWithInfo(const QString &text, const QString &info,
                                                 QWidget *parent) const
{
    auto *line = new QWidget(parent);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(caption(text, line), 0, Qt::AlignVCenter);
    row->addWidget(new InfoTip(text, info, m_defaults, line), 0, Qt::AlignVCenter);
    row->addStretch(1);
    return line;
}

void TitleFormatSectionView::buildPreviews(AppStore &appState)
{
    auto *block = new QWidget(this);
    QVBoxLayout *layout = column(block, 4);
    // Replaces the zero margins that column has just set, so it has to come after that call.
    layout->setContentsMargins(0, 2, 0, 2);
    layout->addWidget(caption(QStringLiteral("Calendar preview:"), block));
    m_calendarPreview = previewLabel(block);
    layout->addWidget(m_calendarPreview);
    // The reminder caption and preview share a block of their own, so refresh can hide both with
    // one call.
    m_reminderPreviewBlock = new QWidget(block);
    QVBoxLayout *reminder = column(m_reminderPreviewBlock, 4);
    reminder->setContentsMargins(0, 2, 0, 0);
    reminder->addWidget(
        caption(QStringLiteral("Reminder preview (booking open):"), m_reminderPreviewBlock));
    m_reminderPreview = previewLabel(m_reminderPreviewBlock);
    reminder->addWidget(m_reminderPreview);
    layout->addWidget(m_reminderPreviewBlock);
    body()->addWidget(block);
    // Attached without search texts because the preview is not known yet. The handle is kept so
    // refresh can supply them whenever the title changes.
    m_previewFind = Findable::attach(*block, appState, QStringLiteral("general:titlePreview"), {});
}

void TitleFormatSectionView::buildLegend(AppStore &appState)
{
    QWidget *legend = captionWithInfo(QStringLiteral("👥 legend"), legendText(), this);
    body()->addWidget(legend);
    Findable::attach(*legend, appState, QStringLiteral("general:titleLegend"),
                     {QStringLiteral("👥 legend"), QStringLiteral("waitlist"),
                      QStringLiteral("players"), QStringLiteral("open spots")});
}

void TitleFormatSectionView::buildSectionOrders(AppStore &appState)
{
    const QString dragInfo = QStringLiteral("Drag to reorder, toggle to show/hide.");
    auto *calendarBlock = new QWidget(this);
    QVBoxLayout *calendar = column(calendarBlock, 4);
    calendar->addWidget(
        captionWithInfo(QStringLiteral("Calendar section order"), dragInfo, calendarBlock));
    // Starts with the stored sections, so the first refresh finds equal lists and has nothing to
    // push.
    m_calendarSections = new TitleSectionsOrderView(m_config.titleFormat().calendarSections,
                                                    m_defaults, calendarBlock);
    calendar->addWidget(m_calendarSections);
    connect(m_calendarSections, &TitleSectionsOrderView::sectionsChanged, this,
            [this](const QList<TitleSectionConfig> &sections) {
                // Capturing the list by reference is enough because editFormat calls the edit
                // before it returns. A deferred edit would need a copy.
                editFormat(m_config, m_page, [&sections](TitleFormatConfig &format) {
                    format.calendarSections = sections;
                });
            });
    body()->addWidget(calendarBlock);
    Findable::attach(*calendarBlock, appState, QStringLiteral("general:calendarSectionOrder"),
                     {QStringLiteral("Calendar section order"), dragInfo});

    m_matches = new WholeRowToggleStyle(QStringLiteral("Reminders use same format as Calendar"),
                                        m_defaults, std::nullopt, this);
    // Writes only the flag. The reminder sections stay in the format while their block is hidden,
    // so switching the toggle off again shows the earlier order.
    connect(m_matches, &WholeRowToggleStyle::toggled, this, [this](bool on) {
        editFormat(m_config, m_page,
                   [on](TitleFormatConfig &format) { format.reminderMatchesCalendar = on; });
    });
    body()->addWidget(m_matches);
    Findable::attach(*m_matches, appState, QStringLiteral("general:reminderMatchesCalendar"),
                     {QStringLiteral("Reminders use same format as Calendar")});

    // Hidden as a whole by refresh while reminders follow the calendar format.
    m_reminderBlock = new QWidget(this);
    QVBoxLayout *reminder = column(m_reminderBlock, 4);
    reminder->addWidget(caption(QStringLiteral("Reminder section order"), m_reminderBlock));
    m_reminderSections = new TitleSectionsOrderView(m_config.titleFormat().reminderSections,
                                                    m_defaults, m_reminderBlock);
    reminder->addWidget(m_reminderSections);
    connect(m_reminderSections, &TitleSectionsOrderView::sectionsChanged, this,
            [this](const QList<TitleSectionConfig> &sections) {
                editFormat(m_config, m_page, [&sections](TitleFormatConfig &format) {
                    format.reminderSections = sections;
                });
            });
    body()->addWidget(m_reminderBlock);
    Findable::attach(*m_reminderBlock, appState, QStringLiteral("general:reminderSectionOrder"),
                     {QStringLiteral("Reminder section order")});
}

// Fills a menu with the display names of an enum's cases and adds it as a labelled row. The caller
// connects the returned menu, because only it knows which field to write. The find text doubles as
// the row's id: "Section separator" gives "general:Section separator", so two menus must not share
// one.
template<typename Enum>
QComboBox *TitleFormatSectionView::buildMenu(AppStore &appState, const QString &label,
                                             const QString &title, const QString &findText)
{
    // Created without a parent; adding it to the row's layout makes it a child of the content
    // widget.
    auto *menu = new QComboBox;
    menu->setAccessibleName(title);
    for (const Enum value : allCases<Enum>())
        menu->addItem(displayName(value));
    TabAccessible::installNoReturn(*menu);
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    // The stretch comes before the menu and so pushes it to the right edge.
    row->addStretch(1);
    row->addWidget(menu);
    auto *labeled = new RowActivatingLabeledContent(label, content, m_defaults, {}, this);
    body()->addWidget(labeled);
    Findable::attach(*labeled, appState, QStringLiteral("general:") + findText, {findText});
    return menu;
}

// Makes a preview selectable the first time the pointer enters it. The event is then passed on to
// the base class rather than consumed, so normal hover handling still takes place.
bool TitleFormatSectionView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter &&
        (watched == m_calendarPreview || watched == m_reminderPreview)) {
        // The cast is sound because watched has just been compared with the two label members.
        auto *label = static_cast<QLabel *>(watched);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // One entry is enough, as the flags stay set. Each label drops only its own filter, so the
        // other preview still waits for its first entry.
        label->removeEventFilter(this);
    }
    return FormSection::eventFilter(watched, event);
}

// Brings the widgets in line with the stored format. It takes no arguments and reads everything
// afresh, which is why one slot can serve the format, home club and time zone signals alike.
void TitleFormatSectionView::refresh()
{
    const TitleFormatConfig format = m_config.titleFormat();
    const QString calendarTitle = TitleFormatPreview::previewCalTitle(m_config);
    m_calendarPreview->setText(calendarTitle);
    // The generated title is part of the searchable texts, so they are replaced together with the
    // label; otherwise a search would still match the old title.
    m_previewFind->setTexts({QStringLiteral("Title Format"), QStringLiteral("Calendar preview:"),
                             QStringLiteral("Reminder preview (booking open):"), calendarTitle});
    // The flag is stored as "matches", while the blocks show for the opposite case, hence the
    // negation.
    const bool ownReminderFormat = !format.reminderMatchesCalendar;
    m_reminderPreviewBlock->setVisible(ownReminderFormat);
    m_reminderBlock->setVisible(ownReminderFormat);
    if (ownReminderFormat)
        m_reminderPreview->setText(TitleFormatPreview::previewRemTitle(m_config));

    // Equal lists are left alone, so a reorder made in the view itself is not needlessly set on it
    // again once the store reports it.
    if (m_calendarSections->sections() != format.calendarSections)
        m_calendarSections->setSections(format.calendarSections);
    if (m_reminderSections->sections() != format.reminderSections)
        m_reminderSections->setSections(format.reminderSections);
    m_matches->setOn(format.reminderMatchesCalendar);
    // The reverse of the menu handlers: the value's position in allCases is its row. A value not
    // found there gives -1, which leaves the menu with nothing selected.
    m_separator->setCurrentIndex(int(allCases<TitleSeparator>().indexOf(format.separator)));
    m_dateFormat->setCurrentIndex(int(allCases<TitleDateFormat>().indexOf(format.dateFormat)));
    m_timeFormat->setCurrentIndex(int(allCases<TitleTimeFormat>().indexOf(format.timeFormat)));
}
