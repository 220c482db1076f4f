#pragma once

#include "Models/SettingsTab.h"
#include "Views/Settings/SettingsPageDescriptor.h"

#include <QAbstractButton>

// One page in the sidebar: icon and title over the full width, tinted while selected; focusable,
// and Return selects it as a click does.
class SettingsSidebarItem : public QAbstractButton
{
    Q_OBJECT
public:
    explicit SettingsSidebarItem(const SettingsPageDescriptor &page, QWidget *parent = nullptr);

    const SettingsTab &tab() const { return m_tab; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    // The title as drawn: whole, or cut short with "…" where the item is too narrow for it.
    QString shownTitle() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    SettingsTab m_tab;
    QString m_symbol;
    bool m_selected = false;
};
