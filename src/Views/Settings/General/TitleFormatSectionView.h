/*
 * Declares a form section whose controls edit a single title format and whose previews show the
 * result. It holds the store for reading, the page model for writing and the user defaults for its
 * fonts, all by reference, so these must outlive the section. Its private build methods create the
 * widgets once, and refresh is the one place that later copies stored state into them.
 */
#pragma once

#include "Views/Settings/FormSection.h"

class AppStore;
class BotConfigStore;
class Findable;
class GeneralSettingsPageModel;
class QComboBox;
class QLabel;
class TitleSectionsOrderView;
class UserDefaults;
class WholeRowToggleStyle;

// "Title Format": how calendar and reminder titles are built, with live previews of a sample
// session in the current format.
class TitleFormatSectionView : public FormSection
{
    Q_OBJECT
public:
    static QString legendText();

    TitleFormatSectionView(AppStore &appState, BotConfigStore &config,
                           GeneralSettingsPageModel &page, UserDefaults &defaults,
                           QWidget *parent = nullptr);

    QLabel *calendarPreview() const { return m_calendarPreview; }
    QLabel *reminderPreview() const { return m_reminderPreview; }
    // Shown only while reminders have a format of their own; the same holds for the reminder
    // sections block.
    QWidget *reminderPreviewBlock() const { return m_reminderPreviewBlock; }
    TitleSectionsOrderView *calendarSections() const { return m_calendarSections; }
    WholeRowToggleStyle *matchesCalendarToggle() const { return m_matches; }
    QWidget *reminderSectionsBlock() const { return m_reminderBlock; }
    TitleSectionsOrderView *reminderSections() const { return m_reminderSections; }
    QComboBox *separatorMenu() const { return m_separator; }
    QComboBox *dateFormatMenu() const { return m_dateFormat; }
    QComboBox *timeFormatMenu() const { return m_timeFormat; }

protected:
    // Watches the preview labels until the pointer first enters them.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *caption(const QString &text, QWidget *parent) const;
    QLabel *previewLabel(QWidget *parent);
    QWidget *captionWithInfo(const QString &text, const QString &info, QWidget *parent) const;
    void buildPreviews(AppStore &appState);
    void buildLegend(AppStore &appState);
    void buildSectionOrders(AppStore &appState);
    // Defined in the source file, so it can be instantiated only there; a call from another file
    // would fail to link.
    template<typename Enum>
    QComboBox *buildMenu(AppStore &appState, const QString &label, const QString &title,
                         const QString &findText);
    void refresh();

    BotConfigStore &m_config;
    GeneralSettingsPageModel &m_page;
    UserDefaults &m_defaults;
    // These start as null because the build methods assign them in the constructor's body, not in
    // its initializer list.
    QLabel *m_calendarPreview = nullptr;
    QWidget *m_reminderPreviewBlock = nullptr;
    QLabel *m_reminderPreview = nullptr;
    // Kept because the searchable texts change with the calendar title.
    Findable *m_previewFind = nullptr;
    TitleSectionsOrderView *m_calendarSections = nullptr;
    WholeRowToggleStyle *m_matches = nullptr;
    QWidget *m_reminderBlock = nullptr;
    TitleSectionsOrderView *m_reminderSections = nullptr;
    QComboBox *m_separator = nullptr;
    QComboBox *m_dateFormat = nullptr;
    QComboBox *m_timeFormat = nullptr;
};
