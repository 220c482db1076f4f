/*
 * Binds the DUPR settings to two groups of rows, one for looking up ratings by ID and one for
 * typing them in. Edits go to the page model through setValue; the store's change signals then run
 * the refresh methods, which copy the stored values back into the widgets. Look-ups go to the view
 * model, whose status signal updates the button and the result block. Both groups exist from the
 * start, and the stored source decides which one is visible. The constructor therefore builds
 * everything, connects it and then refreshes once.
 */
#include "Views/Settings/General/DUPRSettingsSectionView.h"

#include "Services/Network/Endpoints.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "ViewModels/General/DUPRSettingsViewModel.h"
#include "ViewModels/General/GeneralSettingsPageModel.h"
#include "Views/AppFont.h"
#include "Views/Palette.h"
#include "Views/Settings/Components/BusyIndicator.h"
#include "Views/Settings/Components/InfoTip.h"
#include "Views/Settings/Components/RowActivatingLabeledContent.h"
#include "Views/Settings/Components/TabAccessible.h"
#include "Views/Settings/Components/WholeRowToggleStyle.h"
#include "Views/Settings/Findable.h"
#include "Views/Settings/General/DUPRIdHelpView.h"
#include "Views/SymbolIconEngine.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Kind = DUPRSettingsViewModel::Status::Kind;
using Palette::NamedColor;

const QString headerInfo = QStringLiteral(
    "Your DUPR ratings decide which sessions you're eligible for. NR (Not Rated) is treated as "
    "2.0 — the minimum eligible rating.");
// Used both as the toggle's info text and as a find text, so the two cannot drift apart.
const QString rememberInfo = QStringLiteral(
    "Keeps your DUPR ID and refreshes your ratings from it on every sync. Off, the ID isn't "
    "saved and syncs use your last ratings.");
// Shown under the rating fields and registered as a find text as well.
const QString manualCaption = QStringLiteral(
    "Update these whenever your DUPR rating changes. A DUPR ID lookup types its result in here "
    "too.");

// The text colours a label can take here. They are turned into real colours in paint, at the
// moment of the call.
enum class Tone
{
    primary,
    secondary,
    green,
    orange
};

// Changes the text colour alone, on a copy of the label's palette, so its other colours stay.
void paint(QLabel &label, Tone tone)
{
    QColor color;
    switch (tone) {
    case Tone::primary:
        // The normal colour comes from the application, not from the label, whose own palette may
        // still hold the colour of an earlier call. The result line, green after a success, could
        // not get back to normal otherwise.
        color = QApplication::palette(&label).color(QPalette::WindowText);
        break;
    case Tone::secondary:
        color = Palette::secondaryText(label);
        break;
    case Tone::green:
        color = Palette::color(NamedColor::green);
        break;
    case Tone::orange:
        color = Palette::color(NamedColor::orange);
        break;
    }
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, color);
    label.setPalette(palette);
}

// Plain text matters for labels filled at run time: a status or name containing "<" is shown as
// written and not read as markup.
QLabel *plainLabel(QWidget *parent, UserDefaults &defaults, TextStyle style = TextStyle::body)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    AppFont::apply(*label, style, std::nullopt, AppFont::Design::standard, defaults);
    return label;
}

// Giving the layout its owner installs it on that widget at once, so the owner must not have a
// layout yet.
QHBoxLayout *bareRow(QWidget *owner, int spacing)
{
    auto *layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Puts the section's name in front, so blockId("source") gives "DUPRSettingsSectionView.source".
// The names within this section have to differ from each other.
QString blockId(const char *name)
{
    return QStringLiteral("DUPRSettingsSectionView.") + QLatin1String(name);
}

// Keeps a field and a text setting equal without moving the cursor on the member's own typing.
void showText(QLineEdit &field, const QString &text)
{
    // Typing "K3R" stores "K3R", the store's signal runs refreshFields, and the equal text is left
    // alone. A plain setText would send the cursor to the end after each key. When it does run,
    // setText sends no textEdited, so nothing is written back.
    if (field.text() != text)
        field.setText(text);
}

} // namespace

