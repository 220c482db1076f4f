/*
 * Shows the state of calendar access, the account and the clean-up options, and turns clicks into
 * coroutines run on a view model. A click goes through start(), the model changes and signals, and
 * the show methods redraw from the model and m_calendarStatus. That cached status enables the
 * picker and the delete button, so later reads go through readStatus, which redraws at once. Work
 * on the model keeps the model alive by itself, because the page can be destroyed while a load,
 * move or deletion is still running.
 */
#include "Views/Settings/Calendar/CalendarSettingsView.h"

#include "Platform/DebugLogService.h"
#include "Platform/EventStore/EventStore.h"
#include "Platform/EventStore/FileEventStoreAccess.h"
#include "Platform/KeepingAlive.h"
#include "Platform/SystemClock.h"
#include "Platform/SystemSleeper.h"
#include "Platform/UserDefaults.h"
#include "Services/EventStore/CalendarSyncService.h"
#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "Stores/ConfirmationPreferenceStore.h"
#include "Stores/LogStore.h"
#include "ViewModels/Calendar/CalendarSettingsViewModel.h"
#include "Views/Motion.h"
#include "Views/Palette.h"
#include "Views/Settings/Booking/PageForm.h"
#include "Views/Settings/Calendar/DeleteCalendarEventsConfirmView.h"
#include "Views/Settings/Components/BusyIndicator.h"
#include "Views/Settings/Components/RowActivatingLabeledContent.h"
#include "Views/Settings/Components/WholeRowToggleStyle.h"
#include "Views/Settings/Findable.h"
#include "Views/SymbolIcons.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Most of these texts are used twice, once in a label or button and once in the list given to
// Findable. Sharing the constant keeps the two the same.
const QStringList howItWorks{
    QStringLiteral("Creates one calendar per club (\"Pickleball @ Elmstead 1\", etc.) and adds "
                   "your booked sessions."),
    QStringLiteral("Every sync updates existing events — titles, times, and court numbers are "
                   "always current."),
    QStringLiteral("Cancelling a registration in Velocour removes the calendar event on the next "
                   "sync.")};
const QString grantedText = QStringLiteral("Access granted — events can be created and updated.");
const QString requiredText =
    QStringLiteral("Access required to create and update events in the calendar folder.");
const QString allowAccess = QStringLiteral("Allow Access");
const QString openFolder = QStringLiteral("Open Calendar Folder");
const QString pickerCaption = QStringLiteral(
    "Where the Pickleball calendars live. Choosing another account moves every event "
    "the app created, past and upcoming.");
const QString removePastTitle = QStringLiteral("Remove past sessions during sync");
const QString removePastCaption = QStringLiteral(
    "Every sync — Sync Now, right-click on the tray icon, and the sync on launch — deletes "
    "calendar events for sessions that have already ended (up to a year back). Booking doesn't.");
const QString deleteTitle = QStringLiteral("Delete Pickleball Calendar Events");
const QString deleteCaption =
    QStringLiteral("Removes events this app created across all \"Pickleball @ ...\" calendars. "
                   "Useful for a clean slate before re-syncing.");

// Without a result the label is hidden and its old text left alone. The colour depends on the
// leading ✓ alone: a success message must start with it, and any other text turns red.
void showResult(QLabel &label, const std::optional<QString> &result)
{
    label.setVisible(result.has_value());
    if (!result)
        return;
    label.setText(*result);
    PageForm::setTextColor(label, result->startsWith(QStringLiteral("✓"))
                                      ? Palette::color(Palette::NamedColor::green)
                                      : Palette::color(Palette::NamedColor::red));
}

