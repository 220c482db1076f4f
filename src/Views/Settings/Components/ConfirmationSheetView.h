#pragma once

#include "ViewModels/ConfirmationRequest.h"

#include <QDialog>

class DontAskAgainToggle;
class QLabel;
class QPushButton;
class TintedSymbol;
class UserDefaults;

// The shared confirmation sheet: a window-modal dialog. A destructive request cannot be confirmed
// with Return; Escape cancels. "Don't ask again" is stored only on confirm, before the action.
class ConfirmationSheetView : public QDialog
{
    Q_OBJECT
public:
    static constexpr int sheetWidth = 420;

    ConfirmationSheetView(ConfirmationRequest request, ConfirmationPreferenceStore &preferences,
                          UserDefaults &defaults, QWidget *parent = nullptr);

    // Runs the action at once when the member chose not to be asked; otherwise opens a sheet.
    static ConfirmationSheetView *ask(ConfirmationRequest request,
                                      ConfirmationPreferenceStore &preferences,
                                      UserDefaults &defaults, QWidget *parent);

    DontAskAgainToggle *dontAskAgain() const { return m_toggle; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }
    // The warning symbol, as tall as the large-title text at the stored text size.
    TintedSymbol *warningSymbol() const { return m_symbol; }

    void reject() override;

private:
    void confirm();
    void placeSymbol();

    ConfirmationRequest m_request;
    ConfirmationPreferenceStore &m_preferences;
    UserDefaults &m_defaults;
    TintedSymbol *m_symbol = nullptr;
    DontAskAgainToggle *m_toggle;
    QPushButton *m_confirm;
    QPushButton *m_cancel;
};
