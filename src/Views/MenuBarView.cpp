/*
 * Builds the tray panel and keeps it in step with its view model. Clicks and toggles go to the
 * model, apart from Quit, which leaves as a signal; the model's change signal then makes the panel
 * read its texts, symbols and enabled states again. A separate signal swaps the menu for the
 * missed-booking picker. Labels and toggle rows are registered with a text style as they are
 * built, so one pass can resize them when the stored text size changes.
 */
#include "Views/MenuBarView.h"

#include "Platform/UserDefaults.h"
#include "ViewModels/MenuBarViewModel.h"
#include "ViewModels/TextSize.h"
#include "Views/BookingFlow/BookMissedPickerView.h"
#include "Views/MenuRowButton.h"
#include "Views/MenuToggleRow.h"
#include "Views/Motion.h"
#include "Views/PopupAccessibility.h"
#include "Views/Settings/Components/BusyIndicator.h"
#include "Views/SymbolIcons.h"
#include "Views/TintedSymbol.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int symbolSize = 14;
// The bar counts in thousandths, so its value can be animated smoothly in whole numbers.
constexpr int progressSteps = 1000;
const QColor orange(255, 149, 0);
const QColor red(255, 59, 48);
const QColor green(52, 199, 89);

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: rgba(128, 128, 128, 90);"));
    return line;
}

// Plain text format keeps QLabel from detecting markup, so a text with angle brackets shows as
// written.
QLabel *plainLabel(const QString &text = {})
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

MenuBarView::MenuBarView(MenuBarViewModel &model, UserDefaults &defaults, const Clock &clock,
                         QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_defaults(defaults)
    , m_clock(clock)
{
    // Built here, once every member the rows register with exists.
    m_menu = buildMenu();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Ties the panel to its layout's size hint, so it grows and shrinks as rows, captions or faces
    // show and hide, and can't be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_menu);
    setWindowTitle(noTrayTitle);
    setAccessibleName(noTrayTitle);
    PopupAccessibility::expose(*this);

    connect(&model, &MenuBarViewModel::changed, this, &MenuBarView::refresh);
    connect(&model, &MenuBarViewModel::faceChanged, this, &MenuBarView::refreshFace);
    connect(&defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == TextSize::offsetKey)
            applyTextSize();
    });
    // Both shortcuts click the row rather than call its target, so they take the same path as the
    // mouse and do nothing while the row is disabled.
    auto *settingsShortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+,")), this);
    connect(settingsShortcut, &QShortcut::activated, m_settingsRow, &QAbstractButton::click);
    auto *quitShortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), this);
    connect(quitShortcut, &QShortcut::activated, m_quitRow, &QAbstractButton::click);
    applyTextSize();
    refresh();
}

