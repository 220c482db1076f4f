/*
 * Builds the reminders settings page as a scrolling column of sections and keeps its controls in
 * step with the stored settings. A control writes through m_model, whose settingsChanged signal
 * makes the refresh methods read the values back from m_botConfig, so what is shown comes from the
 * store and not from the click. Clearing reminders and the access permission have their own models
 * and their own refresh methods. The constructor has to build the widgets first, then connect the
 * models, take the snapshot and refresh, because the refresh methods use the widgets without null
 * checks.
 */
#include "Views/Settings/Reminders/RemindersSettingsView.h"

#include "Platform/EventStore/EventStore.h"
#include "Platform/EventStore/FileEventStoreAccess.h"
#include "Platform/SystemClock.h"
#include "Platform/SystemSleeper.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "Services/Network/VelocourService.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "Stores/ConfirmationPreferenceStore.h"
#include "Stores/LogStore.h"
#include "Stores/SessionCatalogCacheStore.h"
#include "Stores/SessionStore.h"
#include "ViewModels/Reminders/ReminderOptionTexts.h"
#include "ViewModels/Reminders/RemindersPageModel.h"
#include "ViewModels/Reminders/RemindersSettingsViewModel.h"
#include "ViewModels/Reminders/SessionPrioritiesViewModel.h"
#include "ViewModels/Settings/NumberStepperModel.h"
#include "Views/AppFont.h"
#include "Views/Motion.h"
#include "Views/Palette.h"
#include "Views/Settings/Booking/PageForm.h"
#include "Views/Settings/Components/BusyIndicator.h"
#include "Views/Settings/Components/ConfirmationSheetView.h"
#include "Views/Settings/Components/DirtyCancelOverlay.h"
#include "Views/Settings/Components/NumberStepperView.h"
#include "Views/Settings/Components/RadiosView.h"
#include "Views/Settings/Components/RowActivatingLabeledContent.h"
#include "Views/Settings/Components/TabAccessible.h"
#include "Views/Settings/Components/WarningBannerView.h"
#include "Views/Settings/Components/WholeRowToggleStyle.h"
#include "Views/Settings/Findable.h"
#include "Views/Settings/FormSection.h"
#include "Views/Settings/Reminders/DayScheduleRowView.h"
#include "Views/Settings/Reminders/Priorities/SessionPrioritiesSection.h"
#include "Views/SymbolIcons.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

using Palette::NamedColor;

constexpr NumberStepperModel::Range maxBookingsRange{0, 100};
// The spinner is drawn at 0.7 of its usual size inside the clear button.
constexpr int clearSpinnerDiameter = BusyIndicator::defaultDiameter * 7 / 10;

// Installs the layout on owner itself, so owner must not have a layout yet.
QHBoxLayout *row(QWidget *owner, int spacing)
{
    auto *layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Titles follow the order of allCases, the same order in which refreshOptions looks up the
// selected index.
template<typename Enum>
QStringList titlesOf()
{
    QStringList titles;
    for (const Enum value : allCases<Enum>())
        titles.append(displayName(value));
    return titles;
}

} // namespace

