#pragma once

#include "Views/Settings/Components/RowActivatingLabeledContent.h"

class QCheckBox;

// A toggle row: a click anywhere on the label side, the gap up to the check box included, flips
// the check box once, as a click on it would; Return flips it while it has the focus. A disabled
// row ignores clicks.
class WholeRowToggleStyle : public RowActivatingLabeledContent
{
    Q_OBJECT
public:
    WholeRowToggleStyle(const QString &label, UserDefaults &defaults,
                        const std::optional<QString> &info = std::nullopt,
                        QWidget *parent = nullptr);

    QCheckBox *checkBox() const { return m_box; }
    bool isOn() const;
    void setOn(bool on);

Q_SIGNALS:
    // Only when the member flips it, not on setOn().
    void toggled(bool on);

protected:
    void activate() override;

private:
    QCheckBox *m_box;
};
