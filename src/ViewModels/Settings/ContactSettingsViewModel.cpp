/*
 * Builds the Contact page's rows, its version text and its feedback mail link as plain values.
 * Both row lists go through one helper, which also gives each row its find id and searchable
 * texts. The Action in a row tells the page what to do, and for donation rows the detail carries
 * the link itself.
 */
#include "ViewModels/Settings/ContactSettingsViewModel.h"

#include "BuildInfo.h"
#include "Platform/MailComposer.h"
#include "Services/Network/Endpoints.h"

#include <tuple>

namespace ContactSettingsViewModel {

namespace {

Row row(QString icon, QString color, QString title, QString detail, Action action)
{
    // The id and texts must be built before the return statement, which moves title and detail
    // away. The id comes from the title alone, as in "contact:PayPal", so two rows with one title
    // would share an id.
    const QString findId = QStringLiteral("contact:") + title;
    QStringList texts{title, detail};
    return Row{std::move(icon), std::move(color), std::move(title), std::move(detail),
               action,          findId,           std::move(texts)};
}

} // namespace

QList<Row> contactRows()
{
    return {
        row(QStringLiteral("book.fill"), QStringLiteral("orange"), QStringLiteral("Documentation"),
            QStringLiteral("How every feature works, what it works with, and keyboard shortcuts.  "
                           "Ctrl+Shift+0"),
            Action::documentation),
        row(QStringLiteral("envelope.fill"), QStringLiteral("blue"),
            QStringLiteral("Email the Developer"),
            QStringLiteral("Feature requests, questions, or just to say hi."), Action::email),
        row(QStringLiteral("ladybug.fill"), QStringLiteral("red"), QStringLiteral("Report a Bug"),
            QStringLiteral("Describe what went wrong; optionally attach diagnostic logs (never "
                           "your logins)."),
            Action::reportBug),
    };
}

QList<Row> donationRows()
{
    const QStringList links = Endpoints::supportLinks();
    // Matched to the links by position: the order here must follow Endpoints::supportLinks(), or a
    // title gets another service's link.
    const QList<std::tuple<QString, QString, QString>> options{
        {QStringLiteral("cup.and.saucer.fill"), QStringLiteral("yellow"),
         QStringLiteral("Buy Me a Coffee")},
        {QStringLiteral("p.circle.fill"), QStringLiteral("blue"), QStringLiteral("PayPal")},
        {QStringLiteral("v.circle.fill"), QStringLiteral("indigo"), QStringLiteral("Venmo")},
        {QStringLiteral("dollarsign.circle.fill"), QStringLiteral("green"),
         QStringLiteral("Cash App")},
    };
    QList<Row> rows;
    for (qsizetype index = 0; index < options.size(); ++index) {
        const auto &[icon, color, title] = options.at(index);
        // value() gives an empty string past the end of a shorter link list, so the row still
        // appears, with an empty detail.
        rows.append(row(icon, color, title, links.value(index), Action::link));
    }
    return rows;
}

QString appVersion(const QString &shortVersion)
{
    return shortVersion.isEmpty() ? QStringLiteral("1.0") : shortVersion;
}

QString appVersion()
{
    // Passes the build's constant to the overload above, which holds the "1.0" fallback for an
    // empty version.
    return appVersion(QString::fromLatin1(kOndrelShortVersion));
}

QUrl feedbackUrl()
{
    return MailComposer::mailtoUrl(Endpoints::supportAddress(), QStringLiteral("Ondrel Feedback"));
}

} // namespace ContactSettingsViewModel