// m_model is built from m_services, not from the services parameter, which has already been moved
// from. The class must therefore keep m_services declared before m_model. A null priorities model
// is accepted and leaves the priorities slot empty.
RemindersSettingsView::RemindersSettingsView(AppStore &appState, BotConfigStore &botConfig,
                                             Services services,
                                             std::unique_ptr<SessionPrioritiesViewModel> priorities,
                                             QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_botConfig(botConfig)
    , m_services(std::move(services))
    , m_model(std::make_unique<RemindersPageModel>(RemindersPageModel::Services{
          botConfig, appState, m_services.confirmations, m_services.access, m_services.sleeper,
          std::make_shared<RemindersSettingsViewModel>(m_services.reminderSync, m_services.logStore,
                                                       m_services.clock, m_services.tasks)}))
    , m_prioritiesModel(std::move(priorities))
{
    m_form = PageForm::scrollingColumn(*this, m_scroll);
    m_form->setContentsMargins(20, 16, 20, 16);
    m_form->setSpacing(16);

    // The order of these calls is the order of the sections on the page, since each one appends to
    // m_form.
    buildLookAhead();
    buildTiming();
    buildBookingLimits();
    buildWeeklySchedule();
    buildPrioritiesSlot();
    buildBehavior();
    buildManageReminders();
    buildPermissions();
    m_form->addStretch(1);
    buildCancel();
    connectModel();

    // The snapshot is taken before refreshDirty asks whether anything has changed, so that the
    // first answer is measured against the settings as the page opened.
    m_model->captureSnap();
    refreshOptions();
    refreshClearing();
    refreshAccess();
    refreshDirty();
}

// Child widgets would otherwise be deleted by the QWidget base destructor, which runs after this
// class's members are gone, and m_prioritiesModel is one of those members. Where no section was
// built, deleting a null pointer does nothing.
RemindersSettingsView::~RemindersSettingsView()
{
    // The section reads the priorities model; it goes first.
    delete m_priorities;
}

// MARK: building

FormSection *RemindersSettingsView::addSection(const QString &title)
{
    auto *section = new FormSection(title, m_services.defaults, m_scroll->widget());
    m_form->addWidget(section);
    m_sections.append(section);
    return section;
}

// Captions created with an empty text are placeholders: a refresh method fills them in once the
// settings or states they describe have been read.
QLabel *RemindersSettingsView::caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    AppFont::apply(*label, TextStyle::caption, std::nullopt, AppFont::Design::standard,
                   m_services.defaults);
    return label;
}

// For blocks whose search texts stay fixed. The Reminder Timing block calls Findable::attach
// directly instead, because it needs the returned handle to change its texts later.
void RemindersSettingsView::findable(QWidget &block, const QString &id, const QStringList &texts)
{
    Findable::attach(block, m_appState, id, texts);
}

// Makes an id out of the caller's position in this source, so two calls on different lines get
// different ids. The id changes when code above the call is added or removed, and calls made from
// one spot in a loop would all share it.
QString RemindersSettingsView::placeId(int line) const
{
    return QStringLiteral("RemindersSettingsView.cpp:") + QString::number(line);
}

void RemindersSettingsView::buildLookAhead()
{
    FormSection *section = addSection(QStringLiteral("Look-Ahead Window"));
    auto *block = new QWidget(section);
    auto *blockLayout = new QVBoxLayout(block);
    blockLayout->setContentsMargins(0, 0, 0, 0);
    const QString lead = QStringLiteral("Create reminders for sessions starting within the next:");
    blockLayout->addWidget(caption(lead, block));
    QStringList titles;
    for (const int days : ReminderOptionTexts::lookAheadChoices())
        titles.append(ReminderOptionTexts::lookAheadTitle(days));
    m_lookAheadRadios = new RadioRowsView(titles, block);
    blockLayout->addWidget(m_lookAheadRadios);
    // The radio rows are made from lookAheadChoices in order, so the selected index leads straight
    // back to the number of days. Reordering or filtering the titles alone would store the wrong
    // value.
    connect(m_lookAheadRadios, &RadioRowsView::selected, this, [this](int index) {
        m_model->setValue(QStringLiteral("reminderLookAheadDays"),
                          ReminderOptionTexts::lookAheadChoices().at(index));
    });
    section->body()->addWidget(block);
    findable(*block, placeId(__LINE__),
             QStringList{QStringLiteral("Look-Ahead Window"), lead} + titles);

    // Built once and kept; refreshOptions shows or hides it according to the stored number of
    // days.
    m_lookAheadWarning = new QWidget(section);
    QHBoxLayout *warning = row(m_lookAheadWarning, 6);
    auto *symbol = new QLabel(m_lookAheadWarning);
    symbol->setPixmap(SymbolIcons::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 12,
                                          Palette::color(NamedColor::orange)));
    warning->addWidget(symbol, 0, Qt::AlignTop);
    warning->addWidget(
        caption(QStringLiteral("90 days can create a large number of reminders. Sessions are "
                               "checked for availability when the reminder runs — stale ones are "
                               "removed automatically."),
                m_lookAheadWarning),
        1, Qt::AlignTop);
    section->body()->addWidget(m_lookAheadWarning);
}

