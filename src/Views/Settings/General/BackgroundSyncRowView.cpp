/*
 * Shows a check box and an interval menu in one row and keeps the member's changes apart from
 * those the program makes. The check box itself holds whether the sync is on: refreshShown reads
 * it to show or hide the menu. A click on the title goes through eventFilter to the same check
 * box, so both ways of flipping it end in one toggled handler.
 */
#include "Views/Settings/General/BackgroundSyncRowView.h"

#include "Stores/BotConfigStore.h"
#include "ViewModels/General/StartupTexts.h"
#include "Views/AppFont.h"
#include "Views/Settings/Components/InfoTip.h"
#include "Views/Settings/Components/TabAccessible.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalBlocker>

BackgroundSyncRowView::BackgroundSyncRowView(bool syncEnabled, int interval, UserDefaults &defaults,
                                             QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(QStringLiteral("Sync in the background"), this))
    , m_every(new QLabel(QStringLiteral("Every"), this))
    , m_picker(new QComboBox(this))
    , m_toggle(new QCheckBox(this))
{
    m_title->setTextFormat(Qt::PlainText);
    m_every->setTextFormat(Qt::PlainText);
    m_every->setForegroundRole(QPalette::PlaceholderText);
    AppFont::apply(*m_title, TextStyle::body, std::nullopt, AppFont::Design::standard, defaults);
    AppFont::apply(*m_every, TextStyle::body, std::nullopt, AppFont::Design::standard, defaults);
    // Each entry carries its minutes as item data, which setInterval searches and the activated
    // handler reads back, so nothing depends on the label's wording.
    for (const int minutes : BotConfigStore::backgroundSyncIntervalChoices)
        m_picker->addItem(label(minutes), minutes);
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_picker->setAccessibleName(QStringLiteral("Background sync interval"));
    TabAccessible::installNoReturn(*m_picker);
    m_toggle->setAccessibleName(QStringLiteral("Sync in the background"));
    TabAccessible::install(*m_toggle, [this] { m_toggle->click(); });
    m_title->installEventFilter(this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *titleGroup = new QHBoxLayout;
    titleGroup->setSpacing(4);
    titleGroup->addWidget(m_title);
    titleGroup->addWidget(new InfoTip(m_title->text(), info, defaults, this));
    row->addLayout(titleGroup);
    row->addStretch(1);
    row->addWidget(m_every);
    row->addWidget(m_picker);
    row->addWidget(m_toggle);

    // The starting values are set before the signals are connected, so building the row emits
    // nothing.
    setSyncEnabled(syncEnabled);
    setInterval(interval);
    // A screen reader's toggle changes the box without a click: it counts as the member's.
    connect(m_toggle, &QCheckBox::toggled, this, [this](bool on) {
        refreshShown();
        Q_EMIT syncEnabledToggled(on);
    });
    // Qt sends activated for the member's choice but not for setCurrentIndex, so setInterval needs
    // no signal blocker.
    connect(m_picker, &QComboBox::activated, this,
            [this](int index) { Q_EMIT intervalChosen(m_picker->itemData(index).toInt()); });
}

QString BackgroundSyncRowView::label(int minutes)
{
    return StartupTexts::intervalLabel(minutes);
}

void BackgroundSyncRowView::setSyncEnabled(bool on)
{
    {
        // Without the blocker, setChecked would send toggled and the change would be reported as
        // the member's. It silences the handler that updates the row too, hence the refreshShown
        // call below.
        const QSignalBlocker quiet(m_toggle);
        m_toggle->setChecked(on);
    }
    refreshShown();
}

void BackgroundSyncRowView::setInterval(int minutes)
{
    // For an interval that is not among the choices, findData gives -1 and the menu shows no
    // entry.
    m_picker->setCurrentIndex(m_picker->findData(minutes));
}

bool BackgroundSyncRowView::eventFilter(QObject *watched, QEvent *event)
{
    // The event type is tested before the cast, which is valid for mouse events only. With the
    // check box disabled, the release passes on to the base class.
    if (watched == m_title && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && m_toggle->isEnabled()) {
        m_toggle->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void BackgroundSyncRowView::refreshShown()
{
    const bool on = m_toggle->isChecked();
    m_every->setVisible(on);
    m_picker->setVisible(on);
}
