#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

// The floating "Cancel" of a page with unsaved edits, in the bottom trailing corner of the widget
// it covers (usually the page's scroll area, so it stays in view; a page's scroll area then keeps
// the panel's strip clear). It floats over the covered widget as its sibling where it has a parent.
// Shown exactly while dirty; Escape does not trigger it and it asks nothing.
class DirtyCancelOverlay : public QWidget
{
    Q_OBJECT
public:
    static constexpr int margin = 12;
    static constexpr int trailingInset = 16;
    static constexpr int bottomInset = 12;
    static constexpr int cornerRadius = 10;

    DirtyCancelOverlay(QWidget &covered, std::function<void()> action);

    bool isDirty() const { return m_dirty; }
    void setDirty(bool dirty);
    // An opaque window-coloured panel instead of the translucent one.
    bool reduceTransparency() const { return m_reduceTransparency; }
    void setReduceTransparency(bool on);
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();
    void reserveRoom();

    QWidget &m_covered;
    QPushButton *m_cancel;
    bool m_dirty = false;
    bool m_reduceTransparency = false;
};