void RemindersSettingsView::buildTiming()
{
    FormSection *section = addSection(QStringLiteral("Reminder Timing"));
    // Each item carries its minutes as data. Both the handler and refreshOptions work with that
    // value, so the position of a choice in the menu does not matter.
    m_offsetMenu = new QComboBox;
    for (const int minutes : ReminderOptionTexts::offsetChoices())
        m_offsetMenu->addItem(ReminderOptionTexts::offsetTitle(minutes), minutes);
    // As wide as its longest choice at the member's text size.
    m_offsetMenu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_offsetMenu->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    TabAccessible::installNoReturn(*m_offsetMenu);
    auto *block =
        new RowActivatingLabeledContent(QStringLiteral("Minutes before booking window opens"),
                                        m_offsetMenu, m_services.defaults, std::nullopt, section);
    // The activated signal comes from the user's choice and not from setCurrentIndex, so
    // refreshOptions can move the selection without writing the setting again.
    connect(m_offsetMenu, &QComboBox::activated, this, [this](int index) {
        m_model->setValue(QStringLiteral("reminderOffsetMinutes"),
                          m_offsetMenu->itemData(index).toInt());
    });
    section->body()->addWidget(block);
    // Attached without texts, because one of them is the description of the chosen offset.
    // refreshOptions supplies them all and renews them with each settings change, and m_timingFind
    // is kept for that.
    m_timingFind = Findable::attach(*block, m_appState, placeId(__LINE__), {});
    m_timingCaption = caption(QString(), section);
    section->body()->addWidget(m_timingCaption);
}

void RemindersSettingsView::buildBookingLimits()
{
    FormSection *section = addSection(QStringLiteral("Booking Limits"));
    // The stored value is passed in before valueChanged is connected, so building the control does
    // not write the setting. Values within the range of 0 to 100 fit the int that the handler
    // narrows to.
    m_maxBookings = new NumberStepperView(QStringLiteral("Max bookings per week"), std::nullopt,
                                          m_botConfig.maxBookingsPerWeek(), maxBookingsRange,
                                          m_services.defaults, section);
    connect(m_maxBookings, &NumberStepperView::valueChanged, this, [this](qint64 value) {
        m_model->setValue(QStringLiteral("maxBookingsPerWeek"), int(value));
    });
    section->body()->addWidget(m_maxBookings);
    findable(*m_maxBookings, placeId(__LINE__),
             {QStringLiteral("Booking Limits"), QStringLiteral("Max bookings per week")});
}

void RemindersSettingsView::buildWeeklySchedule()
{
    FormSection *section = addSection(QStringLiteral("Weekly Schedule"));
    for (const QString &day : DayScheduleEntry::weekdayOrder()) {
        auto *dayRow = new DayScheduleRowView(day, *m_model, m_services.defaults, section);
        section->body()->addWidget(dayRow);
        m_dayRows.append(dayRow);
        // The day goes into the id because the rows are all attached from the same spot in this
        // loop, where placeId would give each of them the same id.
        findable(*dayRow, QStringLiteral("reminders:schedule:") + day,
                 {QStringLiteral("Weekly Schedule"), day});
    }
}

// The Session Priorities and Player sections are built by their own views and placed here.
void RemindersSettingsView::buildPrioritiesSlot()
{
    // The slot is added to the form even when there is no priorities model, so the sections after
    // it are built in the same way with or without it.
    m_prioritiesSlot = new QWidget(m_scroll->widget());
    m_prioritiesSlot->setObjectName(QStringLiteral("sessionPrioritiesSlot"));
    auto *layout = new QVBoxLayout(m_prioritiesSlot);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    m_form->addWidget(m_prioritiesSlot);
    if (!m_prioritiesModel)
        return;
    m_priorities = new SessionPrioritiesSection(
        {m_botConfig, *m_prioritiesModel, m_appState, m_services.defaults}, m_prioritiesSlot);
    layout->addWidget(m_priorities);
    // The two models are joined directly, with no step in the view: location keys registered by
    // the priorities model are handed to the page model. The page model is the receiver, so Qt
    // drops the connection when either of them is destroyed.
    connect(m_prioritiesModel.get(), &SessionPrioritiesViewModel::locationKeysRegistered,
            m_model.get(), &RemindersPageModel::adoptLocationKeys);
}