// Adds a plain "s" for every count but 1, so 0 gives "0 Events"; nouns with another plural don't
// fit.
QString plural(int count, const QString &singular)
{
    return QString::number(count) + QLatin1Char(' ') + singular +
           (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

// The services parameter is moved from, so the model and the first status are taken from
// m_services. That needs m_services to be declared before m_model and m_calendarStatus in the
// class, since members are initialised in order of declaration.
CalendarSettingsView::CalendarSettingsView(AppStore &appState, BotConfigStore &botConfig,
                                           Services services, QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_botConfig(&botConfig)
    , m_services(std::move(services))
    , m_model(std::make_shared<CalendarSettingsViewModel>(m_services.calendarSyncService,
                                                          m_services.logStore, m_services.clock,
                                                          m_services.sleeper))
    , m_tasks([](const QString &what, const QString &error) {
        DebugLogService::shared().log(DebugLogService::Level::error, QStringLiteral("app"),
                                      what + QStringLiteral(" failed: ") + error);
    })
    , m_calendarStatus(m_services.access.status(EntityType::event))
{
    // The sections are built before any signal is connected, because the handlers use the widgets
    // without checking for null.
    QVBoxLayout *column = PageForm::scrollingColumn(*this, m_scrollArea);
    buildHowItWorks(*column);
    buildPermissions(*column);
    buildOptions(*column);
    buildDangerZone(*column);
    column->addStretch(1);

    const CalendarSettingsViewModel *model = m_model.get();
    connect(model, &CalendarSettingsViewModel::accountsChanged, this,
            &CalendarSettingsView::fillPicker);
    connect(model, &CalendarSettingsViewModel::currentAccountIdChanged, this,
            &CalendarSettingsView::fillPicker);
    // While a move runs the picker may show the account the user picked. When it ends, well or
    // not, the picker goes back to whatever the model now holds as current.
    connect(model, &CalendarSettingsViewModel::isMovingChanged, this, [this] {
        if (!m_model->isMoving())
            selectCurrentAccount();
        showMoveState();
    });
    connect(model, &CalendarSettingsViewModel::moveResultChanged, this,
            &CalendarSettingsView::showMoveState);
    connect(model, &CalendarSettingsViewModel::pendingMoveChanged, this,
            &CalendarSettingsView::showPendingMove);
    connect(model, &CalendarSettingsViewModel::isClearingChanged, this,
            &CalendarSettingsView::showClearState);
    connect(model, &CalendarSettingsViewModel::clearResultChanged, this,
            &CalendarSettingsView::showClearState);
    // The highlight decides the outline and the warning, so both are redrawn before the page
    // scrolls to them.
    connect(&appState, &AppStore::settingsHighlightChanged, this, [this] {
        showStatus();
        scrollToPermissionsIfNeeded();
    });
    // Access may have changed while another program was in front, so it is read again each time
    // the app becomes active.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    refreshStatus();
            });
    // The signals report later changes; the starting state has to be drawn by hand.
    fillPicker();
    showStatus();
    showClearState();
}

CalendarSettingsView::~CalendarSettingsView()
{
    // Ends a wait for calendar access that is still polling. The tasks on the model don't use this
    // token, so a move or deletion under way isn't cancelled by it.
    m_pageToken.cancel();
}

void CalendarSettingsView::buildHowItWorks(QVBoxLayout &column)
{
    QWidget *block = nullptr;
    QVBoxLayout *body =
        PageForm::section(column, QStringLiteral("How It Works"), 6, m_services.defaults, &block);
    for (const QString &text : howItWorks) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(PageForm::label(QStringLiteral("•"), m_services.defaults), 0, Qt::AlignTop);
        row->addWidget(PageForm::label(text, m_services.defaults, TextStyle::caption, true), 1);
        body->addLayout(row);
    }
    Findable::attach(*block, m_appState, QStringLiteral("calendar.howItWorks"),
                     QStringList{QStringLiteral("How It Works")} + howItWorks);
}

