/*
 * Shows one log entry, or a placeholder when none is selected. refresh() asks the model for the
 * selected entry, condenses what would be drawn into a list of strings, and rebuilds the content
 * if that list differs from the last one. The content is built in one pass from the entry and its
 * parsed summary: header, summary card, toolbar, output, then errors and warnings. Its widgets are
 * not updated in place, so each change of selection, text size or find query reaches the screen
 * through another refresh().
 */
#include "Views/Settings/Logs/LogDetailView.h"

#include "Platform/IcuDateTime.h"
#include "Platform/UserDefaults.h"
#include "Stores/LogStore.h"
#include "ViewModels/Logs/LogOutputStyle.h"
#include "ViewModels/Logs/LogsSettingsViewModel.h"
#include "ViewModels/TextSize.h"
#include "Views/AppFont.h"
#include "Views/Settings/Components/FlowLayout.h"
#include "Views/Settings/Components/PageScrollArea.h"
#include "Views/Settings/Components/TabAccessible.h"
#include "Views/Settings/Logs/LogOutputDocument.h"
#include "Views/Settings/Logs/LogsPalette.h"
#include "Views/SymbolIconEngine.h"
#include "Views/SymbolIcons.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextOption>
#include <QToolButton>

namespace {

// Around the output text, on every side.
constexpr int outputMargin = 16;
// The output keeps this many lines in sight when the pane scrolls.
constexpr int outputMinimumLines = 4;
// Below the list of errors and warnings.
constexpr int issueBottomInset = 10;
// Inside the list of errors and warnings; without one, a wrapped line can come out a pixel wider
// than the view.
constexpr int issueTextMargin = 2;

// Log text may contain angle brackets or markup, so the format is fixed to plain text and shown
// literally. The colour goes into the palette rather than a style sheet, which leaves callers free
// to set a sheet of their own.
QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// Hands back the same label, so wrapping can be added inside an addWidget() call.
QLabel *wrapped(QLabel *label)
{
    label->setWordWrap(true);
    return label;
}

QLabel *symbolLabel(const QString &symbol, int size, const QColor &color)
{
    auto *label = new QLabel;
    label->setPixmap(SymbolIcons::pixmap(symbol, size, color));
    return label;
}

QFrame *divider(Qt::Orientation orientation)
{
    auto *line = new QFrame;
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The selector uses the object name so that the colour stays on this widget and does not spread to
// its children. The name must therefore be usable as a style sheet id, without spaces. The
// attribute asks Qt to paint the styled background on a plain container.
QWidget *tinted(QWidget *widget, const QColor &color, const QString &name)
{
    widget->setObjectName(name);
    widget->setAttribute(Qt::WA_StyledBackground);
    widget->setStyleSheet(
        QStringLiteral("#%1 { background-color: %2; }").arg(name, color.name(QColor::HexArgb)));
    return widget;
}

QString dateText(const QDateTime &date)
{
    return IcuDateTime::formatStyle(date, IcuDateTime::Style::Medium, IcuDateTime::Style::Short);
}

// The tip doubles as the accessible name. Callers whose tip includes a shortcut set the name again
// afterwards, so that a screen reader does not read out the key combination.
QToolButton *toolButton(const QString &symbol, const QString &tip, const QString &name)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setIcon(SymbolIconEngine::icon(symbol));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    TabAccessible::install(*button, [button] { button->click(); });
    return button;
}

} // namespace

LogDetailView::LogDetailView(const LogsSettingsViewModel &model, UserDefaults &defaults,
                             std::function<void(QUuid)> revert, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_defaults(defaults)
    , m_revert(std::move(revert))
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    refresh();
}

// Read from the defaults at each call instead of being cached, so a rebuild uses the size stored
// at that moment.
qint64 LogDetailView::offset() const
{
    return TextSize::storedOffset(m_defaults);
}

