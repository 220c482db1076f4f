#pragma once

#include "Stores/LogEntry.h"
#include "ViewModels/Logs/SyncSummary.h"

#include <QWidget>

#include <functional>
#include <optional>

class LogsSettingsViewModel;
class QVBoxLayout;
class UserDefaults;

// The right-hand column of the Logs page: the selected entry's header, summary pills, toolbar,
// styled output and problem lines, or a placeholder. Drawn afresh from the entry on each refresh;
// outside text is shown as plain text only.
class LogDetailView final : public QWidget
{
    Q_OBJECT
public:
    LogDetailView(const LogsSettingsViewModel &model, UserDefaults &defaults,
                  std::function<void(QUuid)> revert, QWidget *parent = nullptr);

    void refresh();

    // The pill texts of a summary, in display order: title and value.
    static QList<std::pair<QString, QString>> pills(const SyncSummary &summary);

private:
    static QWidget *scrolling(QWidget *pane);
    QWidget *placeholder() const;
    QWidget *detail(const LogEntry &entry) const;
    QWidget *header(const LogEntry &entry) const;
    QWidget *summaryCard(const SyncSummary &summary) const;
    QWidget *summaryPill(const QString &symbol, const QColor &color, const QString &title,
                         const QString &value, const std::optional<QString> &badge) const;
    QWidget *toolbar(const LogEntry &entry) const;
    QWidget *outputArea(const LogEntry &entry) const;
    QWidget *errorsSection(const SyncSummary &summary) const;
    qint64 offset() const;
    // Everything the pane shows of the entry, to tell whether a refresh changes anything.
    QStringList shownState(const std::optional<LogEntry> &entry) const;

    const LogsSettingsViewModel &m_model;
    UserDefaults &m_defaults;
    std::function<void(QUuid)> m_revert;
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
    QStringList m_shown;
    bool m_showsEntry = false;
};