void CalendarSettingsView::buildPermissions(QVBoxLayout &column)
{
    QWidget *block = nullptr;
    QVBoxLayout *body =
        PageForm::section(column, QStringLiteral("Permissions"), 4, m_services.defaults, &block);
    // A marker of no height at the top of the section. It gives the scroll a target that is there
    // whether or not the warning below it is visible.
    m_anchor = new QWidget;
    m_anchor->setFixedHeight(0);
    body->addWidget(m_anchor);

    m_warning = new QWidget;
    auto *warningRow = new QHBoxLayout(m_warning);
    warningRow->setContentsMargins(0, 2, 0, 2);
    warningRow->setSpacing(8);
    auto *warningIcon = new QLabel;
    warningIcon->setPixmap(SymbolIcons::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 14,
                                               Palette::color(Palette::NamedColor::orange)));
    QLabel *warningText = PageForm::label(QStringLiteral("Calendar access is required to sync."),
                                          m_services.defaults, TextStyle::caption);
    PageForm::setTextColor(*warningText, Palette::color(Palette::NamedColor::orange));
    warningRow->addWidget(warningIcon);
    warningRow->addWidget(warningText, 1);
    body->addWidget(m_warning);

    auto *status = new QWidget;
    auto *row = new QHBoxLayout(status);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(10);
    m_statusIcon = new QLabel;
    row->addWidget(m_statusIcon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(PageForm::label(QStringLiteral("Calendar Access"), m_services.defaults,
                                     TextStyle::body, false, QFont::Medium));
    m_statusText = PageForm::label(QString(), m_services.defaults, TextStyle::caption, true);
    texts->addWidget(m_statusText);
    row->addLayout(texts, 1);
    // It has no title yet: showStatus sets the text, the outline and the visibility from the
    // current access.
    m_accessButton = new QPushButton;
    // Return presses it as Space does once it has the focus.
    m_accessButton->setAutoDefault(true);
    row->addWidget(m_accessButton, 0, Qt::AlignVCenter);
    body->addWidget(status);
    connect(m_accessButton, &QPushButton::clicked, this,
            &CalendarSettingsView::accessButtonPressed);
    m_accessButton->installEventFilter(this);
    // Both status texts and both button titles are listed although one of each shows at a time, so
    // the row can be found in either state.
    Findable::attach(*status, m_appState, QStringLiteral("calendar.access"),
                     {QStringLiteral("Permissions"), QStringLiteral("Calendar Access"), grantedText,
                      requiredText, allowAccess, openFolder});
}

void CalendarSettingsView::buildOptions(QVBoxLayout &column)
{
    QWidget *block = nullptr;
    QVBoxLayout *body =
        PageForm::section(column, QStringLiteral("Options"), 10, m_services.defaults, &block);
    auto *account = new QWidget;
    auto *accountColumn = new QVBoxLayout(account);
    accountColumn->setContentsMargins(0, 0, 0, 0);
    accountColumn->setSpacing(6);
    auto *labelSide = new QWidget;
    auto *label = new QVBoxLayout(labelSide);
    label->setContentsMargins(0, 0, 0, 0);
    label->setSpacing(2);
    QLabel *title = PageForm::label(QStringLiteral("Calendar account"), m_services.defaults);
    label->addWidget(title);
    label->addWidget(PageForm::label(pickerCaption, m_services.defaults, TextStyle::caption, true));
    m_picker = new QComboBox;
    // Filled after it first shows, when access is granted: it grows to its longest account.
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_picker->setAccessibleName(QStringLiteral("Calendar account"));
    title->setBuddy(m_picker);
    accountColumn->addWidget(new RowActivatingLabeledContent(labelSide, m_picker));

    m_moving = new QWidget;
    auto *movingRow = new QHBoxLayout(m_moving);
    movingRow->setContentsMargins(0, 0, 0, 0);
    movingRow->setSpacing(6);
    movingRow->addWidget(new BusyIndicator(nullptr, 11), 0, Qt::AlignVCenter);
    movingRow->addWidget(PageForm::label(QStringLiteral("Moving events…"), m_services.defaults,
                                         TextStyle::caption, true));
    m_moving->setVisible(false);
    accountColumn->addWidget(m_moving);
    m_moveResult = PageForm::label(QString(), m_services.defaults, TextStyle::caption);
    m_moveResult->setVisible(false);
    accountColumn->addWidget(m_moveResult);
    body->addWidget(account);
    // activated fires when the user chooses an item and not for setCurrentIndex, so reselecting
    // from code can't start a move.
    connect(m_picker, &QComboBox::activated, this, &CalendarSettingsView::accountPicked);
    // The texts are left empty here because they include the account names; fillPicker sets them
    // on every fill.
    m_accountFind = Findable::attach(*account, m_appState, QStringLiteral("calendar.account"), {});

    auto *removePast = new QWidget;
    auto *removeColumn = new QVBoxLayout(removePast);
    removeColumn->setContentsMargins(0, 0, 0, 0);
    m_removePast =
        PageForm::switchRow(*removeColumn, removePastTitle, removePastCaption, m_services.defaults);
    body->addWidget(removePast);
    // The stored value is set before the connection is made, so showing it doesn't write it back.
    // m_botConfig was set from a reference and can't be null yet; the handler runs later, when the
    // store may be gone, and checks.
    m_removePast->setOn(m_botConfig->removePastCalendarEvents());
    connect(m_removePast, &WholeRowToggleStyle::toggled, this, [this](bool on) {
        if (m_botConfig)
            CalendarSettingsViewModel::setRemovePastEvents(*m_botConfig, on);
    });
    Findable::attach(*removePast, m_appState, QStringLiteral("calendar.removePast"),
                     {removePastTitle, removePastCaption});
}

