/*
 * Builds a read-only page that lists features in two framed sections, released first and coming
 * second. The constructor does all the work: it takes the feature list once, makes a row for each
 * match in a section, and registers the row with the settings search. Available features get their
 * own icon colour, the others are drawn in the secondary colour with a marker beside the title.
 * Nothing is refreshed later, so the page shows what was true when it was made.
 */
#include "Views/Settings/Help/UpcomingFeaturesSettingsView.h"

#include "Views/AppFont.h"

#include "ViewModels/Settings/UpcomingFeatures.h"
#include "Views/Settings/Components/PageScrollArea.h"
#include "Views/Settings/Findable.h"
#include "Views/Settings/Help/HelpPageParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

using HelpPageParts::label;

QWidget *featureRow(const UpcomingFeatures::Feature &feature, const QColor &secondary,
                    UserDefaults &defaults)
{
    auto *widget = new QWidget;
    widget->setObjectName(feature.findId());
    auto *row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(12);
    auto *image = HelpPageParts::icon(
        feature.icon, feature.isAvailable ? HelpPageParts::tint(feature.color) : secondary, 15);
    // Symbols differ in width, so a fixed column keeps the titles aligned from row to row.
    image->setFixedWidth(24);
    row->addWidget(image, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    auto *title = label(feature.title, TextStyle::body, defaults, nullptr, QFont::Medium);
    if (!feature.isAvailable)
        HelpPageParts::makeSecondary(*title);
    titleRow->addWidget(title);
    if (!feature.isAvailable) {
        auto *coming = label(UpcomingFeatures::comingTitle, TextStyle::caption2, defaults);
        HelpPageParts::makeSecondary(*coming);
        titleRow->addWidget(coming);
    }
    titleRow->addStretch();
    texts->addLayout(titleRow);
    auto *detail = label(feature.detail, TextStyle::caption, defaults);
    detail->setWordWrap(true);
    HelpPageParts::makeSecondary(*detail);
    texts->addWidget(detail);
    // The stretch gives the texts all the width beside the icon, which the wrapping detail line
    // needs.
    row->addLayout(texts, 1);
    return widget;
}

} // namespace

UpcomingFeaturesSettingsView::UpcomingFeaturesSettingsView(AppStore &appState,
                                                           UserDefaults &defaults, QWidget *parent)
    : QWidget(parent)
{
    AppFont::apply(*this, TextStyle::body, std::nullopt, AppFont::Design::standard, defaults);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The page's scroller asks for the width its content needs, so a larger text size or a wider
    // sidebar widens the window instead of scrolling the page sideways.
    auto *scroll = new PageScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(8);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    const auto features = UpcomingFeatures::all();
    // These titles serve both as headings and as the keys compared with each feature's section().
    // A feature whose section equals neither of them gets no row, so a new section must be added
    // here as well.
    for (const QString &section :
         {UpcomingFeatures::releasedTitle, UpcomingFeatures::comingTitle}) {
        auto *body = HelpPageParts::section(*column, section);
        for (const auto &feature : features) {
            if (feature.section() != section)
                continue;
            QWidget *widget = featureRow(feature, secondary, defaults);
            Findable::attach(*widget, appState, feature.findId(), feature.findTexts());
            body->addWidget(widget);
        }
    }
    column->addStretch();
    // The content is handed over once its layout is in place, as QScrollArea expects for a widget
    // it resizes.
    scroll->setWidget(content);
}
