#include "Ui/PageFit.h"

#include "Platform/UserDefaults.h"
#include "Stores/AppStore.h"
#include "Ui/Screenshot.h"
#include "ViewModels/TextSize.h"
#include "Views/Settings/Components/PageScrollArea.h"
#include "Views/Settings/SettingsView.h"
#include "Views/TextStyles.h"
#include "support/Ui/PlaceholderPage.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <utility>
#include <vector>

namespace PageFit {

namespace {

// The text a control shows in its own font; empty for icons and containers.
QString shownText(const QWidget &widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(&widget))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(&widget))
        return button->text();
    if (const auto *field = qobject_cast<const QLineEdit *>(&widget))
        return field->text().isEmpty() ? field->placeholderText() : field->text();
    if (const auto *menu = qobject_cast<const QComboBox *>(&widget))
        return menu->currentText();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(&widget))
        return spin->text();
    return {};
}

std::string describe(const QWidget &widget)
{
    return QStringLiteral("%1 \"%2\" (%3)")
        .arg(QString::fromLatin1(widget.metaObject()->className()), widget.objectName(),
             shownText(widget).left(40))
        .toStdString();
}

// The innermost widgets that reach past the view's right edge, to name the cause of an overflow.
std::string overflowing(const QAbstractScrollArea &area)
{
    QStringList names;
    const int edge = area.viewport()->width();
    const auto widgets = area.viewport()->findChildren<QWidget *>();
    for (const QWidget *widget : widgets) {
        if (!widget->isVisible())
            continue;
        const int right = widget->mapTo(area.viewport(), QPoint(widget->width(), 0)).x();
        const auto children = widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        const bool childReaches = std::any_of(children.begin(), children.end(), [&](auto *child) {
            return child->isVisible() &&
                   child->mapTo(area.viewport(), QPoint(child->width(), 0)).x() > edge;
        });
        if (right > edge && !childReaches)
            names << QString::fromStdString(describe(*widget));
    }
    return names.join(QStringLiteral("; ")).toStdString();
}

// Text that wraps every line at the view's width is never cut; its range only counts the few
// pixels a glyph's overhang reaches into the margin.
bool wrapsAtItsWidth(const QAbstractScrollArea &area)
{
    const auto *text = qobject_cast<const QPlainTextEdit *>(&area);
    return text && text->lineWrapMode() == QPlainTextEdit::WidgetWidth &&
           text->wordWrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere &&
           text->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
}

} // namespace

const std::vector<int> &offsets()
{
    static const std::vector<int> all{-2, 0, 3, 8};
    return all;
}

std::string offsetName(const ::testing::TestParamInfo<int> &param)
{
    return param.param < 0 ? "Minus" + std::to_string(-param.param)
                           : "Offset" + std::to_string(param.param);
}

void check(const Host &host, SettingsTab tab, const SettingsPageFactory::Maker &maker, int offset,
           const QString &picture)
{
    // The member changes the text size while the page is open, so the page is built at the
    // default size and follows the change.
    host.defaults.setInteger(TextSize::offsetKey, 0);
    const SettingsPageFactory pages = PlaceholderPage::settingsPagesWith(tab, maker);
    host.appState.setSettingsSelectedTab(tab);
    SettingsView view(host.appState, host.botConfig, host.defaults, pages);
    view.resize(680, 500);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
    std::vector<std::pair<QPointer<QWidget>, int>> before;
    const auto widgets = view.findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        // A text with a font of its own follows the offset through its style; the others
        // through the window.
        if (widget->isVisible() && !shownText(*widget).isEmpty() &&
            !widget->testAttribute(Qt::WA_SetFont))
            before.emplace_back(widget, QFontInfo(widget->font()).pixelSize());
    }

    host.defaults.setInteger(TextSize::offsetKey, offset);
    // A changed size passes up from each control to the window one posted layout request a
    // level, as the running program's event loop carries it.
    for (int level = 0; level < 12; ++level)
        QCoreApplication::processEvents();
    Screenshot::capture(view, QSize(680, 500),
                        QStringLiteral("%1-offset%2").arg(picture).arg(offset));
    if (auto *page = view.findChild<PageScrollArea *>(); page && page->widget())
        Screenshot::captureWhole(*page->widget(),
                                 QStringLiteral("%1-offset%2-whole").arg(picture).arg(offset));
    expectNoHorizontalOverflow(view);
    // Only a larger text size may need a wider window.
    if (offset <= 0) {
        EXPECT_EQ(view.width(), 680);
    }
    for (const auto &[widget, size] : before) {
        if (widget && widget->isVisible() && !shownText(*widget).isEmpty()) {
            EXPECT_EQ(QFontInfo(widget->font()).pixelSize(), std::max(1, size + offset))
                << describe(*widget);
        }
    }
}

void expectTextFollows(const QWidget &root, int offset)
{
    const int smallest = TextStyles::pixelSize(TextStyle::caption, offset);
    const auto widgets = root.findChildren<QWidget *>();
    for (const QWidget *widget : widgets) {
        if (!widget->isVisible() || shownText(*widget).isEmpty())
            continue;
        EXPECT_GE(QFontInfo(widget->font()).pixelSize(), smallest) << describe(*widget);
    }
}

void expectNoHorizontalOverflow(const QWidget &root)
{
    const auto areas = root.findChildren<QAbstractScrollArea *>();
    for (const QAbstractScrollArea *area : areas) {
        if (!area->isVisible() || wrapsAtItsWidth(*area))
            continue;
        // The range is set whether or not the bar is shown: above 0 the content is wider than
        // the view, either scrolled sideways or cut.
        EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0)
            << describe(*area) << " reached by " << overflowing(*area);
    }
}

} // namespace PageFit
