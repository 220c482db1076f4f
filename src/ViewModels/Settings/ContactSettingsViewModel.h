#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// What the Contact page shows and does, without widgets.
namespace ContactSettingsViewModel {

enum class Action
{
    documentation,
    email,
    reportBug,
    link
};

struct Row
{
    QString icon;
    QString color;
    QString title;
    QString detail;
    Action action;
    QString findId;
    QStringList findTexts;
};

inline const QString developerName = QStringLiteral("Ondrel Developers");
inline const QString supportCaption = QStringLiteral(
    "This app is built and maintained in free time. Any support is greatly appreciated!");

QList<Row> contactRows();
// Buy Me a Coffee, PayPal, Venmo, Cash App.
QList<Row> donationRows();
// The running build's short version, "1.0" when there is none.
QString appVersion(const QString &shortVersion);
QString appVersion();
// "mailto:" + the support address + "?subject=Ondrel%20Feedback"; no body.
QUrl feedbackUrl();

} // namespace ContactSettingsViewModel
