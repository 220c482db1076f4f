#include "Views/Settings/Reminders/RemindersSettingsView.h"

#include "Platform/EventStore.h"
#include "Platform/FileEventStoreAccess.h"
#include "Platform/SystemClock.h"
#include "Platform/SystemSleeper.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/ReminderSyncService.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "Stores/ConfirmationPreferenceStore.h"
#include "Stores/LogStore.h"
#include "ViewModels/Reminders/ReminderOptionTexts.h"
#include "ViewModels/Reminders/RemindersPageModel.h"
#include "ViewModels/Reminders/RemindersSettingsViewModel.h"
#include "ViewModels/Settings/NumberStepperModel.h"
#include "Views/AppFont.h"
#include "Views/Settings/Components/ConfirmationSheetView.h"
#include "Views/Settings/Components/WarningBannerView.h"
#include "Views/Settings/Findable.h"
#include "Views/Settings/FormSection.h"
#include "Views/Settings/Reminders/DayScheduleRowView.h"
#include "Views/SymbolIcons.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QColor orange(0xff, 0x95, 0x00);
const QColor green(0x34, 0xc7, 0x59);
const QColor red(0xff, 0x3b, 0x30);
constexpr NumberStepperModel::Range maxBookingsRange{0, 100};
constexpr int scrollAnimationMs = 250;

QHBoxLayout *row(QWidget *owner, int spacing)
{
    auto *layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

void setChecked(const QList<QRadioButton *> &radios, int index)
{
    for (qsizetype each = 0; each < radios.size(); ++each)
        radios[each]->setChecked(each == index);
}

} // namespace

RemindersSettingsView::RemindersSettingsView(AppStore &appState, BotConfigStore &botConfig,
                                             Services services, QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_botConfig(botConfig)
    , m_services(std::move(services))
    , m_model(std::make_unique<RemindersPageModel>(RemindersPageModel::Services{
          botConfig, appState, m_services.confirmations, m_services.access, m_services.sleeper,
          std::make_shared<RemindersSettingsViewModel>(m_services.reminderSync, m_services.logStore,
                                                       m_services.clock)}))
    , m_scroll(new QScrollArea(this))
{
    auto *content = new QWidget(m_scroll);
    m_form = new QVBoxLayout(content);
    m_form->setContentsMargins(20, 16, 20, 16);
    m_form->setSpacing(16);
    m_scroll->setWidget(content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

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

    m_model->captureSnap();
    refreshOptions();
    refreshClearing();
    refreshAccess();
    refreshDirty();
}

RemindersSettingsView::~RemindersSettingsView() = default;

RemindersSettingsView *RemindersSettingsView::make(AppStore &appState, BotConfigStore &botConfig)
{
    return new RemindersSettingsView(
        appState, botConfig,
        Services{ConfirmationPreferenceStore::shared(), FileEventStoreAccess::shared(),
                 SystemSleeper::shared(), ReminderSyncService::shared(), LogStore::shared(),
                 SystemClock::shared(), UserDefaults::standard(), EventStore::defaultRootPath()});
}

// MARK: building

FormSection *RemindersSettingsView::addSection(const QString &title)
{
    auto *section = new FormSection(title, m_services.defaults, m_scroll->widget());
    m_form->addWidget(section);
    m_sections.append(section);
    return section;
}

QLabel *RemindersSettingsView::caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    AppFont::apply(*label, TextStyle::caption, std::nullopt, AppFont::Design::standard,
                   &m_services.defaults);
    return label;
}

void RemindersSettingsView::findable(QWidget &block, const QString &id, const QStringList &texts)
{
    Findable::attach(block, m_appState, id, texts);
}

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
    QStringList texts{QStringLiteral("Look-Ahead Window"), lead};
    auto *group = new QButtonGroup(block);
    group->setExclusive(false);
    for (const int days : ReminderOptionTexts::lookAheadChoices()) {
        auto *radio = new QRadioButton(ReminderOptionTexts::lookAheadTitle(days), block);
        radio->setAutoExclusive(false);
        texts.append(radio->text());
        group->addButton(radio);
        blockLayout->addWidget(radio);
        m_lookAheadRadios.append(radio);
        connect(radio, &QRadioButton::clicked, this, [this, days] {
            m_botConfig.setReminderLookAheadDays(days);
            refreshOptions();
        });
    }
    section->body()->addWidget(block);
    findable(*block, placeId(__LINE__), texts);

    m_lookAheadWarning = new QWidget(section);
    QHBoxLayout *warning = row(m_lookAheadWarning, 6);
    auto *symbol = new QLabel(m_lookAheadWarning);
    symbol->setPixmap(
        SymbolIcons::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 12, orange));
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
    auto *block = new QWidget(section);
    QHBoxLayout *layout = row(block, 8);
    auto *label = new QLabel(QStringLiteral("Minutes before booking window opens"), block);
    label->setTextFormat(Qt::PlainText);
    AppFont::apply(*label, TextStyle::body, std::nullopt, AppFont::Design::standard,
                   &m_services.defaults);
    m_offsetMenu = new QComboBox(block);
    for (const int minutes : ReminderOptionTexts::offsetChoices())
        m_offsetMenu->addItem(ReminderOptionTexts::offsetTitle(minutes), minutes);
    m_offsetMenu->setFixedWidth(130);
    label->setBuddy(m_offsetMenu);
    layout->addWidget(label, 1);
    layout->addWidget(m_offsetMenu);
    connect(m_offsetMenu, &QComboBox::activated, this, [this](int index) {
        m_botConfig.setReminderOffsetMinutes(m_offsetMenu->itemData(index).toInt());
    });
    section->body()->addWidget(block);
    m_timingFind = Findable::attach(*block, m_appState, placeId(__LINE__), {});
    m_timingCaption = caption(QString(), section);
    section->body()->addWidget(m_timingCaption);
}