// Lists the values that the content is drawn from, as text that can be compared. Anything new that
// detail() shows from the entry, the model or the defaults has to be added here too, or refresh()
// will take a change in it for no change and keep the old widgets.
QStringList LogDetailView::shownState(const std::optional<LogEntry> &entry) const
{
    if (!entry)
        return {};
    QString revertedOn;
    // The revert note shows the date of another entry, so that date belongs to the state. If that
    // entry is no longer in the log the string stays empty, just as header() then leaves out the
    // note.
    if (entry->revertedByEntryId) {
        const auto &entries = m_model.logStore().entries();
        const auto by = std::find_if(entries.begin(), entries.end(), [&](const LogEntry &each) {
            return each.id == *entry->revertedByEntryId;
        });
        if (by != entries.end())
            revertedOn = by->date.toString(Qt::ISODateWithMs);
    }
    // A step of the text size from 0 to 1, for example, changes the offset string from "0" to "1",
    // which is enough to rebuild the pane. The revert label is empty when the entry cannot be
    // reverted, so gaining or losing the undo button also counts as a change.
    return {entry->id.toString(),
            entry->summary,
            entry->output,
            entry->date.toString(Qt::ISODateWithMs),
            rawValue(entry->category),
            entry->homeClubLabel.value_or(QString()),
            entry->otherClubLabels.value_or(QStringList()).join(QLatin1Char('\n')),
            revertedOn,
            m_model.isRevertible(*entry) ? LogsSettingsViewModel::revertLabel(*entry) : QString(),
            m_model.findQuery(),
            QString::number(offset()),
            QString::number(entry->success)};
}

// Brings the pane in line with the model and is cheap to call often, because it returns early when
// nothing shown has changed.
void LogDetailView::refresh()
{
    const std::optional<LogEntry> entry = m_model.selectedEntry();
    // A log change elsewhere, such as a run adding its entry, leaves the shown entry as it is.
    QStringList state = shownState(entry);
    // On the first call there is no content yet. Without that test an empty selection would equal
    // the empty initial state and the placeholder would never be made.
    if (m_content && state == m_shown && entry.has_value() == m_showsEntry)
        return;
    m_shown = std::move(state);
    m_showsEntry = entry.has_value();
    QWidget *next = entry ? scrolling(detail(*entry)) : placeholder();
    // Refreshes run from the event loop or the page's signals, never from a control inside the
    // old content, so it can go at once.
    delete m_content;
    m_content = next;
    m_layout->addWidget(m_content);
    m_content->show();
}

QWidget *LogDetailView::scrolling(QWidget *pane)
{
    // A short window or a large text size scrolls the pane rather than squeezing its header.
    auto *scroll = new PageScrollArea;
    scroll->setObjectName(QStringLiteral("detailScroll"));
    scroll->setWidget(pane);
    return scroll;
}

QWidget *LogDetailView::placeholder() const
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("detailPlaceholder"));
    auto *column = new QVBoxLayout(box);
    column->setSpacing(8);
    column->addStretch();
    QLabel *symbol =
        symbolLabel(QStringLiteral("text.alignleft"), 36, LogsPalette::secondaryText(palette()));
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol);
    QLabel *text = plainLabel(QStringLiteral("Select an entry to view details"), QFont(),
                              LogsPalette::secondaryText(palette()));
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addStretch();
    return box;
}

// Stacks the parts from top to bottom. summaryCard() and errorsSection() return null when they
// have nothing to show, and their dividers are then left out too, so no doubled lines appear. The
// output has the only stretch and takes the spare height.
QWidget *LogDetailView::detail(const LogEntry &entry) const
{
    const SyncSummary summary = LogsSettingsViewModel::parseSummary(entry.output);
    auto *pane = new QWidget;
    pane->setObjectName(QStringLiteral("logDetail"));
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header(entry));
    column->addWidget(divider(Qt::Horizontal));
    if (QWidget *card = summaryCard(summary)) {
        column->addWidget(card);
        column->addWidget(divider(Qt::Horizontal));
    }
    column->addWidget(toolbar(entry));
    column->addWidget(outputArea(entry), 1);
    if (QWidget *errors = errorsSection(summary)) {
        column->addWidget(divider(Qt::Horizontal));
        column->addWidget(errors);
    }
    return pane;
}

