/*
 * Converts one reminder to a JSON object and back for the undo payload. Notes and due date are the
 * optional parts: toJson adds the due date only when it is set, and fromJson accepts a snapshot
 * without one. A failed read of any field refuses the whole snapshot.
 */
#include "Stores/ReminderSnapshot.h"

#include "Platform/JsonCoding.h"

namespace {

constexpr auto titleKey = QLatin1String("title");
constexpr auto notesKey = QLatin1String("notes");
constexpr auto dueDateComponentsKey = QLatin1String("dueDateComponents");
constexpr auto alarmDatesKey = QLatin1String("alarmDates");
constexpr auto listTitleKey = QLatin1String("listTitle");

} // namespace

QJsonObject ReminderSnapshot::toJson() const
{
    QJsonObject json{{titleKey, title},
                     {alarmDatesKey, JsonCoding::dateArray(alarmDates)},
                     {listTitleKey, listTitle}};
    JsonCoding::insertIfPresent(json, notesKey, notes);
    if (dueDateComponents)
        json.insert(dueDateComponentsKey, dueDateComponents->toJson());
    return json;
}

std::optional<ReminderSnapshot> ReminderSnapshot::fromJson(const QJsonObject &json)
{
    ReminderSnapshot snapshot;
    std::optional<QJsonObject> dueDate;
    const bool readable = JsonCoding::readString(json, titleKey, snapshot.title) &&
                          JsonCoding::readOptionalString(json, notesKey, snapshot.notes) &&
                          JsonCoding::readOptionalObject(json, dueDateComponentsKey, dueDate) &&
                          JsonCoding::readDateList(json, alarmDatesKey, snapshot.alarmDates) &&
                          JsonCoding::readString(json, listTitleKey, snapshot.listTitle);
    if (!readable)
        return std::nullopt;
    // The due date takes two steps: the read above fetches the raw object, and this decodes it. An
    // object that is there but does not decode refuses the snapshot, since otherwise an undo would
    // put the reminder back without its due date.
    if (dueDate) {
        snapshot.dueDateComponents = DateComponents::fromJson(*dueDate);
        if (!snapshot.dueDateComponents)
            return std::nullopt;
    }
    return snapshot;
}