DUPRSettingsSectionView::DUPRSettingsSectionView(AppStore &appState, BotConfigStore &config,
                                                 GeneralSettingsPageModel &page,
                                                 std::shared_ptr<DUPRSettingsViewModel> viewModel,
                                                 UserDefaults &defaults, QWidget *parent)
    : FormSection(QStringLiteral("DUPR"), defaults, parent)
    , m_config(config)
    , m_page(page)
    , m_viewModel(std::move(viewModel))
    , m_defaults(defaults)
{
    // The order matters: connections and refreshes use the widgets that the build methods create,
    // and the refreshes fill in the first state, for which no signal comes.
    buildHeader(defaults);
    buildSourcePicker(appState);
    buildDuprIdRows(appState, defaults);
    buildManualRows(appState, defaults);
    connectConfig();
    refreshSource();
    refreshFields();
    refreshLookUp();
    refreshResult();
}

DUPRSettingsSectionView::~DUPRSettingsSectionView() = default;

void DUPRSettingsSectionView::buildHeader(UserDefaults &defaults)
{
    // Relies on FormSection using a vertical box as its outer layout; the static cast does not
    // check it.
    auto *outer = static_cast<QVBoxLayout *>(layout());
    // The title leaves the outer column before it joins the header row, so that it has one place
    // only. It remains a child of the section throughout, and index 0 puts the new row back above
    // the frame.
    outer->removeWidget(title());
    auto *header = new QHBoxLayout;
    header->setSpacing(4);
    header->addWidget(title());
    header->addWidget(new InfoTip(QStringLiteral("DUPR"), headerInfo, defaults, this));
    header->addStretch(1);
    outer->insertLayout(0, header);
}

void DUPRSettingsSectionView::buildSourcePicker(AppStore &appState)
{
    auto *picker = new QWidget(this);
    QHBoxLayout *segments = bareRow(picker, 0);
    auto *group = new QButtonGroup(picker);
    // The group lets one segment be checked at a time, and a click on the checked one cannot clear
    // it.
    group->setExclusive(true);
    // Capturing by reference is fine for this helper, which is used only while the method runs.
    // The clicked handler inside it lives on with the button, so it takes the source by value.
    const auto segment = [&](const QString &text, DUPRSource source) {
        auto *button = new QToolButton(picker);
        button->setText(text);
        button->setCheckable(true);
        TabAccessible::installNoReturn(*button);
        group->addButton(button);
        segments->addWidget(button);
        // Qt sends clicked for a real click but not for setChecked, so refreshSource can move the
        // selection without writing to the page model.
        connect(button, &QToolButton::clicked, this, [this, source] {
            m_page.setValue(QStringLiteral("duprSource"), QVariant::fromValue(source));
        });
        return button;
    };
    m_duprIdTab = segment(QStringLiteral("DUPR ID"), DUPRSource::duprId);
    m_manualTab = segment(QStringLiteral("Manual"), DUPRSource::manual);
    segments->addStretch(1);
    body()->addWidget(picker);
    Findable::attach(*picker, appState, blockId("source"),
                     {QStringLiteral("DUPR"), QStringLiteral("DUPR ID"), QStringLiteral("Manual"),
                      QStringLiteral("Rating source")});
}