// Creates the rows in the order they appear and fills the member pointers that the shortcuts, the
// text sizing and the refresh use, so it has to run before any of them.
QWidget *MenuBarView::buildMenu()
{
    auto *menu = new QWidget;
    menu->setFixedWidth(menuWidth);
    auto *column = new QVBoxLayout(menu);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header());
    column->addWidget(divider());

    m_sync = captionedRow(QStringLiteral("Sync"));
    m_syncRow = m_sync.row;
    column->addWidget(m_syncRow);
    m_progressHolder = new QWidget;
    auto *progressLayout = new QVBoxLayout(m_progressHolder);
    progressLayout->setContentsMargins(16, 0, 16, 4);
    m_progress = new QProgressBar;
    m_progress->setRange(0, progressSteps);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    progressLayout->addWidget(m_progress);
    // The progress fade fetches this effect with a static cast, so the holder must keep an effect
    // of exactly this kind.
    m_progressHolder->setGraphicsEffect(new QGraphicsOpacityEffect(m_progressHolder));
    m_progressHolder->hide();
    column->addWidget(m_progressHolder);
    connect(m_syncRow, &QAbstractButton::clicked, &m_model, &MenuBarViewModel::clickSync);

    m_calendarRow = new MenuToggleRow(QStringLiteral("Calendar Sync"));
    m_remindersRow = new MenuToggleRow(QStringLiteral("Reminder Sync"));
    styled(m_calendarRow, TextStyle::body);
    styled(m_remindersRow, TextStyle::body);
    connect(m_calendarRow, &MenuToggleRow::flipped, &m_model, &MenuBarViewModel::setSyncCalendar);
    connect(m_remindersRow, &MenuToggleRow::flipped, &m_model, &MenuBarViewModel::setSyncReminders);
    column->addWidget(m_calendarRow);
    column->addWidget(m_remindersRow);
    column->addWidget(divider());

    m_bookNow = captionedRow(QStringLiteral("Book Now"));
    m_bookNowRow = m_bookNow.row;
    connect(m_bookNowRow, &QAbstractButton::clicked, &m_model, &MenuBarViewModel::clickBookNow);
    column->addWidget(m_bookNowRow);
    m_bookMissed = captionedRow(QStringLiteral("Book Missed"));
    m_bookMissedRow = m_bookMissed.row;
    // The running row turns a spinner where its symbol was.
    m_bookMissedSpinner = new BusyIndicator(nullptr, symbolSize);
    m_bookMissedSpinner->hide();
    // The line holds symbol, title and stretch, so index 1 lies between symbol and title. As only
    // one of symbol and spinner is visible at a time, the spinner appears in the symbol's place.
    m_bookMissed.line->insertWidget(1, m_bookMissedSpinner);
    connect(m_bookMissedRow, &QAbstractButton::clicked, &m_model,
            &MenuBarViewModel::openBookMissed);
    column->addWidget(m_bookMissedRow);
    column->addWidget(divider());

    m_settingsRow = plainRow(QStringLiteral("Settings..."));
    connect(m_settingsRow, &QAbstractButton::clicked, &m_model, &MenuBarViewModel::openSettings);
    m_logsRow = plainRow(QStringLiteral("Logs..."));
    connect(m_logsRow, &QAbstractButton::clicked, &m_model, &MenuBarViewModel::openLogs);
    m_updateRow = new MenuRowButton;
    m_updateRow->contentLayout()->addWidget(updateRowContent(), 1);
    connect(m_updateRow, &QAbstractButton::clicked, &m_model, &MenuBarViewModel::checkForUpdates);
    column->addWidget(m_settingsRow);
    column->addWidget(m_logsRow);
    column->addWidget(m_updateRow);
    column->addWidget(divider());

    m_quitRow = plainRow(QStringLiteral("Quit Ondrel"));
    m_quitRow->setRunsOnReturn(false);
    // The view doesn't quit by itself; whoever listens to this signal decides what happens.
    connect(m_quitRow, &QAbstractButton::clicked, this, &MenuBarView::quitRequested);
    column->addWidget(m_quitRow);
    return menu;
}

QWidget *MenuBarView::header()
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(8);
    m_headerSymbol = new QLabel;
    m_headerTitle = plainLabel(QStringLiteral("Ondrel"));
    styled(m_headerTitle, TextStyle::headline);
    row->addWidget(m_headerSymbol);
    row->addWidget(m_headerTitle);
    row->addStretch(1);
    return box;
}

// Makes a clickable row with a small faded caption above a symbol and title. It returns pointers
// to the parts so that the refresh can rewrite them; the widgets themselves belong to the button.
MenuBarView::CaptionedRow MenuBarView::captionedRow(const QString &text)
{
    auto *button = new MenuRowButton;
    auto *content = new QWidget;
    // Covers the labels inside as well, so clicks anywhere on the content reach the button
    // beneath.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    QLabel *caption = plainLabel();
    styled(caption, TextStyle::caption);
    auto *faded = new QGraphicsOpacityEffect(caption);
    faded->setOpacity(0.7);
    caption->setGraphicsEffect(faded);
    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    auto *symbol = new TintedSymbol(symbolSize);
    QLabel *title = plainLabel(text);
    styled(title, TextStyle::body);
    line->addWidget(symbol);
    line->addWidget(title);
    line->addStretch(1);
    column->addWidget(caption);
    column->addLayout(line);
    button->contentLayout()->addWidget(content, 1);
    button->setAccessibleName(text);
    // The parts are matched by position, so this order must follow the struct's.
    return {button, caption, symbol, title, line};
}

MenuRowButton *MenuBarView::plainRow(const QString &text)
{
    auto *button = new MenuRowButton;
    QLabel *title = plainLabel(text);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    styled(title, TextStyle::body);
    button->contentLayout()->addWidget(title, 1);
    button->setAccessibleName(text);
    return button;
}

