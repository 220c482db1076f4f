/*
 * Shows a confirmation request as a modal sheet, or skips the sheet when its kind is marked as
 * skipped. The static entry point makes that choice and otherwise opens a sheet that deletes
 * itself on closing. From there the answer takes one of two paths, confirm or reject, and each
 * closes the sheet before running the request's matching callback. While open, the sheet also
 * listens for text size changes and swaps its symbol for one of the new size.
 */
#include "Views/Settings/Components/ConfirmationSheetView.h"

#include "Platform/UserDefaults.h"
#include "ViewModels/TextSize.h"
#include "Views/AppFont.h"
#include "Views/Settings/Components/DontAskAgainToggle.h"
#include "Views/TintedSymbol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The confirm button takes its title from m_request, not from the moved-from parameter. That works
// because m_request is declared before m_confirm, and members are initialised in declaration
// order.
ConfirmationSheetView::ConfirmationSheetView(ConfirmationRequest request,
                                             ConfirmationPreferenceStore &preferences,
                                             UserDefaults &defaults, QWidget *parent)
    : QDialog(parent)
    , m_request(std::move(request))
    , m_preferences(preferences)
    , m_defaults(defaults)
    , m_toggle(new DontAskAgainToggle(defaults, this))
    , m_confirm(new QPushButton(m_request.confirmTitle, this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    // A sheet is a window of its own: its buttons and boxes follow the text size through it.
    AppFont::apply(*this, TextStyle::body, std::nullopt, AppFont::Design::standard, defaults);
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    setFixedWidth(sheetWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    // Has to come first: m_symbol is null until this call creates it.
    placeSymbol();
    top->addWidget(m_symbol, 0, Qt::AlignTop);
    // Using the sheet as context ends the connection with it, so the captured layout, which the
    // sheet owns, is still there whenever this runs.
    connect(&defaults, &UserDefaults::valueChanged, this, [this, top](const QString &key) {
        if (key != TextSize::offsetKey)
            return;
        // placeSymbol() overwrites m_symbol, so the old pointer is saved first. The old widget
        // must stay alive until the swap, because deleting it earlier would take its place out of
        // the layout.
        QWidget *old = m_symbol;
        placeSymbol();
        // The layout hands back the item that held the old symbol.
        delete top->replaceWidget(old, m_symbol);
        delete old;
    });
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    QLabel *title = plainLabel(m_request.title, this);
    AppFont::apply(*title, TextStyle::headline, std::nullopt, AppFont::Design::standard, defaults);
    QLabel *message = plainLabel(m_request.message, this);
    message->setForegroundRole(QPalette::PlaceholderText);
    AppFont::apply(*message, TextStyle::callout, std::nullopt, AppFont::Design::standard, defaults);
    texts->addWidget(title);
    texts->addWidget(message);
    top->addLayout(texts, 1);
    column->addLayout(top);
    column->addWidget(m_toggle);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);

    m_cancel->setAutoDefault(false);
    m_confirm->setAutoDefault(false);
    // Return confirms a harmless request through the default button; a destructive one gets no
    // default at all.
    m_confirm->setDefault(!m_request.isDestructive);
    connect(m_cancel, &QPushButton::clicked, this, &ConfirmationSheetView::reject);
    connect(m_confirm, &QPushButton::clicked, this, &ConfirmationSheetView::confirm);
}

// Makes a new symbol at the stored text size and leaves any earlier one alone; a caller that
// replaces a symbol has to delete the old one.
void ConfirmationSheetView::placeSymbol()
{
    const int size =
        AppFont::font(TextStyle::largeTitle, TextSize::storedOffset(m_defaults)).pixelSize();
    m_symbol = new TintedSymbol(size, this);
    m_symbol->setSymbol(QStringLiteral("exclamationmark.triangle.fill"),
                        m_request.isDestructive ? QColor(0xff, 0x95, 0x00)
                                                : QColor(0xff, 0xcc, 0x00));
}

// Returns null when the action has already run, so callers must test the result. A returned sheet
// deletes itself on closing, so a pointer kept longer needs a guard.
ConfirmationSheetView *ConfirmationSheetView::ask(ConfirmationRequest request,
                                                  ConfirmationPreferenceStore &preferences,
                                                  UserDefaults &defaults, QWidget *parent)
{
    if (preferences.isSkipped(request.kind)) {
        if (request.onConfirm)
            request.onConfirm();
        return nullptr;
    }
    auto *sheet = new ConfirmationSheetView(std::move(request), preferences, defaults, parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Returns at once rather than waiting for an answer; the callbacks run later, from the event
    // loop.
    sheet->open();
    return sheet;
}

// Overridden because QDialog routes Escape and the window's close button here too, so every way of
// cancelling reaches onCancel.
void ConfirmationSheetView::reject()
{
    QDialog::reject();
    if (m_request.onCancel)
        m_request.onCancel();
}

void ConfirmationSheetView::confirm()
{
    if (m_toggle->isOn())
        m_preferences.setSkipped(m_request.kind, true);
    // accept() does not pass through reject(), so onCancel stays silent. Deletion on close is
    // deferred to the event loop, which keeps m_request readable below.
    accept();
    if (m_request.onConfirm)
        m_request.onConfirm();
}
