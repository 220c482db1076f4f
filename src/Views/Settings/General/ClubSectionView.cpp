/*
 * Connects the club controls to the settings in a loop. A member's change goes to the page model
 * through setValue under a string key, and the store's change signals then bring refresh, which
 * reads the values again and updates the controls, the caption and the find texts. The controls
 * thus follow changes from elsewhere as well. The banner runs separately: it asks the page model,
 * not the store, and is updated by highlightChanged.
 */
#include "Views/Settings/General/ClubSectionView.h"

#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "ViewModels/General/ClubChoices.h"
#include "ViewModels/General/GeneralSettingsPageModel.h"
#include "Views/AppFont.h"
#include "Views/Palette.h"
#include "Views/Settings/Components/InfoTip.h"
#include "Views/Settings/Components/RowActivatingLabeledContent.h"
#include "Views/Settings/Components/TabAccessible.h"
#include "Views/Settings/Components/WarningBannerView.h"
#include "Views/Settings/Components/WholeRowToggleStyle.h"
#include "Views/Settings/Findable.h"
#include "Views/Settings/General/MultiClubPickerView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QString ClubSectionView::folderInfo()
{
    return QStringLiteral("When on (default), each club gets its own Calendar/Reminders folder, "
                          "e.g. \"Pickleball @ Elmstead 1\" or \"Pickleball @ Brackwater\" — "
                          "matching the location your sessions are actually at. When off, "
                          "everything goes into one generic \"Pickleball\" folder regardless of "
                          "location. Changing this moves your existing events and reminders into "
                          "the correct folder the next time you run Sync Now.");
}

ClubSectionView::ClubSectionView(AppStore &appState, BotConfigStore &config,
                                 GeneralSettingsPageModel &page, UserDefaults &defaults,
                                 QWidget *parent)
    : FormSection(QStringLiteral("Club"), defaults, parent)
    , m_config(config)
    , m_page(page)
    , m_banner(new WarningBannerView(QStringLiteral("Home Club couldn't be auto-detected from "
                                                    "Velocour — pick one to continue."),
                                     defaults, this))
{
    // FormSection's constructor has already run, so body() is ready. The order of these calls is
    // the order of the rows on the page.
    body()->addWidget(m_banner);
    buildHomeClub(appState, defaults);
    buildOtherClubs(appState, defaults);
    buildFolder(appState, defaults);

    // One loop can connect these because the signals share one pointer type, so a signal added
    // here needs the same signature. Each of them refreshes the whole section, since the caption
    // and find texts draw on several values.
    for (auto changed : {&BotConfigStore::homeClubIdChanged, &BotConfigStore::otherClubIdsChanged,
                         &BotConfigStore::availableClubIdsChanged,
                         &BotConfigStore::groupCalendarsByLocationChanged})
        connect(&config, changed, this, &ClubSectionView::refresh);
    connect(&page, &GeneralSettingsPageModel::highlightChanged, this,
            &ClubSectionView::refreshBanner);
    // The signals report later changes only, so the first state is filled in by hand. Both calls
    // use pointers that the build methods set and must stay after them.
    refresh();
    refreshBanner();
}

void ClubSectionView::buildHomeClub(AppStore &appState, UserDefaults &defaults)
{
    m_homeClub = new QComboBox;
    // This entry has no item data, which is how the handler below recognises it. It must stay at
    // index 0, the index refresh selects when no home club is set.
    m_homeClub->addItem(QStringLiteral("Not set"));
    for (const Club &club : ClubChoices::homeClubChoices())
        m_homeClub->addItem(club.shortLabel(), club.id);
    m_homeClub->setAccessibleName(QStringLiteral("Home Club"));
    TabAccessible::installNoReturn(*m_homeClub);
    // Qt does not send activated for setCurrentIndex, so refresh can move the menu without writing
    // the value back.
    connect(m_homeClub, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_homeClub->itemData(index);
        // The value is wrapped as an optional in both cases: a club gives its id and "Not set" an
        // empty optional, so the type under this key is the same either way.
        m_page.setValue(
            QStringLiteral("homeClubId"),
            QVariant::fromValue(id.isValid() ? std::optional<int>(id.toInt()) : std::nullopt));
    });
    auto *row = new RowActivatingLabeledContent(QStringLiteral("Home Club"), m_homeClub, defaults,
                                                homeClubInfo, this);
    body()->addWidget(row);
    // The target starts without texts because they include the current club's label; refresh
    // supplies them.
    m_homeClubFind = Findable::attach(*row, appState, QStringLiteral("general:homeClub"), {});
}