void DUPRSettingsSectionView::buildDuprIdRows(AppStore &appState, UserDefaults &defaults)
{
    // Everything for the ID source sits in this one widget, which lets refreshSource show or hide
    // it in a single step.
    m_duprIdRows = new QWidget(this);
    auto *rows = new QVBoxLayout(m_duprIdRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);

    auto *controls = new QWidget(m_duprIdRows);
    QHBoxLayout *controlRow = bareRow(controls, 6);
    m_idField = new QLineEdit(controls);
    m_idField->setFixedWidth(140);
    m_idField->setPlaceholderText(QStringLiteral("e.g. K3RW9P"));
    m_idField->setAccessibleName(QStringLiteral("DUPR ID"));
    m_helpButton = new QToolButton(controls);
    m_helpButton->setAutoRaise(true);
    m_helpButton->setIcon(SymbolIconEngine::icon(QStringLiteral("questionmark.circle")));
    m_helpButton->setToolTip(QStringLiteral("Where do I find my DUPR ID?"));
    // The button has an icon and no text, so a screen reader needs this name. It is copied from
    // the tooltip, which must be set first.
    m_helpButton->setAccessibleName(m_helpButton->toolTip());
    m_lookUpButton = new QPushButton(QStringLiteral("Look Up"), controls);
    // In a dialog, Return can press an auto-default button. The field already starts a look-up on
    // Return, so the button stays out of that.
    m_lookUpButton->setAutoDefault(false);
    controlRow->addWidget(m_idField);
    controlRow->addWidget(m_helpButton);
    controlRow->addWidget(m_lookUpButton);
    auto *idRow = new RowActivatingLabeledContent(QStringLiteral("DUPR ID"), controls, defaults,
                                                  std::nullopt, m_duprIdRows);
    rows->addWidget(idRow);
    Findable::attach(
        *idRow, appState, blockId("id"),
        {QStringLiteral("DUPR ID"), QStringLiteral("Look Up"),
         QStringLiteral("In the DUPR app, open MyDUPR and tap the share button next to +. Your "
                        "DUPR ID is in “Copy DUPR ID (ID: ……)”: tap it to copy, then paste it "
                        "here.")});
    // Qt sends textEdited for the member's edits and not for setText, which keeps refreshFields
    // from causing another write.
    connect(m_idField, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_page.setValue(QStringLiteral("duprPlayerInput"), text);
    });
    // Return and the button start the same look-up. It is given the store rather than the field's
    // text, which the handler above has already passed on with each edit.
    connect(m_idField, &QLineEdit::returnPressed, this,
            [this] { m_viewModel->startLookUp(m_config); });
    connect(m_lookUpButton, &QPushButton::clicked, this,
            [this] { m_viewModel->startLookUp(m_config); });
    connect(m_helpButton, &QToolButton::clicked, this, &DUPRSettingsSectionView::toggleIdHelp);

    m_remember = new WholeRowToggleStyle(QStringLiteral("Remember DUPR ID"), defaults, rememberInfo,
                                         m_duprIdRows);
    rows->addWidget(m_remember);
    Findable::attach(*m_remember, appState, blockId("remember"),
                     {QStringLiteral("Remember DUPR ID"), rememberInfo});
    connect(m_remember, &WholeRowToggleStyle::toggled, this,
            [this](bool on) { m_page.setValue(QStringLiteral("rememberDUPRId"), on); });

    // The working row, result line and caption share one block and one find target with fixed
    // texts. The target thus stays in place while refreshResult shows and hides the parts inside.
    auto *result = new QWidget(m_duprIdRows);
    auto *resultColumn = new QVBoxLayout(result);
    resultColumn->setContentsMargins(0, 0, 0, 0);
    resultColumn->setSpacing(3);
    // Spinner and text are wrapped in a widget so that one setVisible call covers both.
    m_workingRow = new QWidget(result);
    QHBoxLayout *working = bareRow(m_workingRow, 6);
    m_spinner = new BusyIndicator(m_workingRow, 12);
    m_workingLabel = plainLabel(m_workingRow, defaults);
    paint(*m_workingLabel, Tone::secondary);
    working->addWidget(m_spinner);
    working->addWidget(m_workingLabel, 1);
    m_resultLine = plainLabel(result, defaults);
    m_resultCaption = plainLabel(result, defaults, TextStyle::caption);
    // This colour never changes, so it is set once, unlike that of the result line, which
    // refreshResult paints each time.
    paint(*m_resultCaption, Tone::secondary);
    resultColumn->addWidget(m_workingRow);
    resultColumn->addWidget(m_resultLine);
    resultColumn->addWidget(m_resultCaption);
    rows->addWidget(result);
    Findable::attach(*result, appState, blockId("result"),
                     {QStringLiteral("DUPR rating"), QStringLiteral("Looked up")});

    auto *credit = new QLabel(m_duprIdRows);
    credit->setTextFormat(Qt::RichText);
    // The address goes into an HTML attribute, so it is escaped: a quote or an ampersand in it
    // could otherwise break the link.
    credit->setText(QStringLiteral("Lookups use <a href=\"%1\">Korvel DUPR Lookup</a>, made by a "
                                   "friend of the app. It shows anyone's DUPR for free, no DUPR+ "
                                   "needed.")
                        .arg(Endpoints::ratingLookupPage().toHtmlEscaped()));
    credit->setWordWrap(true);
    credit->setOpenExternalLinks(true);
    // Makes the link usable by mouse and keyboard, and the text selectable.
    credit->setTextInteractionFlags(Qt::TextBrowserInteraction);
    AppFont::apply(*credit, TextStyle::caption, std::nullopt, AppFont::Design::standard, defaults);
    paint(*credit, Tone::secondary);
    rows->addWidget(credit);
    Findable::attach(*credit, appState, blockId("credit"),
                     {QStringLiteral("Korvel"), QStringLiteral("Korvel DUPR Lookup"),
                      QStringLiteral("made by a friend of the app")});
    body()->addWidget(m_duprIdRows);
}