// Lays out the category symbol, the texts, the result icon and the category badge in a row. The
// optional lines are added only when the entry has them, so the header's height varies from entry
// to entry.
QWidget *LogDetailView::header(const LogEntry &entry) const
{
    const QColor secondary = LogsPalette::secondaryText(palette());
    const QFont caption = AppFont::font(TextStyle::caption, offset());
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(10);
    const QColor categoryColor = LogsPalette::categoryColor(entry.category);
    // Icons and the badge sit at the top of the header, however many lines its texts wrap to.
    row->addWidget(symbolLabel(LogsPalette::categorySymbol(entry.category),
                               TextStyles::pixelSize(TextStyle::title2, offset()), categoryColor),
                   0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *summary = plainLabel(entry.summary, AppFont::font(TextStyle::headline, offset()),
                                 palette().color(QPalette::WindowText));
    summary->setObjectName(QStringLiteral("detailSummary"));
    summary->setWordWrap(true);
    texts->addWidget(summary);
    texts->addWidget(plainLabel(dateText(entry.date), caption, secondary));
    // The summary is shown unshortened: the club lines and the revert note wrap.
    if (entry.homeClubLabel)
        texts->addWidget(wrapped(
            plainLabel(QStringLiteral("Home Club: ") + *entry.homeClubLabel, caption, secondary)));
    // A missing list and an empty one are treated alike; otherwise the prefix would stand there
    // with no clubs after it.
    if (entry.otherClubLabels && !entry.otherClubLabels->isEmpty()) {
        QLabel *others = wrapped(plainLabel(QStringLiteral("Other Clubs: ") +
                                                entry.otherClubLabels->join(QStringLiteral(", ")),
                                            caption, secondary));
        others->setObjectName(QStringLiteral("otherClubs"));
        texts->addWidget(others);
    }
    // The entry stores just the id of the one that reverted it, so the date has to be looked up in
    // the log. When that entry is gone, the note is dropped rather than shown without a date.
    if (entry.revertedByEntryId) {
        const auto &entries = m_model.logStore().entries();
        const auto by = std::find_if(entries.begin(), entries.end(), [&](const LogEntry &each) {
            return each.id == *entry.revertedByEntryId;
        });
        if (by != entries.end()) {
            auto *note = new QHBoxLayout;
            note->setSpacing(3);
            note->addWidget(symbolLabel(QStringLiteral("arrow.uturn.backward.circle"),
                                        caption.pixelSize(), secondary),
                            0, Qt::AlignTop);
            QLabel *text = wrapped(
                plainLabel(QStringLiteral("Reverted ") + dateText(by->date), caption, secondary));
            text->setObjectName(QStringLiteral("revertNote"));
            note->addWidget(text, 1);
            texts->addLayout(note);
        }
    }
    // The stretch lets the texts use the width between the icon and the badge, which decides where
    // the wrapped lines break.
    row->addLayout(texts, 1);
    const LogsSettingsViewModel::ResultIcon result = LogsSettingsViewModel::resultIcon(entry);
    row->addWidget(symbolLabel(result.name, TextStyles::pixelSize(TextStyle::body, offset()),
                               LogsPalette::color(result.role, palette())),
                   0, Qt::AlignTop);
    QLabel *category = plainLabel(rawValue(entry.category), caption, categoryColor);
    category->setObjectName(QStringLiteral("categoryCapsule"));
    // The background is written with alpha and the text colour without, so the badge is a faint
    // wash of the category colour under text in the full colour.
    category->setStyleSheet(
        QStringLiteral("#categoryCapsule { background-color: %1; border-radius: 8px; padding: 3px "
                       "8px; color: %2; }")
            .arg(LogsPalette::withAlpha(categoryColor, 0.15).name(QColor::HexArgb),
                 categoryColor.name()));
    row->addWidget(category, 0, Qt::AlignTop);
    return box;
}

// Gives the title and value of each pill for a summary, in the order in which summaryCard() draws
// them. Ratings win over an error when both are present. An error is cut to its first line, so
// "Timed out\nstack" gives "Timed out". The conditions are repeated in summaryCard() and have to
// be changed in both places.
QList<std::pair<QString, QString>> LogDetailView::pills(const SyncSummary &summary)
{
    QList<std::pair<QString, QString>> shown;
    if (summary.duprRatings)
        shown.append({QStringLiteral("DUPR"), *summary.duprRatings});
    else if (summary.duprError)
        shown.append({QStringLiteral("DUPR"), summary.duprError->section(QLatin1Char('\n'), 0, 0)});
    if (summary.calendarAdded || summary.calendarRemoved || summary.calendarUpToDate)
        shown.append({QStringLiteral("Calendar"), LogsSettingsViewModel::calendarValue(summary)});
    if (summary.remindersAdded)
        shown.append({QStringLiteral("Reminders"), LogsSettingsViewModel::remindersValue(summary)});
    return shown;
}

QWidget *LogDetailView::summaryCard(const SyncSummary &summary) const
{
    // Asking pills() first avoids a card with a heading and nothing beneath it.
    if (pills(summary).isEmpty())
        return nullptr;
    auto *card =
        tinted(new QWidget, palette().color(QPalette::Base), QStringLiteral("summaryCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    column->addWidget(plainLabel(QStringLiteral("SUMMARY"),
                                 AppFont::font(TextStyle::caption, offset(), QFont::DemiBold),
                                 LogsPalette::secondaryText(palette())));
    // The pills wrap to a new line where the pane is narrow or the text large.
    auto *strip = new QWidget;
    auto *row = new FlowLayout(10, strip);
    row->setContentsMargins(0, 0, 0, 0);
    using LogsPalette::Named;
    if (summary.duprRatings) {
        // Fresh ratings are green and marked "live", older ones orange and marked "cached", so the
        // colour never carries the difference alone.
        const QColor color = LogsPalette::color(summary.duprFresh ? Named::green : Named::orange);
        row->addWidget(summaryPill(
            QStringLiteral("chart.bar.fill"), color, QStringLiteral("DUPR"), *summary.duprRatings,
            summary.duprFresh ? QStringLiteral("live") : QStringLiteral("cached")));
    } else if (summary.duprError) {
        row->addWidget(summaryPill(QStringLiteral("exclamationmark.triangle.fill"),
                                   LogsPalette::color(Named::red), QStringLiteral("DUPR"),
                                   summary.duprError->section(QLatin1Char('\n'), 0, 0),
                                   std::nullopt));
    }
    if (summary.calendarAdded || summary.calendarRemoved || summary.calendarUpToDate)
        row->addWidget(summaryPill(QStringLiteral("calendar"), LogsPalette::color(Named::blue),
                                   QStringLiteral("Calendar"),
                                   LogsSettingsViewModel::calendarValue(summary), std::nullopt));
    if (summary.remindersAdded)
        row->addWidget(summaryPill(QStringLiteral("bell.fill"), LogsPalette::color(Named::purple),
                                   QStringLiteral("Reminders"),
                                   LogsSettingsViewModel::remindersValue(summary), std::nullopt));
    column->addWidget(strip);
    return card;
}

// Makes one tile with a symbol, a title, an optional badge and a value. Without a badge no label
// is added, so no empty capsule is left next to the title.
QWidget *LogDetailView::summaryPill(const QString &symbol, const QColor &color,
                                    const QString &title, const QString &value,
                                    const std::optional<QString> &badge) const
{
    auto *pill = new QWidget;
    pill->setObjectName(QStringLiteral("summaryPill"));
    pill->setAttribute(Qt::WA_StyledBackground);
    pill->setStyleSheet(QStringLiteral("#summaryPill { background-color: %1; border-radius: 8px; }")
                            .arg(LogsPalette::withAlpha(color, 0.08).name(QColor::HexArgb)));
    // Short values still give tiles of a common minimum width, and long ones wrap inside 220
    // pixels instead of stretching the tile across the strip.
    pill->setMinimumWidth(120);
    pill->setMaximumWidth(220);
    auto *column = new QVBoxLayout(pill);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(4);
    auto *top = new QHBoxLayout;
    top->setSpacing(4);
    const QFont caption = AppFont::font(TextStyle::caption, offset());
    top->addWidget(symbolLabel(symbol, caption.pixelSize(), color));
    top->addWidget(
        plainLabel(title, AppFont::font(TextStyle::caption, offset(), QFont::DemiBold), color));
    if (badge) {
        QLabel *label =
            plainLabel(*badge, AppFont::font(TextStyle::caption2, offset(), QFont::Medium), color);
        label->setObjectName(QStringLiteral("pillBadge"));
        label->setStyleSheet(
            QStringLiteral("#pillBadge { background-color: %1; border-radius: 6px; padding: 1px "
                           "5px; color: %2; }")
                .arg(LogsPalette::withAlpha(color, 0.15).name(QColor::HexArgb), color.name()));
        top->addWidget(label);
    }
    top->addStretch();
    column->addLayout(top);
    const QFont mono =
        AppFont::font(TextStyle::subheadline, offset(), std::nullopt, AppFont::Design::monospaced);
    QLabel *valueLabel = plainLabel(value, mono, palette().color(QPalette::WindowText));
    valueLabel->setObjectName(QStringLiteral("pillValue"));
    valueLabel->setWordWrap(true);
    column->addWidget(valueLabel);
    return pill;
}

// Builds the row above the output: its title on the left, then text size, copy and, for entries
// that allow it, undo. The handlers capture copies or a pointer to the defaults rather than the
// entry, which is a local of refresh() and gone by the time a button is clicked.
QWidget *LogDetailView::toolbar(const LogEntry &entry) const
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 8, 16, 8);
    const QColor secondary = LogsPalette::secondaryText(palette());
    const QFont caption = AppFont::font(TextStyle::caption, offset(), QFont::DemiBold);
    row->addWidget(symbolLabel(QStringLiteral("terminal"), caption.pixelSize(), secondary));
    row->addWidget(plainLabel(QStringLiteral("Output"), caption, secondary));
    row->addStretch();
    auto *controls = new QHBoxLayout;
    controls->setSpacing(6);
    // A pointer is captured by value, so the handlers do not depend on this function's locals. The
    // defaults object must outlive the buttons.
    UserDefaults *defaults = &m_defaults;
    QToolButton *smaller =
        toolButton(QStringLiteral("textformat.size.smaller"),
                   QStringLiteral("Decrease font size  Ctrl+−"), QStringLiteral("decreaseButton"));
    smaller->setAccessibleName(QStringLiteral("Decrease font size"));
    // The button is its own connection context, so the handler goes away with it on a rebuild. The
    // click runs the size command on the defaults; the readout beside it is not touched here and
    // follows with the next refresh().
    connect(smaller, &QToolButton::clicked, smaller,
            [defaults] { TextSize::run(TextSize::Command::smaller, *defaults); });
    controls->addWidget(smaller);
    QFont readoutFont =
        AppFont::font(TextStyle::caption, offset(), std::nullopt, AppFont::Design::monospaced);
    // Shows the size as the base of 12 plus the stored offset, so an offset of 2 reads "14".
    // outputArea() uses the same base for its font, and the two must stay equal for the number to
    // be right.
    QLabel *readout = plainLabel(QString::asprintf("%.0f", 12.0 + static_cast<double>(offset())),
                                 readoutFont, secondary);
    readout->setObjectName(QStringLiteral("sizeReadout"));
    readout->setMinimumWidth(18);
    readout->setAlignment(Qt::AlignCenter);
    controls->addWidget(readout);
    QToolButton *larger =
        toolButton(QStringLiteral("textformat.size.larger"),
                   QStringLiteral("Increase font size  Ctrl+="), QStringLiteral("increaseButton"));
    larger->setAccessibleName(QStringLiteral("Increase font size"));
    connect(larger, &QToolButton::clicked, larger,
            [defaults] { TextSize::run(TextSize::Command::larger, *defaults); });
    controls->addWidget(larger);
    QFrame *separator = divider(Qt::Vertical);
    separator->setFixedHeight(14);
    controls->addWidget(separator);
    QToolButton *copy =
        toolButton(QStringLiteral("doc.on.doc"), QStringLiteral("Copy output to clipboard"),
                   QStringLiteral("copyButton"));
    // This is the full output as logged. The text view below shows a trimmed version, so a copy
    // can have blank lines at its ends that the view does not show.
    const QString output = entry.output;
    connect(copy, &QToolButton::clicked, copy, [output] {
        QGuiApplication::clipboard()->clear();
        QGuiApplication::clipboard()->setText(output);
    });
    controls->addWidget(copy);
    if (m_model.isRevertible(entry)) {
        QFrame *undoSeparator = divider(Qt::Vertical);
        undoSeparator->setFixedHeight(14);
        controls->addWidget(undoSeparator);
        const QString label = LogsSettingsViewModel::revertLabel(entry);
        QToolButton *undo =
            toolButton(QStringLiteral("arrow.uturn.backward"), label, QStringLiteral("undoButton"));
        const QUuid id = entry.id;
        // The function is copied along with the id, so the handler holds no reference to this
        // view's member or to the entry.
        const auto revert = m_revert;
        connect(undo, &QToolButton::clicked, undo, [revert, id] { revert(id); });
        controls->addWidget(undo);
    }
    row->addLayout(controls);
    return box;
}

