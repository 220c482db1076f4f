#include "Views/Settings/Components/ConfirmationSheetView.h"

#include "Views/AppFont.h"
#include "Views/Settings/Components/DontAskAgainToggle.h"
#include "Views/SymbolIcons.h"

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

ConfirmationSheetView::ConfirmationSheetView(ConfirmationRequest request,
                                             ConfirmationPreferenceStore &preferences,
                                             UserDefaults &defaults, QWidget *parent)
    : QDialog(parent)
    , m_request(std::move(request))
    , m_preferences(preferences)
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
    auto *symbol = new QLabel(this);
    const int symbolSize = AppFont::font(TextStyle::largeTitle, 0).pixelSize();
    symbol->setPixmap(SymbolIcons::pixmap(
        QStringLiteral("exclamationmark.triangle.fill"), symbolSize,
        m_request.isDestructive ? QColor(0xff, 0x95, 0x00) : QColor(0xff, 0xcc, 0x00)));
    top->addWidget(symbol, 0, Qt::AlignTop);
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
    m_confirm->setDefault(!m_request.isDestructive);
    connect(m_cancel, &QPushButton::clicked, this, &ConfirmationSheetView::reject);
    connect(m_confirm, &QPushButton::clicked, this, &ConfirmationSheetView::confirm);
}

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
    sheet->open();
    return sheet;
}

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
    accept();
    if (m_request.onConfirm)
        m_request.onConfirm();
}
