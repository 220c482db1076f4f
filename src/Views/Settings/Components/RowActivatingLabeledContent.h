#pragma once

#include "Views/Settings/Components/ControlAnchor.h"

#include <QWidget>

#include <optional>

class QLabel;
class UserDefaults;

// A form row, label on the leading side and content on the trailing side, whose whole label side
// answers a click: the content's control is activated (see ControlAnchor). A disabled row ignores
// label clicks; clicks on the content reach its own controls.
class RowActivatingLabeledContent : public QWidget
{
    Q_OBJECT
public:
    RowActivatingLabeledContent(const QString &label, QWidget *content, UserDefaults &defaults,
                                const std::optional<QString> &info = std::nullopt,
                                QWidget *parent = nullptr);
    // A caller-built label side, for labels that are more than a text and an info tip.
    RowActivatingLabeledContent(QWidget *labelSide, QWidget *content, QWidget *parent = nullptr);

    QWidget *labelSide() const { return m_labelSide; }
    QWidget *content() const { return m_content; }
    // The text label, when the row was made from a text.
    QLabel *label() const { return m_label; }
    const ControlAnchor &anchor() const { return m_anchor; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // What a label click does.
    virtual void activate();

private:
    static QWidget *textLabelSide(const QString &label, const std::optional<QString> &info,
                                  UserDefaults &defaults, QLabel *&text);
    void build();

    QLabel *m_label = nullptr;
    QWidget *m_labelSide;
    QWidget *m_content;
    ControlAnchor m_anchor;
    bool m_pressed = false;
};