QWidget *MenuBarView::updateRowContent()
{
    auto *content = new QWidget;
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_updateDot = new QLabel;
    QPixmap dot(7, 7);
    // A new pixmap's content is undefined, so it is cleared before the dot is drawn.
    dot.fill(Qt::transparent);
    {
        // The inner block ends the painter before the label takes the pixmap, which must not be
        // copied while it is being painted on.
        QPainter painter(&dot);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(orange);
        painter.drawEllipse(QRectF(0, 0, 7, 7));
    }
    m_updateDot->setPixmap(dot);
    m_updateText = plainLabel();
    styled(m_updateText, TextStyle::body);
    row->addWidget(m_updateDot);
    row->addWidget(m_updateText);
    row->addStretch(1);
    return content;
}

// Only records the widget and its style. The font is set by the next text size pass, so a widget
// registered after construction keeps its default font until then.
QWidget *MenuBarView::styled(QWidget *widget, TextStyle style)
{
    m_styled.emplace_back(widget, style);
    return widget;
}

// Takes a fraction from 0 to 1, or nothing when no progress is to show. The fade runs only when
// that changes between something and nothing; the value moves separately.
void MenuBarView::showProgress(const std::optional<double> &progress)
{
    if (progress.has_value() != m_progressShown) {
        m_progressShown = progress.has_value();
        // The bar fades and the column closes or opens around it; hidden once it has gone.
        auto *fade = static_cast<QGraphicsOpacityEffect *>(m_progressHolder->graphicsEffect());
        // Taken from the size hint, since the current height may be partway through an earlier
        // animation.
        const int height = m_progressHolder->sizeHint().height();
        if (m_progressShown) {
            // Starting from zero opacity and height before showing avoids a flash at full size.
            // Resetting the value and its target makes the bar grow from empty instead of from
            // where the last run stopped.
            fade->setOpacity(0);
            m_progressHolder->setMaximumHeight(0);
            m_progressHolder->show();
            m_progress->setValue(0);
            m_progressTarget = 0;
        }
        Motion::animate(*fade, "opacity", m_progressShown ? 1.0 : 0.0, Motion::progressFadeMs,
                        Motion::easeInOut());
        QPropertyAnimation *size =
            Motion::animate(*m_progressHolder, "maximumHeight", m_progressShown ? height : 0,
                            Motion::progressFadeMs, Motion::easeInOut());
        // The flag is read when the animation ends, not when it starts, so progress that came back
        // meanwhile keeps the holder visible.
        connect(
            size, &QAbstractAnimation::finished, m_progressHolder,
            [this] { m_progressHolder->setVisible(m_progressShown); }, Qt::SingleShotConnection);
    }
    // For example, 0.4237 becomes 423.7 and rounds to 424. No progress gives 0, which the next
    // check ignores because the bar is then on its way out.
    const int target = static_cast<int>(std::lround(progress.value_or(0) * progressSteps));
    // Compares with the last target, not the bar's value, which lags behind during an animation.
    // Steps too small to see start nothing: 0.42 and 0.4203 both give 420.
    if (m_progressShown && target != m_progressTarget) {
        m_progressTarget = target;
        Motion::animate(*m_progress, "value", target, Motion::progressValueMs, Motion::easeInOut());
    }
}