// Shows the output in a scrolling text view, or a short note when it is empty. Output of nothing
// but spaces and line breaks trims to empty and also gets the note.
QWidget *LogDetailView::outputArea(const LogEntry &entry) const
{
    const QString trimmed = entry.output.trimmed();
    if (trimmed.isEmpty()) {
        QLabel *none = plainLabel(QStringLiteral("No output captured."),
                                  AppFont::font(TextStyle::caption, offset()),
                                  LogsPalette::secondaryText(palette()));
        none->setObjectName(QStringLiteral("noOutput"));
        none->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        none->setContentsMargins(16, 16, 16, 16);
        return none;
    }
    // A plain text view lays out only the lines in sight, so a long output opens as fast as a
    // short one.
    auto *text = new QPlainTextEdit;
    text->setObjectName(QStringLiteral("outputText"));
    text->setAccessibleName(QStringLiteral("Output"));
    text->setReadOnly(true);
    text->setFrameShape(QFrame::NoFrame);
    // setReadOnly() chooses interaction flags itself, so these have to be set after it. Keyboard
    // selection is included so that the text can be selected without a mouse.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = AppFont::font(TextStyle::body, 0, std::nullopt, AppFont::Design::monospaced);
    // The font is requested with an offset of 0 and then given its pixel size here, so the offset
    // counts once. An offset of 3 gives 15 pixels. The lower bound of 1 matters because Qt rejects
    // a pixel size of zero or less.
    mono.setPixelSize(static_cast<int>(std::max<qint64>(1, 12 + offset())));
    // The find query goes into the styled text when it is built, which is why it is part of
    // shownState(): a new query needs a new document.
    LogOutputDocument::fill(*text->document(),
                            LogOutputStyle::combinedLogText(trimmed, m_model.findQuery()), mono,
                            palette());
    text->document()->setDocumentMargin(outputMargin);
    // The margin is counted twice, for top and bottom. With a line spacing of 20 the minimum is 4
    // × 20 + 2 × 16 = 112 pixels; in a shorter window the pane around it scrolls instead.
    text->setMinimumHeight(outputMinimumLines * QFontMetrics(mono).lineSpacing() +
                           2 * outputMargin);
    return text;
}

