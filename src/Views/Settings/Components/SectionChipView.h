#pragma once

#include "SessionClassifier/TitleSectionConfig.h"

#include <QPoint>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class UserDefaults;

// One title section as a chip: a drag handle (a lock for the locked section), its visibility
// toggle and its name, tinted while shown and grey while hidden.
class SectionChipView : public QWidget
{
    Q_OBJECT
public:
    SectionChipView(const TitleSectionConfig &config, UserDefaults &defaults,
                    QWidget *parent = nullptr);

    QString id() const;
    const TitleSectionConfig &config() const { return m_config; }
    void setConfig(const TitleSectionConfig &config);

    QCheckBox *visibilityToggle() const { return m_toggle; }
    QLabel *handle() const { return m_handle; }
    QLabel *nameLabel() const { return m_name; }

Q_SIGNALS:
    // Only the member's own flips; the locked section never flips.
    void visibilityChanged(bool visible);
    // The pointer moved far enough with the button held to start a drag.
    void dragRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void drawHandle();
    void flip();

    TitleSectionConfig m_config;
    QLabel *m_handle;
    QCheckBox *m_toggle;
    QLabel *m_name;
    std::optional<QPoint> m_pressedAt;
};
