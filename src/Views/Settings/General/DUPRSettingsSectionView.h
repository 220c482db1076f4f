/*
 * Declares a form section that takes ratings from one of two sources, each with a tab button and a
 * container of rows. The build methods are split by block, and the refresh methods by what they
 * bring up to date: source, fields, look-up and result. The getters hand out the section's own
 * widgets as plain pointers, so callers must not delete them or keep them beyond the section's
 * life.
 */
#pragma once

#include "Views/Settings/FormSection.h"

#include <QPointer>

#include <memory>

class AppStore;
class BotConfigStore;
class GeneralSettingsPageModel;
class BusyIndicator;
class DUPRIdHelpView;
class DUPRSettingsViewModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class UserDefaults;
class WholeRowToggleStyle;

// The DUPR section: the ratings from a look-up by DUPR ID or typed in, edited live in the
// settings.
class DUPRSettingsSectionView : public FormSection
{
    Q_OBJECT
public:
    DUPRSettingsSectionView(AppStore &appState, BotConfigStore &config,
                            GeneralSettingsPageModel &page,
                            std::shared_ptr<DUPRSettingsViewModel> viewModel,
                            UserDefaults &defaults, QWidget *parent = nullptr);
    // Defined out of line, so the members are destroyed in a place where the types only
    // forward-declared here can be complete.
    ~DUPRSettingsSectionView() override;

    QToolButton *duprIdTab() const { return m_duprIdTab; }
    QToolButton *manualTab() const { return m_manualTab; }
    QWidget *duprIdRows() const { return m_duprIdRows; }
    QWidget *manualRows() const { return m_manualRows; }
    QLineEdit *idField() const { return m_idField; }
    QToolButton *helpButton() const { return m_helpButton; }
    QPushButton *lookUpButton() const { return m_lookUpButton; }
    WholeRowToggleStyle *rememberToggle() const { return m_remember; }
    BusyIndicator *spinner() const { return m_spinner; }
    QLabel *workingLabel() const { return m_workingLabel; }
    // The result block's first and second line.
    QLabel *resultLine() const { return m_resultLine; }
    QLabel *resultCaption() const { return m_resultCaption; }
    // The General page puts the keyboard here for its `duprDoubles` focus.
    QLineEdit *doublesField() const { return m_doublesField; }
    QLineEdit *singlesField() const { return m_singlesField; }
    // The help pop-over while it is open.
    DUPRIdHelpView *idHelp() const { return m_idHelp; }
    void toggleIdHelp();

private:
    void buildHeader(UserDefaults &defaults);
    // The app store is passed through to the builders that take it; this class has no member for
    // it.
    void buildSourcePicker(AppStore &appState);
    void buildDuprIdRows(AppStore &appState, UserDefaults &defaults);
    void buildManualRows(AppStore &appState, UserDefaults &defaults);
    QLineEdit *ratingField(const QString &placeholder);
    void connectConfig();
    void refreshSource();
    void refreshFields();
    void refreshLookUp();
    void refreshResult();

    // Held by reference, like the page model and the defaults below, so all three must outlive the
    // section.
    BotConfigStore &m_config;
    GeneralSettingsPageModel &m_page;
    std::shared_ptr<DUPRSettingsViewModel> m_viewModel;
    UserDefaults &m_defaults;
    // The widget pointers start as null, so a getter called before its widget is built returns
    // null.
    QToolButton *m_duprIdTab = nullptr;
    QToolButton *m_manualTab = nullptr;
    QWidget *m_duprIdRows = nullptr;
    QWidget *m_manualRows = nullptr;
    QLineEdit *m_idField = nullptr;
    QToolButton *m_helpButton = nullptr;
    QPushButton *m_lookUpButton = nullptr;
    WholeRowToggleStyle *m_remember = nullptr;
    QWidget *m_workingRow = nullptr;
    BusyIndicator *m_spinner = nullptr;
    QLabel *m_workingLabel = nullptr;
    QLabel *m_resultLine = nullptr;
    QLabel *m_resultCaption = nullptr;
    QLineEdit *m_doublesField = nullptr;
    QLineEdit *m_singlesField = nullptr;
    // Becomes null by itself when the pop-over is destroyed, so idHelp() cannot return a dangling
    // pointer.
    QPointer<DUPRIdHelpView> m_idHelp;
};
