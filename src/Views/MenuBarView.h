#pragma once

#include "Views/BookingFlow/BookMissedPickerView.h"
#include "Views/TextStyles.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class BusyIndicator;
class Clock;
class MenuBarViewModel;
class MenuRowButton;
class MenuToggleRow;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class TintedSymbol;
class UserDefaults;

// The tray panel: the menu of runs, switches and windows, or the Book Missed picker in its place.
// It lays out what its view model says and forwards clicks; it lives as long as the process.
class MenuBarView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int menuWidth = 280;
    static inline const QString noTrayTitle = QStringLiteral("Ondrel");

    MenuBarView(MenuBarViewModel &model, UserDefaults &defaults, const Clock &clock,
                QWidget *parent = nullptr);

    MenuRowButton *syncRow() const { return m_syncRow; }
    MenuToggleRow *calendarRow() const { return m_calendarRow; }
    MenuToggleRow *remindersRow() const { return m_remindersRow; }
    MenuRowButton *bookNowRow() const { return m_bookNowRow; }
    MenuRowButton *bookMissedRow() const { return m_bookMissedRow; }
    TintedSymbol *syncSymbol() const { return m_sync.symbol; }
    BusyIndicator *bookMissedSpinner() const { return m_bookMissedSpinner; }
    MenuRowButton *settingsRow() const { return m_settingsRow; }
    MenuRowButton *logsRow() const { return m_logsRow; }
    MenuRowButton *updateRow() const { return m_updateRow; }
    MenuRowButton *quitRow() const { return m_quitRow; }
    QProgressBar *progressBar() const { return m_progress; }
    BookMissedPickerView *picker() const { return m_picker; }
    // Pixel scale of the menu's text for the stored text size.
    double textScale() const { return m_textScale; }
    // Where the panel is an ordinary tool window (the compositor places it and no popup grab
    // closes it), it closes itself when another window takes the focus.
    void setClosesWhenInactive(bool closes) { m_closesWhenInactive = closes; }

Q_SIGNALS:
    void quitRequested();
    void hidden();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct CaptionedRow
    {
        MenuRowButton *row;
        QLabel *caption;
        TintedSymbol *symbol;
        QLabel *text;
        QHBoxLayout *line;
    };

    QWidget *buildMenu();
    QWidget *header();
    CaptionedRow captionedRow(const QString &text);
    MenuRowButton *plainRow(const QString &text);
    QWidget *updateRowContent();
    void refresh();
    void showProgress(const std::optional<double> &progress);
    void refreshFace();
    void applyTextSize();
    QWidget *styled(QWidget *widget, TextStyle style);

    MenuBarViewModel &m_model;
    UserDefaults &m_defaults;
    const Clock &m_clock;
    QWidget *m_menu = nullptr;
    QPointer<BookMissedPickerView> m_picker;
    QLabel *m_headerSymbol = nullptr;
    QLabel *m_headerTitle = nullptr;
    CaptionedRow m_sync{};
    MenuRowButton *m_syncRow = nullptr;
    QWidget *m_progressHolder = nullptr;
    QProgressBar *m_progress = nullptr;
    bool m_progressShown = false;
    int m_progressTarget = 0;
    MenuToggleRow *m_calendarRow = nullptr;
    MenuToggleRow *m_remindersRow = nullptr;
    CaptionedRow m_bookNow{};
    MenuRowButton *m_bookNowRow = nullptr;
    CaptionedRow m_bookMissed{};
    MenuRowButton *m_bookMissedRow = nullptr;
    BusyIndicator *m_bookMissedSpinner = nullptr;
    MenuRowButton *m_settingsRow = nullptr;
    MenuRowButton *m_logsRow = nullptr;
    MenuRowButton *m_updateRow = nullptr;
    QLabel *m_updateDot = nullptr;
    QLabel *m_updateText = nullptr;
    MenuRowButton *m_quitRow = nullptr;
    double m_textScale = 1.0;
    bool m_closesWhenInactive = false;
    std::vector<std::pair<QPointer<QWidget>, TextStyle>> m_styled;
};