void ClubSectionView::buildOtherClubs(AppStore &appState, UserDefaults &defaults)
{
    // Heading, picker and caption share one block, so that the find highlight covers them
    // together.
    auto *block = new QWidget(this);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 2, 0, 0);
    column->setSpacing(4);
    auto *heading = new QWidget(block);
    auto *headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(4);
    auto *title = new QLabel(QStringLiteral("Other Clubs"), heading);
    title->setTextFormat(Qt::PlainText);
    AppFont::apply(*title, TextStyle::body, std::nullopt, AppFont::Design::standard, defaults);
    headingRow->addWidget(title, 0, Qt::AlignVCenter);
    headingRow->addWidget(new InfoTip(title->text(), otherClubsInfo, defaults, heading), 0,
                          Qt::AlignVCenter);
    // The stretch takes up the spare width and keeps the info tip next to the title.
    headingRow->addStretch(1);
    column->addWidget(heading);

    m_picker = new MultiClubPickerView(ClubChoices::otherClubsLimit, defaults, block);
    connect(m_picker, &MultiClubPickerView::selectionChanged, this,
            [this](const QSet<int> &selection) {
                // The picker sends the whole new set, not the single club that changed, and it
                // replaces the stored one.
                m_page.setValue(QStringLiteral("otherClubIds"), QVariant::fromValue(selection));
            });
    column->addWidget(m_picker);

    m_caption = new QLabel(block);
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setWordWrap(true);
    AppFont::apply(*m_caption, TextStyle::caption, std::nullopt, AppFont::Design::standard,
                   defaults);
    column->addWidget(m_caption);
    body()->addWidget(block);
    m_otherClubsFind = Findable::attach(*block, appState, QStringLiteral("general:otherClubs"), {});
}

void ClubSectionView::buildFolder(AppStore &appState, UserDefaults &defaults)
{
    m_folder = new WholeRowToggleStyle(QStringLiteral("Create folder based on location"), defaults,
                                       folderInfo(), this);
    m_folder->setContentsMargins(0, 2, 0, 0);
    connect(m_folder, &WholeRowToggleStyle::toggled, this,
            [this](bool on) { m_page.setValue(QStringLiteral("groupCalendarsByLocation"), on); });
    body()->addWidget(m_folder);
    // The returned target is not kept, since these texts stay the same, unlike those of the two
    // clubs rows.
    Findable::attach(*m_folder, appState, QStringLiteral("general:folderByLocation"),
                     {QStringLiteral("Create folder based on location"),
                      QStringLiteral("each club gets its own Calendar/Reminders folder")});
}

// Pulls the whole state from the store and can run any number of times. It must not write to the
// page model, as it runs in answer to the changes that such writes cause.
void ClubSectionView::refresh()
{
    const std::optional<int> homeClubId = m_config.homeClubId();
    // A home club the table lacks matches no choice, so the menu shows none.
    m_homeClub->setCurrentIndex(homeClubId ? m_homeClub->findData(*homeClubId) : 0);
    m_homeClubFind->setTexts({QStringLiteral("Club"), QStringLiteral("Home Club"), homeClubInfo,
                              ClubChoices::homeClubLabel(homeClubId)});

    const QSet<int> others = m_config.otherClubIds();
    // The picker gets all three inputs on every refresh, whichever of them changed.
    m_picker->setSelection(others);
    m_picker->setHomeClubId(homeClubId);
    m_picker->setAvailableClubIds(m_config.availableClubIds());
    const ClubChoices::Caption caption = ClubChoices::otherClubsCaption(m_config);
    m_caption->setText(caption.text);
    // Starting from the label's own palette keeps its other colours. The text colour is set in
    // both cases, so the orange goes away when the warning ends.
    QPalette captionPalette = m_caption->palette();
    captionPalette.setColor(QPalette::WindowText, caption.isWarning
                                                      ? Palette::color(Palette::NamedColor::orange)
                                                      : palette().color(QPalette::PlaceholderText));
    m_caption->setPalette(captionPalette);
    // The caption and the selected clubs' labels are part of the find texts, so a search matches
    // what the block shows now. They have to be replaced whenever either changes.
    m_otherClubsFind->setTexts(
        QStringList{QStringLiteral("Other Clubs"), otherClubsInfo, caption.text} +
        ClubChoices::selectedLabels(others));

    m_folder->setOn(m_config.groupCalendarsByLocation());
}

void ClubSectionView::refreshBanner()
{
    m_banner->setVisible(m_page.showsHomeClubBanner());
}