// Lists the error lines and then the warning lines under a heading with their count, or returns
// null when the summary has neither.
QWidget *LogDetailView::errorsSection(const SyncSummary &summary) const
{
    if (summary.warningLines.isEmpty() && summary.errorLines.isEmpty())
        return nullptr;
    const QColor red = LogsPalette::color(LogsPalette::Named::red);
    auto *block =
        tinted(new QWidget, LogsPalette::withAlpha(red, 0.04), QStringLiteral("errorsSection"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(16, 8, 16, 8);
    const QFont caption = AppFont::font(TextStyle::caption, offset(), QFont::DemiBold);
    head->addWidget(
        symbolLabel(QStringLiteral("exclamationmark.triangle"), caption.pixelSize(), red));
    head->addWidget(plainLabel(QStringLiteral("Errors & Warnings"), caption, red));
    head->addStretch();
    QLabel *count = plainLabel(LogsSettingsViewModel::issueCount(summary),
                               AppFont::font(TextStyle::caption, offset()),
                               LogsPalette::secondaryText(palette()));
    count->setObjectName(QStringLiteral("issueCount"));
    head->addWidget(count);
    column->addLayout(head);
    // One text view for all the lines: it lays out only those in sight, however many there are.
    QList<LogOutputStyle::StyledRun> runs;
    // The line break goes in front of each line except the very first, and the check is on the
    // shared run list, so it also parts the last error from the first warning. Errors A and B with
    // warning C give "A\nB\nC", with no empty line at the end to throw off the height worked out
    // below.
    const auto addLines = [&runs](const QStringList &texts, LogOutputStyle::LineColor color) {
        for (const QString &line : texts) {
            if (!runs.isEmpty())
                runs.append({QStringLiteral("\n")});
            runs.append({line, false, false, false, color});
        }
    };
    addLines(summary.errorLines, LogOutputStyle::LineColor::red);
    addLines(summary.warningLines, LogOutputStyle::LineColor::orange);
    QFont mono = AppFont::font(TextStyle::body, 0, std::nullopt, AppFont::Design::monospaced);
    // One pixel smaller than the output text at the same offset, but never below 9: an offset of
    // -5 would give 6 and is raised to 9.
    mono.setPixelSize(static_cast<int>(std::max<qint64>(9, 11 + offset())));
    auto *lines = new QPlainTextEdit;
    lines->setObjectName(QStringLiteral("issueLines"));
    lines->setReadOnly(true);
    lines->setFrameShape(QFrame::NoFrame);
    // As in the output view, the flags follow setReadOnly(), which would otherwise replace them.
    lines->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A path or address longer than the pane breaks where it must rather than scroll sideways.
    lines->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    lines->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette clear = lines->palette();
    // A text view normally fills itself with the Base colour, which would cover the faint red of
    // the section behind it.
    clear.setColor(QPalette::Base, Qt::transparent);
    lines->setPalette(clear);
    LogOutputDocument::fill(*lines->document(), runs, mono, palette());
    lines->document()->setDocumentMargin(issueTextMargin);
    // As high as the lines are when none wraps, up to the list's limit; the rest scrolls.
    const qint64 lineCount = summary.errorLines.size() + summary.warningLines.size();
    // The limit is 130 less the bottom inset, so 120. With a line spacing of 15, three lines need
    // 3 × 15 + 4 + 2 = 51 pixels and get them, while ten would need 156 and are held at 120. Lines
    // that wrap are not counted, so a short list with a long line can scroll too.
    lines->setFixedHeight(static_cast<int>(
        std::min<qint64>(130 - issueBottomInset,
                         QFontMetrics(mono).lineSpacing() * lineCount + 2 * issueTextMargin + 2)));
    auto *inset = new QVBoxLayout;
    // The document's own margin is taken off the side insets, so 14 outside plus 2 inside puts the
    // text at 16, level with the heading above.
    inset->setContentsMargins(16 - issueTextMargin, 0, 16 - issueTextMargin, issueBottomInset);
    inset->addWidget(lines);
    column->addLayout(inset);
    return block;
}
