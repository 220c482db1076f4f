#pragma once

#include "ViewModels/Settings/BugReportViewModel.h"

#include <QDialog>

#include <memory>

class LogStore;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class UserDefaults;

// The Report a Bug sheet, window-modal over the settings window.
class BugReportView : public QDialog
{
    Q_OBJECT
public:
    // A sheet is a window of its own, so it follows the text size itself.
    BugReportView(std::shared_ptr<BugReportViewModel> model, UserDefaults &defaults,
                  QWidget *parent = nullptr);

    // The shared logs, settings and the runtime folder of this process.
    static BugReportViewModel::Setup standardSetup(const BotConfigStore &config,
                                                   UserDefaults &defaults, LogStore &logStore);

    BugReportViewModel &model() const { return *m_model; }
    QPlainTextEdit &details() const { return *m_details; }
    QCheckBox &attachLogs() const { return *m_attachLogs; }
    QPushButton &createButton() const { return *m_create; }
    QPushButton &cancelButton() const { return *m_cancel; }
    QLabel &errorLine() const { return *m_error; }
    QLabel &manualNote() const { return *m_manualNote; }

private:
    void refresh();

    std::shared_ptr<BugReportViewModel> m_model;
    QPlainTextEdit *m_details;
    QCheckBox *m_attachLogs;
    QLabel *m_manualNote;
    QLabel *m_error;
    QPushButton *m_cancel;
    QPushButton *m_create;
};
