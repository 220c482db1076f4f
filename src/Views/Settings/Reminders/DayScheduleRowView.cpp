/*
 * Ties the widgets of one day to the page model. Edits travel from each widget's signal to a model
 * setter with m_day as the key; refresh() goes the other way and reads the day's entry back into
 * the widgets. The row connects to no signal of the model, so a change made elsewhere, or a need
 * to show or hide the controls after a toggle, reaches the screen when refresh() is called.
 */
#include "Views/Settings/Reminders/DayScheduleRowView.h"

#include "ViewModels/Reminders/DayScheduleTimes.h"
#include "ViewModels/Reminders/ReminderOptionTexts.h"
#include "ViewModels/Reminders/RemindersPageModel.h"
#include "Views/AppFont.h"
#include "Views/Settings/Components/TabAccessible.h"
#include "Views/Settings/Components/WholeRowToggleStyle.h"

#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>

// The day string is moved into m_day first, so everything after it must read m_day and not the
// emptied parameter. m_controls is likewise created before the three editors that take it as their
// parent; both depend on the declaration order in the class.
DayScheduleRowView::DayScheduleRowView(QString day, RemindersPageModel &model,
                                       UserDefaults &defaults, QWidget *parent)
    : QWidget(parent)
    , m_day(std::move(day))
    , m_model(model)
    , m_toggle(
          new WholeRowToggleStyle(DayScheduleTimes::dayTitle(m_day), defaults, std::nullopt, this))
    , m_controls(new QWidget(this))
    , m_start(new QTimeEdit(m_controls))
    , m_end(new QTimeEdit(m_controls))
    , m_maxPerDay(new QComboBox(m_controls))
{
    AppFont::apply(*m_toggle, TextStyle::body, QFont::Medium, AppFont::Design::standard, defaults);
    m_toggle->installEventFilter(this);
    const QString shortTime =
        DayScheduleTimes::pickerFormat(QLocale().timeFormat(QLocale::ShortFormat));
    for (QTimeEdit *edit : {m_start, m_end})
        edit->setDisplayFormat(shortTime);
    const QString dayTitle = DayScheduleTimes::dayTitle(m_day);
    // The visible captions are the same for each day, so the accessible names carry the day's
    // title to tell the editors apart.
    m_start->setAccessibleName(dayTitle + QStringLiteral(" from"));
    m_end->setAccessibleName(dayTitle + QStringLiteral(" to"));
    // The number is stored as item data next to its text, so refresh() can look a cap up by value
    // and the handler can read it back without relying on the item's position.
    for (const int number : ReminderOptionTexts::maxPerDayChoices())
        m_maxPerDay->addItem(QString::number(number), number);
    m_maxPerDay->setFixedWidth(70);
    TabAccessible::installNoReturn(*m_maxPerDay);

    auto *controls = new QHBoxLayout(m_controls);
    controls->setContentsMargins(16, 0, 0, 0);
    controls->setSpacing(16);
    // captioned() moves the editor into a new stack under m_controls, so hiding m_controls hides
    // captions and editors together.
    controls->addWidget(captioned(QStringLiteral("From"), m_start, defaults));
    controls->addWidget(captioned(QStringLiteral("To"), m_end, defaults));
    controls->addStretch(1);
    controls->addWidget(captioned(QStringLiteral("Max/day"), m_maxPerDay, defaults));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(6);
    layout->addWidget(m_toggle);
    layout->addWidget(m_controls);

    connect(m_toggle, &WholeRowToggleStyle::toggled, this,
            [this](bool on) { m_model.setDayEnabled(m_day, on); });
    // timeChanged fires for setTime() calls as well as for typing, which is why refresh() blocks
    // the signals of both time editors.
    connect(m_start, &QTimeEdit::timeChanged, this,
            [this](const QTime &time) { m_model.setDayStart(m_day, time); });
    connect(m_end, &QTimeEdit::timeChanged, this,
            [this](const QTime &time) { m_model.setDayEnd(m_day, time); });
    // activated fires for a choice made by the user and not for setCurrentIndex(), so refresh()
    // can select an item without writing to the model and needs no blocker here.
    connect(m_maxPerDay, &QComboBox::activated, this, [this](int index) {
        m_model.setDayMaxPerDay(m_day, m_maxPerDay->itemData(index).toInt());
    });
    // Runs last because selecting the cap needs the combo box to be filled already.
    refresh();
}

void DayScheduleRowView::refresh()
{
    const DayScheduleEntry entry = m_model.dayEntry(m_day);
    // One reading of the clock serves both conversions below, so they work from the same moment.
    const QTime now = QTime::currentTime();
    // Without the blockers, showing a stored time would send it straight back to the model as if
    // the user had edited it. They hold until the function returns.
    const QSignalBlocker blockStart(m_start);
    const QSignalBlocker blockEnd(m_end);
    m_toggle->setOn(entry.enabled);
    m_controls->setVisible(entry.enabled);
    m_start->setTime(DayScheduleTimes::time(entry.startTime, now));
    m_end->setTime(DayScheduleTimes::time(entry.endTime, now));
    // A cap outside the menu, edited by hand in the file, shows no choice and stays as it is.
    m_maxPerDay->setCurrentIndex(m_maxPerDay->findData(entry.maxPerDay));
}

// Returns a caption above the control in a widget owned by m_controls. The control's parent
// becomes that widget, which then also owns it.
QWidget *DayScheduleRowView::captioned(const QString &caption, QWidget *control,
                                       UserDefaults &defaults)
{
    auto *stack = new QWidget(m_controls);
    auto *label = new QLabel(caption, stack);
    label->setTextFormat(Qt::PlainText);
    label->setForegroundRole(QPalette::PlaceholderText);
    AppFont::apply(*label, TextStyle::caption, std::nullopt, AppFont::Design::standard, defaults);
    auto *layout = new QVBoxLayout(stack);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(label);
    layout->addWidget(control);
    control->setParent(stack);
    return stack;
}