// Returns a field without a parent; the caller has to hand it to a row, as buildManualRows does.
QLineEdit *DUPRSettingsSectionView::ratingField(const QString &placeholder)
{
    auto *field = new QLineEdit;
    field->setFixedWidth(120);
    field->setPlaceholderText(placeholder);
    return field;
}

void DUPRSettingsSectionView::buildManualRows(AppStore &appState, UserDefaults &defaults)
{
    // The counterpart of m_duprIdRows: one widget for all manual rows, so they can be hidden
    // together.
    m_manualRows = new QWidget(this);
    auto *rows = new QVBoxLayout(m_manualRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    m_doublesField = ratingField(QStringLiteral("e.g. 3.15"));
    m_doublesField->setAccessibleName(QStringLiteral("Doubles Rating"));
    m_singlesField = ratingField(QStringLiteral("e.g. 3.07"));
    m_singlesField->setAccessibleName(QStringLiteral("Singles Rating"));
    auto *doubles = new RowActivatingLabeledContent(
        QStringLiteral("Doubles Rating"), m_doublesField, defaults, std::nullopt, m_manualRows);
    auto *singles = new RowActivatingLabeledContent(
        QStringLiteral("Singles Rating"), m_singlesField, defaults, std::nullopt, m_manualRows);
    QLabel *caption = plainLabel(m_manualRows, defaults, TextStyle::caption);
    caption->setText(manualCaption);
    paint(*caption, Tone::secondary);
    rows->addWidget(doubles);
    rows->addWidget(singles);
    rows->addWidget(caption);
    Findable::attach(*doubles, appState, blockId("doubles"),
                     {QStringLiteral("Doubles Rating"), QStringLiteral("DUPR")});
    Findable::attach(*singles, appState, blockId("singles"),
                     {QStringLiteral("Singles Rating"), QStringLiteral("DUPR")});
    Findable::attach(*caption, appState, blockId("manualCaption"), {manualCaption});
    // The text is passed on exactly as typed, with no parsing or range check here, so an
    // unfinished entry such as "3." is sent too.
    connect(m_doublesField, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_page.setValue(QStringLiteral("duprDoubles"), text); });
    connect(m_singlesField, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_page.setValue(QStringLiteral("duprSingles"), text); });
    body()->addWidget(m_manualRows);
}

// Ties each refresh method to the values it depends on, so one signal may run several. A change of
// the player input, for example, updates the fields, the result block and the look-up button. A
// value newly shown by one of these methods needs its signal added to the matching list.
void DUPRSettingsSectionView::connectConfig()
{
    connect(&m_config, &BotConfigStore::duprSourceChanged, this,
            &DUPRSettingsSectionView::refreshSource);
    // The signals in a braced list must share one pointer type, or the loop does not compile.
    for (const auto signal :
         {&BotConfigStore::duprPlayerInputChanged, &BotConfigStore::duprDoublesChanged,
          &BotConfigStore::duprSinglesChanged, &BotConfigStore::rememberDUPRIdChanged}) {
        connect(&m_config, signal, this, &DUPRSettingsSectionView::refreshFields);
    }
    // The result block builds its texts from the store as a whole, which is why it listens to more
    // signals than the fields do.
    for (const auto signal :
         {&BotConfigStore::duprPlayerInputChanged, &BotConfigStore::duprPlayerNameChanged,
          &BotConfigStore::duprDoublesChanged, &BotConfigStore::duprSinglesChanged,
          &BotConfigStore::duprRatingsLookedUpAtChanged, &BotConfigStore::rememberDUPRIdChanged,
          &BotConfigStore::duprSourceChanged}) {
        connect(&m_config, signal, this, &DUPRSettingsSectionView::refreshResult);
    }
    connect(&m_config, &BotConfigStore::duprPlayerInputChanged, this,
            &DUPRSettingsSectionView::refreshLookUp);
    // A new status can change whether another look-up may start as well as what the result block
    // says, so both are refreshed.
    connect(m_viewModel.get(), &DUPRSettingsViewModel::lookupStatusChanged, this, [this] {
        refreshLookUp();
        refreshResult();
    });
}

