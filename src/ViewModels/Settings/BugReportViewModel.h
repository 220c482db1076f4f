#pragma once

#include "Services/System/BugReportService.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

// The Report a Bug sheet without its widgets: writes the redacted report into a private folder,
// logs the event and hands the mail over; the sheet stays open when the member has to attach the
// file by hand or no mail program could be started.
class BugReportViewModel : public QObject
{
    Q_OBJECT
public:
    struct Setup
    {
        BugReportService::Sources sources;
        std::function<QDateTime()> now;
        // The private folder the report file goes into.
        QString reportFolder;
        BugReportService::Actions actions;
        std::function<void(const QString &path)> reveal;
        QString logDirectory;
    };

    static inline const QString logCategory = QStringLiteral("bugReport");
    static inline const QString notOpenedText = QStringLiteral("Couldn't open your mail app.");

    // "OndrelReports" in the user's runtime folder; empty when there is none.
    static QString defaultReportFolder();
    // "Ondrel Report yyyy-MM-dd HHmm.txt", the minute in the local zone.
    static QString reportFileName(const QDateTime &now, const QString &zoneId = {});

    explicit BugReportViewModel(Setup setup, QObject *parent = nullptr);

    const QString &details() const { return m_details; }
    void setDetails(const QString &text) { m_details = text; }
    bool attachLogs() const { return m_attachLogs; }
    void setAttachLogs(bool on) { m_attachLogs = on; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    const std::optional<QString> &manualAttachment() const { return m_manualAttachment; }
    QString manualAttachmentNote() const;

    void send();
    void revealLogs();

Q_SIGNALS:
    void changed();
    void dismissRequested();

private:
    // The file's path, or the reason it could not be written.
    std::variant<QString, QString> writeReport();

    Setup m_setup;
    QString m_details;
    bool m_attachLogs = false;
    std::optional<QString> m_errorText;
    std::optional<QString> m_manualAttachment;
};
