#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class UserDefaults;

// The confirmations the user chose not to be asked again, kept in the user defaults.
class ConfirmationPreferenceStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QSet<QString> skipped READ skipped NOTIFY skippedChanged)
    Q_PROPERTY(bool deleteEventsIncludePast READ deleteEventsIncludePast WRITE
                   setDeleteEventsIncludePast NOTIFY deleteEventsIncludePastChanged)
public:
    enum class Kind
    {
        restoreDefaults,
        clearReminders,
        deleteCalendarEvents,
        clearDiagnosticLogs,
        importSettings
    };

    static QList<Kind> allKinds();
    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(const QString &text);

    static inline const QString skippedKey = QStringLiteral("skippedConfirmations");
    static inline const QString includePastKey =
        QStringLiteral("skippedConfirmations.deleteEventsIncludePast");

    explicit ConfirmationPreferenceStore(UserDefaults &defaults, QObject *parent = nullptr);

    // Raw values; texts that name no kind are carried along unchanged.
    const QSet<QString> &skipped() const { return m_skipped; }
    bool isSkipped(Kind kind) const { return m_skipped.contains(rawValue(kind)); }
    bool deleteEventsIncludePast() const { return m_deleteEventsIncludePast; }
    // Assigns only; the calendar page stores the choice itself.
    void setDeleteEventsIncludePast(bool includePast);

    void reload();
    void setSkipped(Kind kind, bool skip);
    void resetAll();

Q_SIGNALS:
    void skippedChanged();
    void deleteEventsIncludePastChanged();

private:
    void assignSkipped(QSet<QString> skipped);

    UserDefaults &m_defaults;
    QSet<QString> m_skipped;
    bool m_deleteEventsIncludePast = false;
};