void DUPRSettingsSectionView::refreshSource()
{
    const bool byId = m_config.duprSource() == DUPRSource::duprId;
    // An exclusive group ignores unchecking its checked button. Going from ID to manual, the first
    // call has no effect, and checking m_manualTab in the second clears the ID segment. Going
    // back, the first call does all the work.
    m_duprIdTab->setChecked(byId);
    m_manualTab->setChecked(!byId);
    m_duprIdRows->setVisible(byId);
    m_manualRows->setVisible(!byId);
}

// Runs for a change to any of the four values and goes through them all; showText leaves fields
// alone whose text is already right. Ratings that arrive from elsewhere in the store reach the
// manual fields this way, even while those rows are hidden.
void DUPRSettingsSectionView::refreshFields()
{
    showText(*m_idField, m_config.duprPlayerInput());
    showText(*m_doublesField, m_config.duprDoubles());
    showText(*m_singlesField, m_config.duprSingles());
    m_remember->setOn(m_config.rememberDUPRId());
}

// The view model decides whether a look-up may start. The answer is not followed live, so
// connectConfig calls this after changes to the input and to the status.
void DUPRSettingsSectionView::refreshLookUp()
{
    m_lookUpButton->setEnabled(m_viewModel->canLookUp(m_config));
}

// Chooses line, caption and tone from the look-up status first and applies them together at the
// end. A text left empty hides its label, so each case sets just what it needs.
void DUPRSettingsSectionView::refreshResult()
{
    const DUPRSettingsViewModel::Status &status = m_viewModel->lookupStatus();
    // Empty when there is no saved result to describe; the failure and idle cases below test for
    // that.
    const std::optional<QString> saved = DUPRSettingsViewModel::describeSaved(m_config);
    const bool working = status.kind == Kind::working;
    m_workingRow->setVisible(working);
    m_workingLabel->setText(working ? DUPRSettingsViewModel::workingText(m_config) : QString());
    QString line;
    QString caption;
    Tone tone = Tone::primary;
    switch (status.kind) {
    // Line and caption stay empty, so the spinner row is all that shows.
    case Kind::working:
        break;
    case Kind::success:
        line = QStringLiteral("✓ ") + status.text;
        tone = Tone::green;
        caption = QStringLiteral("Just now. Also typed into the Manual tab.");
        break;
    // The error takes the main line in orange. Saved ratings, if there are some, move to the
    // caption, so a failed look-up does not hide them.
    case Kind::failure:
        line = status.text;
        tone = Tone::orange;
        if (saved)
            caption = QStringLiteral("Last result: ") + *saved;
        break;
    // With a saved result, the line shows it in the normal colour and the caption comes from the
    // view model. Without one, a hint in the secondary colour takes its place and there is no
    // caption.
    case Kind::idle:
        if (saved) {
            line = *saved;
            caption = DUPRSettingsViewModel::savedCaption(m_config);
        } else {
            line = QStringLiteral("Look up your DUPR ID to fill in your ratings.");
            tone = Tone::secondary;
        }
        break;
    }
    // Text, visibility and colour are set on every run, so nothing remains from the status before:
    // after a failure, a success replaces the orange and the "Last result" caption.
    m_resultLine->setText(line);
    m_resultLine->setVisible(!line.isEmpty());
    paint(*m_resultLine, tone);
    m_resultCaption->setText(caption);
    m_resultCaption->setVisible(!caption.isEmpty());
}

// Opens the help, or closes it if it is showing. A mouse press on the button while the pop-over is
// open is handled by DUPRIdHelpView itself, which closes without passing the press on.
void DUPRSettingsSectionView::toggleIdHelp()
{
    if (m_idHelp && m_idHelp->isVisible()) {
        m_idHelp->close();
        return;
    }
    auto *help = new DUPRIdHelpView(m_defaults, this);
    // A new pop-over is made for each opening. Without this attribute, every closed one would stay
    // behind as a hidden child until the section is destroyed.
    help->setAttribute(Qt::WA_DeleteOnClose);
    m_idHelp = help;
    help->presentBeside(*m_helpButton);
}
