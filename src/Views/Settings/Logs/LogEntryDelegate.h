#pragma once

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QStyledItemDelegate>

#include <optional>

class AppStore;
class Clock;
class LogEntryListModel;
class LogsSettingsViewModel;
class UserDefaults;
struct LogEntry;

// Paints the rows of the activity list: the category mark or tick, the title and relative time,
// the trailing status mark, the selection and the find highlight.
class LogEntryDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int markWidth = 16;
    static constexpr int spacing = 8;

    LogEntryDelegate(const LogsSettingsViewModel &model, const LogEntryListModel &list,
                     AppStore &appState, const Clock &clock, UserDefaults &defaults,
                     QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The tooltip of the trailing mark, empty when it has none.
    QString trailingTip(const LogEntry &entry) const;

private:
    qint64 offset() const;
    // Theme look-ups are slow and rows repaint often.
    QPixmap pixmap(const QString &symbol, int size, const QColor &tint) const;
    void paintEntry(QPainter &painter, const QStyleOptionViewItem &option,
                    const LogEntry &entry) const;
    void paintGroup(QPainter &painter, const QStyleOptionViewItem &option,
                    const QString &label) const;
    void paintTrailing(QPainter &painter, const QRect &area, const QPalette &palette,
                       const LogEntry &entry) const;

    const LogsSettingsViewModel &m_model;
    const LogEntryListModel &m_list;
    QPointer<AppStore> m_appState;
    const Clock &m_clock;
    UserDefaults &m_defaults;
    mutable QHash<QString, QPixmap> m_pixmaps;
    struct Heights
    {
        qint64 offset = 0;
        int group = 0;
        int entry = 0;
    };
    mutable std::optional<Heights> m_heights;
};