void RemindersSettingsView::buildBookingLimits()
{
    FormSection *section = addSection(QStringLiteral("Booking Limits"));
    auto *block = new QWidget(section);
    QHBoxLayout *layout = row(block, 4);
    auto *label = new QLabel(QStringLiteral("Max bookings per week"), block);
    label->setTextFormat(Qt::PlainText);
    AppFont::apply(*label, TextStyle::body, std::nullopt, AppFont::Design::standard,
                   &m_services.defaults);
    m_maxBookingsField = new QLineEdit(block);
    m_maxBookingsField->setFixedWidth(44);
    m_maxBookingsField->setAlignment(Qt::AlignRight);
    label->setBuddy(m_maxBookingsField);
    m_maxBookingsUp = new QToolButton(block);
    m_maxBookingsUp->setArrowType(Qt::UpArrow);
    m_maxBookingsDown = new QToolButton(block);
    m_maxBookingsDown->setArrowType(Qt::DownArrow);
    for (QToolButton *button : {m_maxBookingsUp, m_maxBookingsDown})
        button->setAutoRepeat(true);
    layout->addWidget(label, 1);
    layout->addWidget(m_maxBookingsField);
    layout->addWidget(m_maxBookingsUp);
    layout->addWidget(m_maxBookingsDown);
    connect(m_maxBookingsField, &QLineEdit::textEdited, this, [this](const QString &typed) {
        const QString digits = NumberStepperModel::filtered(typed);
        if (digits != typed)
            m_maxBookingsField->setText(digits);
    });
    connect(m_maxBookingsField, &QLineEdit::returnPressed, this,
            &RemindersSettingsView::commitMaxBookings);
    connect(m_maxBookingsUp, &QToolButton::clicked, this, [this] { stepMaxBookings(1); });
    connect(m_maxBookingsDown, &QToolButton::clicked, this, [this] { stepMaxBookings(-1); });
    section->body()->addWidget(block);
    findable(*block, placeId(__LINE__),
             {QStringLiteral("Booking Limits"), QStringLiteral("Max bookings per week")});
}