void RemindersSettingsView::buildBehavior()
{
    FormSection *section = addSection(QStringLiteral("Behavior"));

    const QString bookedCaption =
        QStringLiteral("Applied during Sync when a reminder's session is already booked and in "
                       "Calendar.");
    const QStringList bookedTitles = titlesOf<BookedReminderAction>();
    // The typed local is needed for onSelected, which delivers the enum value itself. The member
    // used later by refreshOptions only has to accept an index.
    auto *booked = new RadiosView<BookedReminderAction>(
        QStringLiteral("Booked reminder action"), m_botConfig.bookedReminderAction(),
        [](BookedReminderAction action) { return displayName(action); });
    booked->onSelected(this, [this](BookedReminderAction action) {
        // QVariant::fromValue keeps the enum's own type in the variant instead of turning it into
        // a plain number, so the receiver has to read it back as that enum.
        m_model->setValue(QStringLiteral("bookedReminderAction"), QVariant::fromValue(action));
    });
    m_bookedRadios = booked;
    auto *bookedRow =
        new RowActivatingLabeledContent(QStringLiteral("When session is booked:"), booked,
                                        m_services.defaults, std::nullopt, section);
    // The long questions wrap so the choices keep their place beside them in a narrow window.
    bookedRow->label()->setWordWrap(true);
    section->body()->addWidget(bookedRow);
    // The caption and the titles of the choices are searchable along with the question, so a
    // search for an answer such as one of the radio titles can lead to this row too.
    findable(*bookedRow, QStringLiteral("reminders:booked"),
             QStringList{QStringLiteral("Behavior"), QStringLiteral("When session is booked:"),
                         bookedCaption} +
                 bookedTitles);
    section->body()->addWidget(caption(bookedCaption, section));

    const QString conflictCaption =
        QStringLiteral("Applied during Sync when an unbooked session overlaps a session you've "
                       "already booked.");
    const QStringList conflictTitles = titlesOf<ConflictReminderAction>();
    auto *conflict = new RadiosView<ConflictReminderAction>(
        QStringLiteral("Conflict reminder action"), m_botConfig.conflictReminderAction(),
        [](ConflictReminderAction action) { return displayName(action); });
    conflict->onSelected(this, [this](ConflictReminderAction action) {
        m_model->setValue(QStringLiteral("conflictReminderAction"), QVariant::fromValue(action));
    });
    m_conflictRadios = conflict;
    auto *conflictRow = new RowActivatingLabeledContent(
        QStringLiteral("When reminder conflicts with a booked session:"), conflict,
        m_services.defaults, std::nullopt, section);
    conflictRow->label()->setWordWrap(true);
    section->body()->addWidget(conflictRow);
    findable(*conflictRow, QStringLiteral("reminders:conflict"),
             QStringList{QStringLiteral("When reminder conflicts with a booked session:"),
                         conflictCaption} +
                 conflictTitles);
    section->body()->addWidget(caption(conflictCaption, section));
}

