/*
 * Shows two captioned toggles and ties them to the update preferences in both directions. A flip
 * goes straight to the model's setter, and a change in the user defaults, from whatever source,
 * runs refresh, which reads both values back from the model. The toggles are built in the
 * initializer list and added to the form body before the first refresh sets their state.
 */
#include "Views/Settings/General/UpdatesSettingsSectionView.h"

#include "Platform/UserDefaults.h"
#include "Views/AppFont.h"
#include "Views/Settings/Components/WholeRowToggleStyle.h"
#include "Views/Settings/Findable.h"

#include <QBoxLayout>
#include <QLabel>

UpdatesSettingsSectionView::UpdatesSettingsSectionView(AppStore &appState,
                                                       UpdatesSettingsModel model,
                                                       UserDefaults &defaults, QWidget *parent)
    : FormSection(QStringLiteral("Updates"), defaults, parent)
    , m_model(model)
    , m_autoInstall(captionedToggle(QStringLiteral("Install updates automatically"),
                                    autoInstallCaption, defaults))
    , m_beta(captionedToggle(QStringLiteral("Beta updates"), betaCaption, defaults))
{
    body()->addWidget(m_autoInstall);
    body()->addWidget(m_beta);
    // The caption is searchable along with the title, so words that occur only in the explanation
    // also lead to the row.
    Findable::attach(*m_autoInstall, appState, QStringLiteral("UpdatesSettingsSectionView.auto"),
                     {QStringLiteral("Install updates automatically"), autoInstallCaption});
    Findable::attach(*m_beta, appState, QStringLiteral("UpdatesSettingsSectionView.beta"),
                     {QStringLiteral("Updates"), QStringLiteral("Beta updates"), betaCaption});
    connect(m_autoInstall, &WholeRowToggleStyle::toggled, this,
            [this](bool on) { m_model.setAutoInstallUpdates(on); });
    connect(m_beta, &WholeRowToggleStyle::toggled, this,
            [this](bool on) { m_model.setBetaUpdates(on); });
    // An import writes the preferences while the page is shown.
    connect(&defaults, &UserDefaults::valueChanged, this, &UpdatesSettingsSectionView::refresh);
    refresh();
}

// Builds a toggle whose label side carries an explanation under the title. The caption is placed
// inside the toggle, not below it in the form, so it moves and hides with its row.
WholeRowToggleStyle *UpdatesSettingsSectionView::captionedToggle(const QString &title,
                                                                 const QString &caption,
                                                                 UserDefaults &defaults)
{
    auto *toggle = new WholeRowToggleStyle(title, defaults, std::nullopt, this);
    // Relies on the label side having a box layout, since the cast does not check this. A toggle
    // built on another kind of layout would need different code here.
    auto *side = static_cast<QBoxLayout *>(toggle->labelSide()->layout());
    // Turns the existing layout vertical, so the caption lands under the title instead of beside
    // it.
    side->setDirection(QBoxLayout::TopToBottom);
    side->setSpacing(2);
    auto *note = new QLabel(caption, toggle->labelSide());
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setForegroundRole(QPalette::PlaceholderText);
    AppFont::apply(*note, TextStyle::caption, std::nullopt, AppFont::Design::standard, defaults);
    // Index 1 is directly after the first item and ahead of anything that follows it.
    side->insertWidget(1, note);
    return toggle;
}

void UpdatesSettingsSectionView::refresh()
{
    m_autoInstall->setOn(m_model.autoInstallUpdates());
    m_beta->setOn(m_model.betaUpdates());
}