void RemindersSettingsView::buildWeeklySchedule()
{
    FormSection *section = addSection(QStringLiteral("Weekly Schedule"));
    for (const QString &day : DayScheduleEntry::weekdayOrder()) {
        auto *dayRow = new DayScheduleRowView(day, *m_model, m_services.defaults, section);
        section->body()->addWidget(dayRow);
        m_dayRows.append(dayRow);
        findable(*dayRow, QStringLiteral("reminders:schedule:") + day,
                 {QStringLiteral("Weekly Schedule"), day});
    }
}

// The Session Priorities and Player sections are built by their own views and placed here.
void RemindersSettingsView::buildPrioritiesSlot()
{
    m_prioritiesSlot = new QWidget(m_scroll->widget());
    m_prioritiesSlot->setObjectName(QStringLiteral("sessionPrioritiesSlot"));
    auto *layout = new QVBoxLayout(m_prioritiesSlot);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    m_form->addWidget(m_prioritiesSlot);
}

void RemindersSettingsView::buildBehavior()
{
    FormSection *section = addSection(QStringLiteral("Behavior"));
    const auto radioRow = [this, section](const QString &label, const QString &name,
                                          const QStringList &titles,
                                          QList<QRadioButton *> &radios) {
        auto *block = new QWidget(section);
        QHBoxLayout *layout = row(block, 8);
        auto *text = new QLabel(label, block);
        text->setTextFormat(Qt::PlainText);
        AppFont::apply(*text, TextStyle::body, std::nullopt, AppFont::Design::standard,
                       &m_services.defaults);
        auto *list = new QWidget(block);
        list->setAccessibleName(name);
        auto *listLayout = new QVBoxLayout(list);
        listLayout->setContentsMargins(0, 0, 0, 0);
        for (const QString &title : titles) {
            auto *radio = new QRadioButton(title, list);
            radio->setAutoExclusive(false);
            listLayout->addWidget(radio);
            radios.append(radio);
        }
        layout->addWidget(text, 1, Qt::AlignTop);
        layout->addWidget(list, 0, Qt::AlignTop);
        section->body()->addWidget(block);
        return block;
    };

    const QString bookedCaption =
        QStringLiteral("Applied during Sync when a reminder's session is already booked and in "
                       "Calendar.");
    QStringList bookedTitles;
    for (const BookedReminderAction action : allCases<BookedReminderAction>())
        bookedTitles.append(displayName(action));
    QWidget *booked =
        radioRow(QStringLiteral("When session is booked:"),
                 QStringLiteral("Booked reminder action"), bookedTitles, m_bookedRadios);
    findable(*booked, QStringLiteral("reminders:booked"),
             QStringList{QStringLiteral("Behavior"), QStringLiteral("When session is booked:"),
                         bookedCaption} +
                 bookedTitles);
    section->body()->addWidget(caption(bookedCaption, section));
    for (qsizetype index = 0; index < m_bookedRadios.size(); ++index)
        connect(m_bookedRadios[index], &QRadioButton::clicked, this, [this, index] {
            m_botConfig.setBookedReminderAction(allCases<BookedReminderAction>().at(index));
            refreshOptions();
        });

    const QString conflictCaption =
        QStringLiteral("Applied during Sync when an unbooked session overlaps a session you've "
                       "already booked.");
    QStringList conflictTitles;
    for (const ConflictReminderAction action : allCases<ConflictReminderAction>())
        conflictTitles.append(displayName(action));
    QWidget *conflict =
        radioRow(QStringLiteral("When reminder conflicts with a booked session:"),
                 QStringLiteral("Conflict reminder action"), conflictTitles, m_conflictRadios);
    findable(*conflict, QStringLiteral("reminders:conflict"),
             QStringList{QStringLiteral("When reminder conflicts with a booked session:"),
                         conflictCaption} +
                 conflictTitles);
    section->body()->addWidget(caption(conflictCaption, section));
    for (qsizetype index = 0; index < m_conflictRadios.size(); ++index)
        connect(m_conflictRadios[index], &QRadioButton::clicked, this, [this, index] {
            m_botConfig.setConflictReminderAction(allCases<ConflictReminderAction>().at(index));
            refreshOptions();
        });
}