void RemindersSettingsView::buildManageReminders()
{
    FormSection *section = addSection(QStringLiteral("Manage Reminders"));
    m_includeCompleted = new WholeRowToggleStyle(QStringLiteral("Include completed reminders"),
                                                 m_services.defaults, std::nullopt, section);
    section->body()->addWidget(m_includeCompleted);
    findable(*m_includeCompleted, placeId(__LINE__),
             {QStringLiteral("Manage Reminders"), QStringLiteral("Include completed reminders")});
    // This switch goes to its own setter and not through setValue. Its change comes back as
    // clearIncludeCompletedChanged, which runs refreshClearing and not the refresh of the stored
    // options.
    connect(m_includeCompleted, &WholeRowToggleStyle::toggled, m_model.get(),
            &RemindersPageModel::setClearIncludeCompleted);

    auto *block = new QWidget(section);
    QHBoxLayout *layout = row(block, 8);
    m_clearButton = new QPushButton(block);
    m_clearButton->setAutoDefault(false);
    TabAccessible::installNoReturn(*m_clearButton);
    // The spinner is a child of the button but in no layout, so placeSpinner has to position it by
    // hand.
    m_clearSpinner = new BusyIndicator(m_clearButton, clearSpinnerDiameter);
    m_clearResult = caption(QString(), block);
    m_clearResult->setWordWrap(false);
    layout->addWidget(m_clearButton, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addWidget(m_clearResult, 0, Qt::AlignVCenter);
    // A click does not clear anything by itself; it leads to the confirmation first.
    connect(m_clearButton, &QPushButton::clicked, this,
            &RemindersSettingsView::confirmClearReminders);
    section->body()->addWidget(block);
    findable(*block, placeId(__LINE__),
             {QStringLiteral("Clear All Pickleball Reminders"),
              QStringLiteral("Removes all reminders from the Pickleball list")});
    m_clearCaption = caption(QString(), section);
    section->body()->addWidget(m_clearCaption);
}

void RemindersSettingsView::buildPermissions()
{
    FormSection *section = addSection(QStringLiteral("Permissions"));
    // An invisible marker with no height at the top of the section's body.
    // scrollToPermissionsIfNeeded scrolls to it, so it has to stay the first widget here for the
    // warning below it to come into view as well.
    m_permissionsAnchor = new QWidget(section);
    m_permissionsAnchor->setObjectName(QStringLiteral("permissions"));
    m_permissionsAnchor->setFixedHeight(0);
    section->body()->addWidget(m_permissionsAnchor);
    m_accessWarning = new WarningBannerView(QStringLiteral("Reminders access is required to sync."),
                                            m_services.defaults, section);
    section->body()->addWidget(m_accessWarning);

    auto *block = new QWidget(section);
    QHBoxLayout *layout = row(block, 10);
    layout->setContentsMargins(0, 2, 0, 2);
    m_accessSymbol = new QLabel(block);
    auto *texts = new QWidget(block);
    auto *textLayout = new QVBoxLayout(texts);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Reminders Access"), texts);
    title->setTextFormat(Qt::PlainText);
    AppFont::apply(*title, TextStyle::body, QFont::Medium, AppFont::Design::standard,
                   m_services.defaults);
    m_accessDetail = caption(QString(), texts);
    textLayout->addWidget(title);
    textLayout->addWidget(m_accessDetail);
    // The frame exists to carry the highlight around the button, with a margin of 2 that keeps the
    // two apart. Its object name must match the selector in refreshAccess, or the border is not
    // drawn.
    m_accessRing = new QFrame(block);
    m_accessRing->setObjectName(QStringLiteral("accessRing"));
    auto *ringLayout = new QHBoxLayout(m_accessRing);
    ringLayout->setContentsMargins(2, 2, 2, 2);
    m_accessButton = new QPushButton(m_accessRing);
    ringLayout->addWidget(m_accessButton);
    layout->addWidget(m_accessSymbol, 0, Qt::AlignVCenter);
    layout->addWidget(texts, 1, Qt::AlignVCenter);
    layout->addWidget(m_accessRing, 0, Qt::AlignVCenter);
    m_accessButton->setAutoDefault(false);
    connect(m_accessButton, &QPushButton::clicked, this, &RemindersSettingsView::runAccessButton);
    TabAccessible::install(*m_accessButton, [this] { runAccessButton(); });
    section->body()->addWidget(block);
    // The row shows one detail and one button title at a time, but the search texts list those of
    // both the granted and the undecided state, so the row can be found whichever one is on
    // screen.
    findable(*block, placeId(__LINE__),
             {QStringLiteral("Permissions"), QStringLiteral("Reminders Access"),
              RemindersAccessModel::accessRow(AuthorizationStatus::fullAccess).detail,
              RemindersAccessModel::accessRow(AuthorizationStatus::notDetermined).detail,
              QStringLiteral("Allow Access"), QStringLiteral("Open Calendar Folder")});
}

void RemindersSettingsView::buildCancel()
{
    m_cancel = new DirtyCancelOverlay(*m_scroll, [this] { m_model->cancel(); });
}

void RemindersSettingsView::connectModel()
{
    // Days and dirty state are refreshed together with the options, because the signal does not
    // say here which setting has changed.
    connect(m_model.get(), &RemindersPageModel::settingsChanged, this, [this] {
        refreshOptions();
        refreshDays();
        refreshDirty();
    });
    connect(m_model.get(), &RemindersPageModel::clearIncludeCompletedChanged, this,
            &RemindersSettingsView::refreshClearing);
    RemindersSettingsViewModel &clearing = m_model->clearing();
    connect(&clearing, &RemindersSettingsViewModel::isClearingChanged, this,
            &RemindersSettingsView::refreshClearing);
    connect(&clearing, &RemindersSettingsViewModel::clearResultChanged, this,
            &RemindersSettingsView::refreshClearing);
    RemindersAccessModel &access = m_model->access();
    // A new access status also refreshes the clear button, whose title and enabled state are asked
    // from the page model again.
    connect(&access, &RemindersAccessModel::statusChanged, this, [this] {
        refreshAccess();
        refreshClearing();
    });
    connect(&access, &RemindersAccessModel::highlightChanged, this, [this] {
        refreshAccess();
        scrollToPermissionsIfNeeded();
    });
    // Access can change while another application is in front, so it is read again each time this
    // one becomes active.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    m_model->access().refresh();
            });
}

