/*
 * Turns the typed details into an email, with a redacted report file when logs are to be attached.
 * send drives it: writeReport creates the file first, then the mail outcome decides whether the
 * sheet is asked to close or stays with an error or a note about attaching by hand. The clock,
 * folders, mail actions and file manager call all come in through Setup.
 */
#include "ViewModels/Settings/BugReportViewModel.h"

#include "Platform/AtomicFile.h"
#include "Platform/DebugLogService.h"
#include "Platform/IcuDateTime.h"
#include "Platform/PrivateFolder.h"

#include <QFileInfo>
#include <QStandardPaths>

QString BugReportViewModel::defaultReportFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // An empty result is kept empty, without the subfolder, so writeReport can detect it and
    // report the missing runtime folder.
    return runtime.isEmpty() ? QString() : runtime + QStringLiteral("/OndrelReports");
}

QString BugReportViewModel::reportFileName(const QDateTime &now, const QString &zoneId)
{
    // The name goes down to the minute, so a second report within the same minute replaces the
    // first.
    return QStringLiteral("Ondrel Report ") +
           IcuDateTime::format(now, QStringLiteral("yyyy-MM-dd HHmm"), IcuDateTime::posixLocale,
                               zoneId) +
           QStringLiteral(".txt");
}

BugReportViewModel::BugReportViewModel(Setup setup, QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
{}

QString BugReportViewModel::manualAttachmentNote() const
{
    if (!m_manualAttachment)
        return {};
    return QStringLiteral("Your mail app couldn't attach the file, so it's selected in your file "
                          "manager: drag \"") +
           QFileInfo(*m_manualAttachment).fileName() + QStringLiteral("\" into the email.");
}

std::variant<QString, QString> BugReportViewModel::writeReport()
{
    const QDateTime now = m_setup.now();
    // Redaction covers the whole assembled text, the member's own details included, before
    // anything reaches the disk.
    const QString text = m_setup.sources.debugLog.redact(
        BugReportService::reportText(m_details, m_setup.sources, now));
    // Both alternatives are QString, so the index alone tells them apart: 0 holds the path, 1 the
    // reason. Construction must name the index, since the type would be ambiguous.
    if (m_setup.reportFolder.isEmpty())
        return std::variant<QString, QString>(std::in_place_index<1>,
                                              QStringLiteral("There is no runtime folder."));
    if (const auto reason = PrivateFolder::prepare(m_setup.reportFolder))
        return std::variant<QString, QString>(std::in_place_index<1>, *reason);
    const QString path = m_setup.reportFolder + QLatin1Char('/') + reportFileName(now);
    if (const auto reason = AtomicFile::replace(path, text.toUtf8(), AtomicFile::ownerOnly))
        return std::variant<QString, QString>(std::in_place_index<1>, *reason);
    return std::variant<QString, QString>(std::in_place_index<0>, path);
}

void BugReportViewModel::send()
{
    m_errorText.reset();
    std::optional<QString> attachment;
    if (m_attachLogs) {
        const auto written = writeReport();
        // A failed write ends here, before any mail is composed, so the member doesn't send an
        // email without the logs they chose to attach.
        if (written.index() == 1) {
            m_errorText = QStringLiteral("Couldn't create the log file: ") + std::get<1>(written);
            Q_EMIT changed();
            return;
        }
        attachment = std::get<0>(written);
    }
    m_setup.sources.debugLog.log(
        DebugLogService::Level::info, logCategory,
        QStringLiteral("Report a Bug email created (logs ") +
            (m_attachLogs ? QStringLiteral("attached") : QStringLiteral("not attached")) +
            QLatin1Char(')'));
    switch (BugReportService::compose(m_details, attachment, m_setup.actions)) {
    case BugReportService::Outcome::composed:
    case BugReportService::Outcome::mailtoOpened:
        Q_EMIT changed();
        Q_EMIT dismissRequested();
        return;
    // The sheet stays open: keeping the path makes manualAttachmentNote return its instructions,
    // which name the file.
    case BugReportService::Outcome::manualAttachment:
        m_manualAttachment = attachment;
        break;
    case BugReportService::Outcome::notOpened:
        m_errorText = notOpenedText;
        break;
    }
    Q_EMIT changed();
}

void BugReportViewModel::revealLogs()
{
    // Flushing first puts pending lines into the files before the folder is shown. Without log
    // files the folder itself is revealed, hence it is made beforehand.
    m_setup.sources.debugLog.flush();
    PrivateFolder::make(m_setup.logDirectory);
    const QStringList files = m_setup.sources.debugLog.logFiles();
    m_setup.reveal(files.isEmpty() ? m_setup.logDirectory : files.last());
}