void RemindersSettingsView::buildManageReminders()
{
    FormSection *section = addSection(QStringLiteral("Manage Reminders"));
    m_includeCompleted = new QCheckBox(QStringLiteral("Include completed reminders"), section);
    AppFont::apply(*m_includeCompleted, TextStyle::body, std::nullopt, AppFont::Design::standard,
                   &m_services.defaults);
    section->body()->addWidget(m_includeCompleted);
    findable(*m_includeCompleted, placeId(__LINE__),
             {QStringLiteral("Manage Reminders"), QStringLiteral("Include completed reminders")});
    connect(m_includeCompleted, &QCheckBox::toggled, m_model.get(),
            &RemindersPageModel::setClearIncludeCompleted);

    auto *block = new QWidget(section);
    QHBoxLayout *layout = row(block, 8);
    m_clearButton = new QPushButton(block);
    m_clearResult = caption(QString(), block);
    layout->addWidget(m_clearButton, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addWidget(m_clearResult, 0, Qt::AlignVCenter);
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
                   &m_services.defaults);
    m_accessDetail = caption(QString(), texts);
    textLayout->addWidget(title);
    textLayout->addWidget(m_accessDetail);
    m_accessRing = new QFrame(block);
    m_accessRing->setObjectName(QStringLiteral("accessRing"));
    auto *ringLayout = new QHBoxLayout(m_accessRing);
    ringLayout->setContentsMargins(2, 2, 2, 2);
    m_accessButton = new QPushButton(m_accessRing);
    ringLayout->addWidget(m_accessButton);
    layout->addWidget(m_accessSymbol, 0, Qt::AlignVCenter);
    layout->addWidget(texts, 1, Qt::AlignVCenter);
    layout->addWidget(m_accessRing, 0, Qt::AlignVCenter);
    connect(m_accessButton, &QPushButton::clicked, this, &RemindersSettingsView::runAccessButton);
    section->body()->addWidget(block);
    findable(*block, placeId(__LINE__),
             {QStringLiteral("Permissions"), QStringLiteral("Reminders Access"),
              RemindersAccessModel::accessRow(AuthorizationStatus::fullAccess).detail,
              RemindersAccessModel::accessRow(AuthorizationStatus::notDetermined).detail,
              QStringLiteral("Allow Access"), QStringLiteral("Open Calendar Folder")});
}

void RemindersSettingsView::buildCancel()
{
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setAutoDefault(false);
    m_cancel->hide();
    connect(m_cancel, &QPushButton::clicked, m_model.get(), &RemindersPageModel::cancel);
}

void RemindersSettingsView::connectModel()
{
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
    connect(&access, &RemindersAccessModel::statusChanged, this, [this] {
        refreshAccess();
        refreshClearing();
    });
    connect(&access, &RemindersAccessModel::highlightChanged, this, [this] {
        refreshAccess();
        scrollToPermissionsIfNeeded();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    m_model->access().refresh();
            });
}

// MARK: showing

void RemindersSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_snapTaken)
        return;
    m_snapTaken = true;
    m_model->access().refresh();
    scrollToPermissionsIfNeeded();
}

void RemindersSettingsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCancel();
}

void RemindersSettingsView::placeCancel()
{
    m_cancel->adjustSize();
    m_cancel->move(width() - m_cancel->width() - 16, height() - m_cancel->height() - 12);
    m_cancel->raise();
}