// MARK: showing

void RemindersSettingsView::showEvent(QShowEvent *event)
{
    // Only the first showing checks access and scrolls. Coming back to the page later leaves the
    // scroll position alone; access is then read again through the application state instead. The
    // refresh comes before the scroll because the scroll depends on whether access needs
    // attention.
    QWidget::showEvent(event);
    if (m_hasAppeared)
        return;
    m_hasAppeared = true;
    m_model->access().refresh();
    scrollToPermissionsIfNeeded();
}

// Centres the spinner vertically, 8 in from the button's left edge. A button 30 high with a
// spinner of 14 would give a top of (30 - 14) / 2 = 8.
void RemindersSettingsView::placeSpinner()
{
    const int top = (m_clearButton->height() - clearSpinnerDiameter) / 2;
    m_clearSpinner->move(8, top);
}

void RemindersSettingsView::refreshOptions()
{
    const int days = m_botConfig.reminderLookAheadDays();
    // A stored number of days that is not among the choices gives index -1. The same holds for
    // findData below, and there a combo box with index -1 shows no choice at all.
    m_lookAheadRadios->setSelectedIndex(int(ReminderOptionTexts::lookAheadChoices().indexOf(days)));
    m_lookAheadWarning->setVisible(ReminderOptionTexts::showsLookAheadWarning(days));

    const int minutes = m_botConfig.reminderOffsetMinutes();
    m_offsetMenu->setCurrentIndex(m_offsetMenu->findData(minutes));
    const QString description = ReminderOptionTexts::timingDescription(minutes);
    m_timingCaption->setText(description);
    m_timingFind->setTexts({QStringLiteral("Reminder Timing"),
                            QStringLiteral("Minutes before booking window opens"), description});

    // The stepper is set only when it differs from the store, so a change that began in the
    // stepper is not set on it a second time.
    if (m_maxBookings->value() != m_botConfig.maxBookingsPerWeek())
        m_maxBookings->setValue(m_botConfig.maxBookingsPerWeek());
    m_bookedRadios->setSelectedIndex(
        int(allCases<BookedReminderAction>().indexOf(m_botConfig.bookedReminderAction())));
    m_conflictRadios->setSelectedIndex(
        int(allCases<ConflictReminderAction>().indexOf(m_botConfig.conflictReminderAction())));
}