void CalendarSettingsView::buildDangerZone(QVBoxLayout &column)
{
    QWidget *block = nullptr;
    QVBoxLayout *body =
        PageForm::section(column, QStringLiteral("Danger Zone"), 10, m_services.defaults, &block);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(
        PageForm::label(deleteTitle, m_services.defaults, TextStyle::body, false, QFont::Medium));
    texts->addWidget(PageForm::label(deleteCaption, m_services.defaults, TextStyle::caption, true));
    body->addLayout(texts);
    m_clearResult = PageForm::label(QString(), m_services.defaults, TextStyle::caption);
    body->addWidget(m_clearResult);
    // The button's title and the visibility of the spinner come from showClearState, which the
    // constructor calls once the page is built.
    m_deleteButton = new QPushButton;
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(6);
    buttonRow->addWidget(m_deleteButton);
    m_clearingSpinner = new BusyIndicator(nullptr, 11);
    buttonRow->addWidget(m_clearingSpinner);
    buttonRow->addStretch(1);
    body->addLayout(buttonRow);
    connect(m_deleteButton, &QPushButton::clicked, this, &CalendarSettingsView::deletePressed);
    // The last text isn't drawn on the page; it stands for the includePast choice that the
    // confirmation sheet hands back.
    Findable::attach(*block, m_appState, QStringLiteral("calendar.danger"),
                     {QStringLiteral("Danger Zone"), deleteTitle, deleteCaption,
                      QStringLiteral("Include past events")});
}

// One condition serves the outline, the warning and the scroll, so the three can't disagree about
// why the page was opened.
bool CalendarSettingsView::accessButtonOutlined() const
{
    return m_appState.settingsHighlight() == AppStore::SettingsHighlight::calendarPermission;
}

// Walks up to the nearest folder that exists, so there is something to open even before the
// calendar folder is created. With nothing below /home/u, the path /home/u/a/b goes to /home/u/a
// and then to /home/u. The root is its own parent, which ends the loop.
QString CalendarSettingsView::existingFolder(const QString &path)
{
    QString folder = QDir::cleanPath(path);
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    return folder;
}

// A widget gets this event each time it is shown again. m_shown limits the scroll and the first
// loading to the first time; later changes in access are picked up when the app becomes active.
void CalendarSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    refreshStatus();
    scrollToPermissionsIfNeeded();
    startLoadingAccounts();
}