void RemindersSettingsView::refreshOptions()
{
    const int days = m_botConfig.reminderLookAheadDays();
    setChecked(m_lookAheadRadios, int(ReminderOptionTexts::lookAheadChoices().indexOf(days)));
    m_lookAheadWarning->setVisible(ReminderOptionTexts::showsLookAheadWarning(days));

    const int minutes = m_botConfig.reminderOffsetMinutes();
    m_offsetMenu->setCurrentIndex(m_offsetMenu->findData(minutes));
    const QString description = ReminderOptionTexts::timingDescription(minutes);
    m_timingCaption->setText(description);
    m_timingFind->setTexts({QStringLiteral("Reminder Timing"),
                            QStringLiteral("Minutes before booking window opens"), description});

    if (!m_maxBookingsField->hasFocus() || !m_maxBookingsField->isModified())
        m_maxBookingsField->setText(NumberStepperModel::text(m_botConfig.maxBookingsPerWeek()));

    setChecked(m_bookedRadios,
               int(allCases<BookedReminderAction>().indexOf(m_botConfig.bookedReminderAction())));
    setChecked(m_conflictRadios, int(allCases<ConflictReminderAction>().indexOf(
                                     m_botConfig.conflictReminderAction())));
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
    m_clearButton->setIcon(
        clearing.isClearing() ? SymbolIcons::icon(QStringLiteral("progress.indicator")) : QIcon());
    m_clearResult->setText(clearing.clearResult().value_or(QString()));
    m_clearResult->setVisible(clearing.clearResult().has_value());
    m_clearCaption->setText(ReminderOptionTexts::clearCaption(m_model->clearIncludeCompleted()));
}

void RemindersSettingsView::refreshAccess()
{
    RemindersAccessModel &access = m_model->access();
    const RemindersAccessModel::AccessRow accessRow = access.accessRow();
    m_accessWarning->setVisible(access.needsAttention());
    m_accessSymbol->setPixmap(
        SymbolIcons::pixmap(accessRow.symbol, 20, accessRow.granted ? green : red));
    m_accessDetail->setText(accessRow.detail);
    m_accessButton->setText(accessRow.buttonTitle);
    m_accessButton->setVisible(accessRow.button != RemindersAccessModel::AccessButton::none);
    m_accessRing->setStyleSheet(
        access.isHighlighted()
            ? QStringLiteral("#accessRing { border: 1.5px solid #ff9500; border-radius: 4px; }")
            : QStringLiteral(
                  "#accessRing { border: 1.5px solid transparent; border-radius: 4px; }"));
}

void RemindersSettingsView::refreshDirty()
{
    m_cancel->setVisible(m_model->isDirty());
    placeCancel();
}

// MARK: actions

void RemindersSettingsView::commitMaxBookings()
{
    const NumberStepperModel::Commit commit = NumberStepperModel::commit(
        m_maxBookingsField->text(), m_botConfig.maxBookingsPerWeek(), maxBookingsRange);
    if (commit.value)
        m_botConfig.setMaxBookingsPerWeek(int(*commit.value));
    m_maxBookingsField->setText(commit.text);
    m_maxBookingsField->setModified(false);
}

void RemindersSettingsView::stepMaxBookings(int by)
{
    m_botConfig.setMaxBookingsPerWeek(
        int(NumberStepperModel::stepped(m_botConfig.maxBookingsPerWeek(), by, maxBookingsRange)));
    m_maxBookingsField->setText(NumberStepperModel::text(m_botConfig.maxBookingsPerWeek()));
}

void RemindersSettingsView::confirmClearReminders()
{
    if (std::optional<ConfirmationRequest> request = m_model->confirmClearReminders())
        ConfirmationSheetView::ask(std::move(*request), m_services.confirmations,
                                   m_services.defaults, this);
}

void RemindersSettingsView::runAccessButton()
{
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
    QTimer::singleShot(permissionsScrollDelayMs, this, [this] {
        QScrollBar *bar = m_scroll->verticalScrollBar();
        const int target = std::min(
            m_permissionsAnchor->mapTo(m_scroll->widget(), QPoint(0, 0)).y(), bar->maximum());
        // Reduce Motion has no desktop setting here and reads as off.
        auto *animation = new QPropertyAnimation(bar, "value", this);
        animation->setDuration(scrollAnimationMs);
        animation->setEndValue(target);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}
