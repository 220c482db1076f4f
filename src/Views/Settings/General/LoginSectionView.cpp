/*
 * Lays out the login rows with a warning above and an error label below, and connects them to two
 * objects. Typed text goes to the page model, while the fields read their text back from the
 * config store and follow its change signals. The banner, the field marks and the error label are
 * set together in refresh(), which runs once at the end of the constructor and again when the
 * highlight or the save error changes.
 */
#include "Views/Settings/General/LoginSectionView.h"

#include "Stores/AppStore.h"
#include "Stores/BotConfigStore.h"
#include "ViewModels/General/GeneralSettingsPageModel.h"
#include "Views/AppFont.h"
#include "Views/Palette.h"
#include "Views/Settings/Components/RowActivatingLabeledContent.h"
#include "Views/Settings/Components/WarningBannerView.h"
#include "Views/Settings/Findable.h"
#include "Views/Settings/General/LoginFieldView.h"
#include "Views/Settings/General/RequiredHighlight.h"
#include "Views/Settings/General/SectionHeader.h"

#include <QLabel>
#include <QVBoxLayout>

// The fields' callbacks capture config and page directly, so both must outlive the fields. A field
// calls its reader while it is being constructed; that works because config is a parameter,
// whereas m_config is initialised last.
LoginSectionView::LoginSectionView(AppStore &appState, BotConfigStore &config,
                                   GeneralSettingsPageModel &page, UserDefaults &defaults,
                                   QWidget *parent)
    : FormSection(QStringLiteral("Velocour"), defaults, parent)
    , m_page(page)
    , m_banner(new WarningBannerView(
          QStringLiteral("Velocour credentials are required to sync and book sessions."), defaults,
          this))
    , m_email(new LoginFieldView(
          [&config] { return config.velocourEmail(); },
          [&page](const QString &text) { page.setValue(BotConfigStore::emailAccount, text); }))
    , m_password(new LoginFieldView(
          [&config] { return config.velocourPassword(); },
          [&page](const QString &text) { page.setValue(BotConfigStore::passwordAccount, text); }))
    , m_saveError(new QLabel(this))
    , m_config(config)
{
    SectionHeader::addInfo(*this, infoText, defaults);
    m_email->setObjectName(QStringLiteral("velocourEmail"));
    m_email->setPlaceholderText(QStringLiteral("you@example.com"));
    // These only advise the input method, such as an on-screen keyboard. They do not check the
    // address.
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_password->setObjectName(QStringLiteral("velocourPassword"));
    m_password->setPlaceholderText(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    // The echo mode hides the text on screen; these hints ask the input method not to store it,
    // predict from it or capitalise it.
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData |
                                    Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);

    body()->addWidget(m_banner);
    auto *emailRow =
        new RowActivatingLabeledContent(QStringLiteral("Email"), m_email, defaults, {}, this);
    body()->addWidget(emailRow);
    Findable::attach(*emailRow, appState, QStringLiteral("general:velocourEmail"),
                     {QStringLiteral("Velocour Email"), infoText});
    auto *passwordRow =
        new RowActivatingLabeledContent(QStringLiteral("Password"), m_password, defaults, {}, this);
    body()->addWidget(passwordRow);
    Findable::attach(*passwordRow, appState, QStringLiteral("general:velocourPassword"),
                     {QStringLiteral("Velocour Password")});
    m_saveError->setObjectName(QStringLiteral("loginSaveError"));
    // Left to itself, a QLabel guesses whether its text is markup; an error message has to appear
    // as it is.
    m_saveError->setTextFormat(Qt::PlainText);
    m_saveError->setWordWrap(true);
    // Changes a copy of the label's own palette, so its other colours stay as they were.
    QPalette red = m_saveError->palette();
    red.setColor(QPalette::WindowText, Palette::color(Palette::NamedColor::red));
    m_saveError->setPalette(red);
    AppFont::apply(*m_saveError, TextStyle::caption, std::nullopt, AppFont::Design::standard,
                   defaults);
    body()->addWidget(m_saveError);

    // The store reports a change even for text typed here, but the slot ignores it while the field
    // has the focus.
    connect(&config, &BotConfigStore::velocourEmailChanged, m_email,
            &LoginFieldView::storedValueChanged);
    connect(&config, &BotConfigStore::velocourPasswordChanged, m_password,
            &LoginFieldView::storedValueChanged);
    connect(&page, &GeneralSettingsPageModel::highlightChanged, this, &LoginSectionView::refresh);
    connect(&config, &BotConfigStore::loginSaveErrorChanged, this, &LoginSectionView::refresh);
    // The signals report later changes only, so the state at opening has to be read here.
    refresh();
}

void LoginSectionView::refresh()
{
    m_banner->setVisible(m_page.showsLoginBanner());
    m_email->highlight()->setOn(m_page.highlightsEmail());
    m_password->highlight()->setOn(m_page.highlightsPassword());
    // The label's visibility follows whether there is an error at all. Without one the text is
    // cleared and the hidden label takes no room in the form.
    const std::optional<QString> saveError = m_config.loginSaveError();
    m_saveError->setText(saveError.value_or(QString()));
    m_saveError->setVisible(saveError.has_value());
}
