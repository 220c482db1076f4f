#pragma once

#include "SessionClassifier/TitleSectionConfig.h"

#include <QList>
#include <QUuid>
#include <QWidget>

#include <optional>

class QDrag;
class FlowLayout;
class QMimeData;
class SectionChipView;
class UserDefaults;

// The strip of title-section chips: drag a chip onto another to move its section there, tick a
// chip to show or hide its section. The locked section never moves and nothing moves onto it.
// Only this strip's own chips are taken as drops, and a drag that ends anywhere leaves no chip
// dimmed. The chips wrap onto more rows where the page is too narrow for one.
class TitleSectionsOrderView : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal draggedOpacity = 0.4;

    TitleSectionsOrderView(const QList<TitleSectionConfig> &sections, UserDefaults &defaults,
                           QWidget *parent = nullptr);

    const QList<TitleSectionConfig> &sections() const { return m_sections; }
    // A change from outside (a Cancel, an import): the chips follow without a signal.
    void setSections(const QList<TitleSectionConfig> &sections);
    const std::optional<QString> &draggingId() const { return m_draggingId; }
    // In strip order.
    QList<SectionChipView *> chips() const;
    SectionChipView *chip(const QString &id) const;
    // The drag payload's type; the data is the strip's token and the section's id.
    static QString mimeType();

Q_SIGNALS:
    // Every move and every visibility flip of the member's.
    void sectionsChanged(const QList<TitleSectionConfig> &sections);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Runs the drag until it ends, however it ends.
    virtual Qt::DropAction execDrag(QDrag &drag);

private:
    void build();
    void placeChips();
    void slideChips();
    void startDrag(SectionChipView &source);
    bool isOwnDrag(const QMimeData *carried) const;
    void enter(const QString &targetId);
    void setDraggingId(std::optional<QString> id);
    void write(QList<TitleSectionConfig> sections);

    UserDefaults &m_defaults;
    QList<TitleSectionConfig> m_sections;
    std::optional<QString> m_draggingId;
    QUuid m_token = QUuid::createUuid();
    FlowLayout *m_layout;
    QList<SectionChipView *> m_chips;
};