void RemindersSettingsView::refreshDays()
{
    for (DayScheduleRowView *dayRow : std::as_const(m_dayRows))
        dayRow->refresh();
}

void RemindersSettingsView::refreshClearing()
{
    const RemindersSettingsViewModel &clearing = m_model->clearing();
    m_clearButton->setText(m_model->clearButtonTitle());
    m_clearButton->setEnabled(m_model->canClear());
    // While clearing runs, an empty transparent icon of the spinner's size pushes the button's
    // text aside and leaves room for the spinner. Otherwise the icon is null and the text has the
    // button to itself.
    QPixmap room(clearSpinnerDiameter, clearSpinnerDiameter);
    room.fill(Qt::transparent);
    m_clearButton->setIcon(clearing.isClearing() ? QIcon(room) : QIcon());
    m_clearSpinner->setVisible(clearing.isClearing());
    placeSpinner();
    // No result yet differs from an empty one: the label is hidden only when the optional holds
    // nothing.
    m_clearResult->setText(clearing.clearResult().value_or(QString()));
    m_clearResult->setVisible(clearing.clearResult().has_value());
    m_clearCaption->setText(ReminderOptionTexts::clearCaption(m_model->clearIncludeCompleted()));
}

void RemindersSettingsView::refreshAccess()
{
    RemindersAccessModel &access = m_model->access();
    const RemindersAccessModel::AccessRow accessRow = access.accessRow();
    m_accessWarning->setVisible(access.needsAttention());
    m_accessSymbol->setPixmap(SymbolIcons::pixmap(
        accessRow.symbol, 20,
        Palette::color(accessRow.granted ? NamedColor::green : NamedColor::red)));
    m_accessDetail->setText(accessRow.detail);
    m_accessButton->setText(accessRow.buttonTitle);
    m_accessButton->setVisible(accessRow.button != RemindersAccessModel::AccessButton::none);
    const QString ring = access.isHighlighted() ? Palette::color(NamedColor::orange).name()
                                                : QStringLiteral("transparent");
    // The border keeps its width in both states and only changes colour, from orange to
    // transparent, so the button does not move when the highlight comes or goes. The id selector
    // limits the border to the frame and keeps it off the button inside.
    m_accessRing->setStyleSheet(
        QStringLiteral("#accessRing { border: 1.5px solid %1; border-radius: 4px; }").arg(ring));
}

void RemindersSettingsView::refreshDirty()
{
    m_cancel->setDirty(m_model->isDirty());
}

// MARK: actions

void RemindersSettingsView::confirmClearReminders()
{
    // An empty optional means there is nothing to confirm, and no sheet opens. Otherwise the
    // request is moved into the sheet, so it must not be used after this call.
    if (std::optional<ConfirmationRequest> request = m_model->confirmClearReminders())
        ConfirmationSheetView::ask(std::move(*request), m_services.confirmations,
                                   m_services.defaults, this);
}

void RemindersSettingsView::runAccessButton()
{
    // The row is asked again at the time of the click, so the action follows the current access
    // state and not the one last drawn. With none there is nothing to do, and refreshAccess hides
    // the button in that state.
    switch (m_model->access().accessRow().button) {
    case RemindersAccessModel::AccessButton::openCalendarFolder:
        QDesktopServices::openUrl(
            QUrl::fromLocalFile(RemindersAccessModel::folderToOpen(m_services.calendarFolder)));
        break;
    case RemindersAccessModel::AccessButton::allowAccess:
        m_model->access().requestAccess();
        break;
    case RemindersAccessModel::AccessButton::none:
        break;
    }
}

void RemindersSettingsView::scrollToPermissionsIfNeeded()
{
    if (!m_model->access().needsAttention())
        return;
    // Whether access needs attention is decided before the delay, and the scroll then runs without
    // asking again. Passing this as the context cancels the pending call if the view is destroyed
    // first, so the lambda does not reach deleted widgets.
    QTimer::singleShot(permissionsScrollDelayMs, this,
                       [this] { Motion::scrollToTop(*m_scroll, *m_permissionsAnchor); });
}