// The filter sits on the access button. Returning true ends the key press here, so the button
// doesn't handle it a second time and a surrounding dialog doesn't press its default button.
// Keypad Enter counts as Return.
bool CalendarSettingsView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_accessButton) {
                accessButtonPressed();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Accounts are loaded on the change to full access, not on each check, so switching back to the
// app with access unchanged doesn't reload them.
void CalendarSettingsView::refreshStatus()
{
    if (readStatus())
        startLoadingAccounts();
}

// Returns true just for the step into full access, which is why the old status is noted before it
// is overwritten. Denied to full gives true; full to full and full to denied give false. The page
// is redrawn in each case.
bool CalendarSettingsView::readStatus()
{
    const bool wasFull = m_calendarStatus == AuthorizationStatus::fullAccess;
    m_calendarStatus = m_services.access.status(EntityType::event);
    showStatus();
    return !wasFull && m_calendarStatus == AuthorizationStatus::fullAccess;
}

void CalendarSettingsView::showStatus()
{
    const bool full = m_calendarStatus == AuthorizationStatus::fullAccess;
    m_statusIcon->setPixmap(SymbolIcons::pixmap(
        full ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.circle.fill"), 20,
        full ? Palette::color(Palette::NamedColor::green)
             : Palette::color(Palette::NamedColor::red)));
    m_statusText->setText(full ? grantedText : requiredText);
    // accessButtonPressed tests the same two states to choose between opening the folder and
    // asking for access. The two tests must stay alike, or the button's title would promise
    // something else than it does.
    const bool refused = m_calendarStatus == AuthorizationStatus::denied ||
                         m_calendarStatus == AuthorizationStatus::restricted;
    m_accessButton->setVisible(!full);
    m_accessButton->setText(refused ? openFolder : allowAccess);
    m_accessButton->setStyleSheet(
        accessButtonOutlined()
            ? QStringLiteral("QPushButton { border: 1.5px solid #FF9500; border-radius: 4px; "
                             "padding: 3px 10px; }")
            : QString());
    m_warning->setVisible(accessButtonOutlined() && !full);
    // Both of these enable controls by m_calendarStatus, so a change of access has to reach them
    // as well.
    showMoveState();
    showClearState();
}

void CalendarSettingsView::scrollToPermissionsIfNeeded()
{
    if (!accessButtonOutlined() || m_calendarStatus == AuthorizationStatus::fullAccess)
        return;
    // With the page as context object the timer is dropped if the page is destroyed first. Access
    // may also be granted during the delay, which hides the button, hence the check before it
    // takes the focus.
    QTimer::singleShot(scrollDelay, this, [this] {
        Motion::scrollToTop(*m_scrollArea, *m_anchor);
        // The page was opened to ask for this: the keyboard is ready to press it.
        if (m_accessButton->isVisible())
            m_accessButton->setFocus(Qt::OtherFocusReason);
    });
}

void CalendarSettingsView::accessButtonPressed()
{
    if (m_calendarStatus == AuthorizationStatus::denied ||
        m_calendarStatus == AuthorizationStatus::restricted) {
        // openFolder may be empty, and then a press in these states does nothing.
        if (m_services.openFolder)
            m_services.openFolder(existingFolder(m_services.rootPath));
        return;
    }
    requestAccess();
}

// A request that falls short of full access still refreshes the status, so the button can change
// from asking to opening the folder. After a grant the highlight is cleared, which takes away the
// outline and the warning, and the poll waits until the status itself reads as full.
void CalendarSettingsView::requestAccess()
{
    if (m_services.access.request(EntityType::event) != AuthorizationStatus::fullAccess) {
        refreshStatus();
        return;
    }
    m_appState.setSettingsHighlight(std::nullopt);
    start(pollUntilAccessGranted(this, &m_services.sleeper, m_pageToken),
          QStringLiteral("Waiting for calendar access"));
}

// Waits for access to show up in the status, reading it up to pollChecks times. It takes the page
// as a QPointer, and the sleeper and token as arguments, because it resumes after sleeps during
// which the page may have been destroyed; the page is tested at the top of each round before it is
// used. The sleeper is a plain pointer and must outlive the poll.
QCoro::Task<> CalendarSettingsView::pollUntilAccessGranted(QPointer<CalendarSettingsView> page,
                                                           Sleeper *sleeper,
                                                           CancellationToken token)
{
    for (int check = 1; check <= pollChecks; ++check) {
        if (!page)
            co_return;
        if (page->readStatus())
            page->startLoadingAccounts();
        // The last check ends the poll without another sleep: with pollChecks at 3 there would be
        // three reads and two sleeps.
        if (page->m_calendarStatus == AuthorizationStatus::fullAccess || check == pollChecks)
            co_return;
        try {
            co_await sleeper->sleep(pollInterval, token);
        } catch (const CancellationError &) {
            co_return;
        }
        // The sleep may end normally although the token was cancelled in the meantime, so the
        // token is tested as well as the exception.
        if (token.isCancelled())
            co_return;
    }
}

// Without a config store the load runs as if no account had been stored. The task shares ownership
// of the model, so it can finish after the page is gone.
void CalendarSettingsView::startLoadingAccounts()
{
    const std::optional<QString> stored =
        m_botConfig ? m_botConfig->calendarAccountId() : std::nullopt;
    start(keepingAlive(m_model, m_model->loadAccounts(stored)),
          QStringLiteral("Loading calendar accounts"));
}

// Runs for a new account list as well as for a new current account, and rebuilds the picker from
// nothing each time. The blocker keeps the passing states, such as the empty list, from being
// signalled.
void CalendarSettingsView::fillPicker()
{
    const QSignalBlocker blocker(m_picker);
    m_picker->clear();
    // As long as no account is current, a dash with an empty id takes its place.
    // selectCurrentAccount then searches for the empty id and lands on this row.
    if (!m_model->currentAccountId())
        m_picker->addItem(QStringLiteral("—"), QString());
    QStringList names;
    for (const CalendarAccount &account : m_model->accounts()) {
        m_picker->addItem(account.displayName(), account.id);
        names << account.displayName();
    }
    // The names are set again after each fill, so the texts given to Findable follow the accounts
    // on offer.
    m_accountFind->setTexts({QStringLiteral("Calendar account"), pickerCaption, names.join(u' ')});
    selectCurrentAccount();
    showMoveState();
}

// Puts the picker back to the model's account, whatever the user last chose in it. If that account
// isn't in the list, findData gives -1 and nothing is selected.
void CalendarSettingsView::selectCurrentAccount()
{
    const QSignalBlocker blocker(m_picker);
    m_picker->setCurrentIndex(m_picker->findData(m_model->currentAccountId().value_or(QString())));
}

// The dash row, with its empty id, and the account already in use are ignored. By now the picker
// shows the new choice although the model hasn't taken it over; the end of a move or a cancelled
// alert brings it back in line.
void CalendarSettingsView::accountPicked(int index)
{
    const QString id = m_picker->itemData(index).toString();
    if (id.isEmpty() || id == m_model->currentAccountId())
        return;
    start(keepingAlive(m_model, m_model->requestAccount(id, m_botConfig)),
          QStringLiteral("Changing the calendar account"));
}

// Also runs when the pending move is cleared, and then has nothing to ask. A set m_moveAlert means
// that the question is already on screen, so a second one isn't stacked on it.
void CalendarSettingsView::showPendingMove()
{
    const std::optional<CalendarSettingsViewModel::PendingMove> &pending = m_model->pendingMove();
    if (!pending || m_moveAlert)
        return;
    auto *alert = new QMessageBox(this);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setIcon(QMessageBox::Question);
    alert->setWindowTitle(QStringLiteral("Move pickleball events?"));
    alert->setTextFormat(Qt::PlainText);
    alert->setText(QStringLiteral("Move pickleball events?"));
    alert->setInformativeText(
        QStringLiteral("Every event the app created (") + QString::number(pending->eventCount) +
        QStringLiteral(", past and upcoming) moves to ") + pending->account.displayName() +
        QStringLiteral(". Old Pickleball calendars are deleted once empty; events you added "
                       "yourself are never touched."));
    // The account's name comes from a file: never read as markup.
    if (auto *informative =
            alert->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    // The button repeats the count, so 1 reads "Move 1 Event" and 12 reads "Move 12 Events".
    QPushButton *move = alert->addButton(QStringLiteral("Move ") +
                                             plural(pending->eventCount, QStringLiteral("Event")),
                                         QMessageBox::AcceptRole);
    alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    alert->setDefaultButton(move);
    // Cancel and Escape end here too, with a button other than move, and are passed on as null.
    // The pointers are good at this point because the alert is deleted later, after it has closed.
    connect(alert, &QMessageBox::finished, this, [this, alert, move] {
        moveAlertFinished(alert->clickedButton() == move ? move : nullptr);
    });
    m_moveAlert = alert;
    // open() returns at once, unlike exec(), so the answer arrives through finished and the app's
    // event loop isn't nested.
    alert->open();
}

void CalendarSettingsView::moveAlertFinished(QAbstractButton *moveButton)
{
    // This is a copy rather than a reference into the model, so it stays valid if the model clears
    // its own pending move. If none is pending any more, pressing Move counts as cancelling.
    const std::optional<CalendarSettingsViewModel::PendingMove> pending = m_model->pendingMove();
    if (!moveButton || !pending) {
        cancelPendingMove();
        return;
    }
    start(keepingAlive(m_model, m_model->confirmMove(*pending, m_botConfig)),
          QStringLiteral("Moving the calendar events"));
}

// The picker still shows the refused account after the pending move is cleared, so it is set back
// by hand.
void CalendarSettingsView::cancelPendingMove()
{
    m_model->setPendingMove(std::nullopt);
    selectCurrentAccount();
}

// The picker needs full access, no move under way and at least one account. Each of these can
// change by itself, so this runs from showStatus, from the move signals and from fillPicker.
void CalendarSettingsView::showMoveState()
{
    m_moving->setVisible(m_model->isMoving());
    showResult(*m_moveResult, m_model->moveResult());
    m_picker->setEnabled(m_calendarStatus == AuthorizationStatus::fullAccess &&
                         !m_model->isMoving() && !m_model->accounts().isEmpty());
}

// The result of an earlier deletion is dismissed first, so it doesn't stand beside the new
// question or the new run.
void CalendarSettingsView::deletePressed()
{
    m_model->dismissClearResult();
    if (!m_services.preferences.isSkipped(
            ConfirmationPreferenceStore::Kind::deleteCalendarEvents)) {
        // The sheet answers later, through the callback. The QPointer makes that answer do nothing
        // if the page has been destroyed by then.
        const QPointer<CalendarSettingsView> page(this);
        auto *sheet = new DeleteCalendarEventsConfirmView(
            [page](bool includePast) {
                if (page)
                    page->startClearing(includePast);
            },
            m_services.preferences, m_services.defaults, this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        m_deleteSheet = sheet;
        sheet->open();
        return;
    }
    // With the question skipped, the stored choice about past events stands in for the sheet's
    // answer.
    startClearing(m_services.preferences.deleteEventsIncludePast());
}

// Both ways through deletePressed end here. Nothing on the page is changed directly: the button
// and the spinner follow when the model signals that clearing has begun.
void CalendarSettingsView::startClearing(bool includePast)
{
    start(keepingAlive(m_model, m_model->clearAllEvents(includePast)),
          QStringLiteral("Deleting the calendar events"));
}

// The button is off without full access and also while a deletion runs, so a second one can't be
// started from it. It is called from showStatus too, because access is part of that condition.
void CalendarSettingsView::showClearState()
{
    const bool clearing = m_model->isClearing();
    m_deleteButton->setText(clearing ? QStringLiteral("Deleting…")
                                     : QStringLiteral("Delete Pickleball Events…"));
    m_deleteButton->setEnabled(!clearing && m_calendarStatus == AuthorizationStatus::fullAccess);
    m_clearingSpinner->setVisible(clearing);
    showResult(*m_clearResult, m_model->clearResult());
}

// The coroutines of this page are all started here, so their failures end up in one log. The name
// given as what opens the message, as in "Moving the calendar events failed: " followed by the
// error.
void CalendarSettingsView::start(QCoro::Task<> task, QString what)
{
    m_tasks.start(std::move(task), std::move(what));
}
