/*
 * Holds the set of skipped confirmations and the include-past flag in memory, loaded from the user
 * defaults on construction and again by reload(). The set is kept as raw texts, and kinds are
 * turned into texts at the edge. setSkipped() saves at once, while the flag's setter changes
 * memory only. The assigning methods emit their signal on each call, even when the value stays the
 * same.
 */
#include "Stores/ConfirmationPreferenceStore.h"

#include "Platform/UserDefaults.h"

#include <algorithm>

QList<ConfirmationPreferenceStore::Kind> ConfirmationPreferenceStore::allKinds()
{
    return {Kind::restoreDefaults, Kind::clearReminders, Kind::deleteCalendarEvents,
            Kind::clearDiagnosticLogs, Kind::importSettings};
}

QString ConfirmationPreferenceStore::rawValue(Kind kind)
{
    // These texts are what the user defaults hold, so changing one orphans the stored choice. A
    // new kind needs a case here and a place in allKinds(), or kindFromRawValue() cannot find it.
    switch (kind) {
    case Kind::restoreDefaults:
        return QStringLiteral("restoreDefaults");
    case Kind::clearReminders:
        return QStringLiteral("clearReminders");
    case Kind::deleteCalendarEvents:
        return QStringLiteral("deleteCalendarEvents");
    case Kind::clearDiagnosticLogs:
        return QStringLiteral("clearDiagnosticLogs");
    case Kind::importSettings:
        return QStringLiteral("importSettings");
    }
    Q_UNREACHABLE();
}

std::optional<ConfirmationPreferenceStore::Kind>
ConfirmationPreferenceStore::kindFromRawValue(const QString &text)
{
    for (const Kind kind : allKinds()) {
        if (rawValue(kind) == text)
            return kind;
    }
    return std::nullopt;
}

ConfirmationPreferenceStore::ConfirmationPreferenceStore(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    reload();
}

void ConfirmationPreferenceStore::setDeleteEventsIncludePast(bool includePast)
{
    m_deleteEventsIncludePast = includePast;
    Q_EMIT deleteEventsIncludePastChanged();
}

void ConfirmationPreferenceStore::reload()
{
    const QStringList stored = m_defaults.stringList(skippedKey).value_or(QStringList());
    assignSkipped(QSet<QString>(stored.begin(), stored.end()));
    setDeleteEventsIncludePast(m_defaults.boolean(includePastKey).value_or(false));
}

void ConfirmationPreferenceStore::setSkipped(Kind kind, bool skip)
{
    QSet<QString> skipped = m_skipped;
    if (skip)
        skipped.insert(rawValue(kind));
    else
        skipped.remove(rawValue(kind));
    assignSkipped(skipped);
    // A QSet has no fixed order; sorting makes equal sets save as equal lists.
    QStringList sorted(m_skipped.begin(), m_skipped.end());
    std::sort(sorted.begin(), sorted.end());
    m_defaults.setStringList(skippedKey, sorted);
}

void ConfirmationPreferenceStore::resetAll()
{
    assignSkipped({});
    // Both keys are removed rather than written as empty, so a later reload() falls back to the
    // empty set and false.
    m_defaults.remove(skippedKey);
    m_defaults.remove(includePastKey);
    setDeleteEventsIncludePast(false);
}

void ConfirmationPreferenceStore::assignSkipped(QSet<QString> skipped)
{
    m_skipped = std::move(skipped);
    Q_EMIT skippedChanged();
}