// Reads the whole state again whatever changed, so it can be called at any time and as often as
// needed.
void MenuBarView::refresh()
{
    m_sync.caption->setText(m_model.lastSyncLabel());
    m_sync.text->setText(m_model.syncRowText());
    m_sync.symbol->setSymbol(m_model.isSyncing() ? QStringLiteral("stop.circle.fill")
                                                 : QStringLiteral("arrow.triangle.2.circlepath"),
                             m_model.isSyncing() ? red : QColor());
    // The visible text sits in an inner label, so the button's accessible name has to be updated
    // alongside it.
    m_sync.row->setAccessibleName(m_model.syncRowText());
    m_syncRow->setEnabled(m_model.syncEnabled());
    showProgress(m_model.syncProgress());

    m_calendarRow->setOn(m_model.syncCalendar());
    m_remindersRow->setOn(m_model.syncReminders());
    m_calendarRow->setEnabled(m_model.togglesEnabled());
    m_remindersRow->setEnabled(m_model.togglesEnabled());

    m_bookNow.caption->setText(m_model.lastBookLabel());
    m_bookNow.text->setText(m_model.bookNowRowText());
    m_bookNow.symbol->setSymbol(m_model.isBooking() ? QStringLiteral("stop.circle.fill")
                                                    : QStringLiteral("calendar.badge.plus"),
                                m_model.isBooking() ? red : QColor());
    m_bookNowRow->setAccessibleName(m_model.bookNowRowText());
    m_bookNowRow->setEnabled(m_model.bookNowEnabled());

    const std::optional<QString> missedCaption = m_model.bookMissedCaption();
    // Hidden when there is nothing to say, so the row closes up to a single line.
    m_bookMissed.caption->setVisible(missedCaption.has_value());
    m_bookMissed.caption->setText(missedCaption.value_or(QString()));
    m_bookMissed.text->setText(m_model.bookMissedRowText());
    m_bookMissed.symbol->setSymbol(QStringLiteral("calendar.badge.exclamationmark"));
    m_bookMissed.symbol->setVisible(!m_model.isBookingMissed());
    m_bookMissedSpinner->setVisible(m_model.isBookingMissed());
    m_bookMissedRow->setAccessibleName(m_model.bookMissedRowText());
    m_bookMissedRow->setEnabled(m_model.bookMissedEnabled());

    m_updateDot->setVisible(m_model.updateAvailable());
    m_updateText->setText(m_model.updateRowText());
    // The available update gives "color: #ff9500;"; the empty sheet otherwise removes the tint and
    // brings back the normal text colour.
    m_updateText->setStyleSheet(
        m_model.updateAvailable() ? QStringLiteral("color: %1;").arg(orange.name()) : QString());
    m_updateRow->setAccessibleName(m_model.updateRowText());
    m_updateRow->setEnabled(m_model.updateRowEnabled());
}

// Shows the picker or the menu as the model asks. A picker is built afresh on each call that needs
// one, even if another is already on show.
void MenuBarView::refreshFace()
{
    const bool showsPicker = m_model.face() == MenuBarViewModel::Face::picker;
    // The new face shows before the old one goes: a panel left with neither for a moment has no
    // size, and a window without a size is taken off the screen, which closes a popup.
    const QPointer<BookMissedPickerView> old = m_picker;
    m_picker = nullptr;
    if (showsPicker && m_model.picker()) {
        m_picker = new BookMissedPickerView(*m_model.picker(), m_clock, this);
        m_picker->setFixedWidth(BookMissedPickerView::width);
        layout()->addWidget(m_picker);
        m_picker->show();
    }
    // Depends on the picker built, not on the requested face: if the model asks for the picker but
    // has none to give, the menu stays and the panel isn't empty.
    m_menu->setVisible(!m_picker);
    // Hiding takes the old picker out of the layout at once. Its deletion waits for the event
    // loop, as the face change may have come from one of its own handlers.
    if (old) {
        old->hide();
        old->deleteLater();
    }
    adjustSize();
}

// Turns the stored offset into a scale and applies it to the registered widgets and the header
// symbol.
void MenuBarView::applyTextSize()
{
    m_textScale = TextSize::menuScale(TextSize::menuSizeIndex(TextSize::storedOffset(m_defaults)));
    for (const auto &[widget, style] : m_styled) {
        if (!widget)
            continue;
        // Each size is worked out from the style's base size, not the current font, so repeated
        // changes don't add up. A base of 13 at scale 1.2 gives 15.6, rounded to 16. The floor of
        // 1 is there because Qt rejects pixel sizes of zero or less.
        QFont font = TextStyles::font(style);
        font.setPixelSize(
            std::max(1, static_cast<int>(std::lround(TextStyles::baseSize(style) * m_textScale))));
        widget->setFont(font);
    }
    const int headerSize =
        static_cast<int>(std::lround(TextStyles::baseSize(TextStyle::title3) * m_textScale));
    // A pixmap doesn't follow the font, so it is made again at the new size.
    m_headerSymbol->setPixmap(SymbolIcons::pixmap(QStringLiteral("figure.pickleball"), headerSize));
    adjustSize();
}

void MenuBarView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model.panelShown();
}

void MenuBarView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The model learns of the hiding before listeners to the signal do, so they find it already up
    // to date.
    m_model.panelHidden();
    Q_EMIT hidden();
}

void MenuBarView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Qt sends this event when the window gains activation as well as when it loses it, so the
    // active check picks out the loss. The visibility check skips a panel that is already hidden.
    if (event->type() == QEvent::ActivationChange && m_closesWhenInactive && isVisible() &&
        !isActiveWindow())
        hide();
}
