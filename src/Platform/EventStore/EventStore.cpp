#include "Platform/EventStore/EventStore.h"

#include "Platform/AppPaths.h"
#include "Platform/AsyncSleep.h"
#include "Platform/EventStore/EventAccounts.h"
#include "Platform/EventStore/EventIndexFile.h"
#include "Platform/EventStore/EventStoreError.h"
#include "Platform/EventStore/EventStoreJournal.h"
#include "Platform/EventStore/FolderChanges.h"
#include "Platform/EventStore/ICalendarFormat.h"
#include "Platform/EventStore/StoreQueries.h"
#include "Platform/EventStore/VdirFiles.h"
#include "Platform/FileLock.h"
#include "Platform/FileTaggedLog.h"
#include "Platform/PrivateFolder.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <memory>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

namespace {

const QString displaynameFile = QStringLiteral("displayname");
const QString colorFile = QStringLiteral("color");
const QString metadataFile = QStringLiteral("ondrel.json");
constexpr auto idKey = QLatin1String("id");
constexpr auto entityTypeKey = QLatin1String("entityType");
constexpr auto orderKey = QLatin1String("order");
constexpr auto titleKey = QLatin1String("title");
constexpr size_t readingThreads = 4;
constexpr size_t itemsPerReadingThread = 200;
// Far above any item this program writes or a calendar program makes for one event: a larger file
// is never read, so one foreign file cannot stall a look at the folder nor fill the memory.
constexpr qint64 largestItemFile = 1024 * 1024;
// An item file of the store's own grown past that limit, most often by an attachment, is still
// looked into so that its event is known to be there: this far, without its overlong lines.
constexpr VdirFiles::LineBounds grownItemBounds{
    .file = 64 * 1024 * 1024, .line = 64 * 1024, .kept = largestItemFile};
// How long an update waits for another copy of the program to finish its own.
constexpr std::chrono::milliseconds lockPatience(5000);
// How long the index waits after a commit before it is kept: the commits of one sync come in
// quick succession and are kept together.
constexpr std::chrono::milliseconds keepingDelay(2000);

QString generatedName()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString noAccessText(EntityType type)
{
    return type == EntityType::event ? QStringLiteral("Access to calendars was not granted.")
                                     : QStringLiteral("Access to reminders was not granted.");
}

QString busyText()
{
    return QStringLiteral(
        "Another copy of Ondrel is updating the calendars. Try again in a moment.");
}

QString changedText(const QString &title)
{
    return title + QStringLiteral(" was changed by another program; nothing was saved.");
}

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// The first line of a small metadata file, without the line end that editors add.
std::optional<QString> metadataLine(const QString &path)
{
    const std::optional<QByteArray> bytes =
        VdirFiles::readAtMost(path, VdirFiles::largestMetadataFile);
    if (!bytes)
        return std::nullopt;
    QString text = QString::fromUtf8(*bytes);
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

// An item file named as the store names the items it makes: "<UID>.ics".
bool hasGeneratedName(const QString &fileName)
{
    if (!fileName.endsWith(QLatin1String(".ics")))
        return false;
    const QStringView stem = QStringView(fileName).chopped(4);
    const QUuid uuid = QUuid::fromString(stem);
    return !uuid.isNull() && uuid.toString(QUuid::WithoutBraces).toUpper() == stem;
}

EntityType entityTypeOf(const StoreCalendarItem &item)
{
    return std::holds_alternative<StoreEvent>(item) ? EntityType::event : EntityType::reminder;
}

const QString &identifierOf(const StoreCalendarItem &item)
{
    return std::visit([](const auto &value) -> const QString & { return value.identifier; }, item);
}

bool parsedWithErrors(const StoreCalendarItem &item)
{
    return std::visit([](const auto &value) { return value.parsedWithErrors; }, item);
}

void setCalendarId(StoreCalendarItem &item, const QString &calendarId)
{
    std::visit([&](auto &value) { value.calendarId = calendarId; }, item);
}

void markNotRewritable(StoreCalendarItem &item)
{
    std::visit([](auto &value) { value.parsedWithErrors = true; }, item);
}

// One of the store's own items grown too large, read without its overlong lines: known to be
// there, so that it is not made a second time, and never rewritten from what was left out.
std::optional<StoreCalendarItem> grownItem(const QString &folder, const QString &fileName)
{
    if (!hasGeneratedName(fileName))
        return std::nullopt;
    const std::optional<QByteArray> bytes =
        VdirFiles::readShortLines(folder + QLatin1Char('/') + fileName, grownItemBounds);
    if (!bytes)
        return std::nullopt;
    std::optional<StoreCalendarItem> item = ICalendarFormat::read(*bytes).item;
    if (!item || identifierOf(*item) + QStringLiteral(".ics") != fileName)
        return std::nullopt;
    markNotRewritable(*item);
    return item;
}

// Items of a calendar come by this moment, then by uid; undated ones last.
qint64 momentOf(const StoreCalendarItem &item)
{
    if (const auto *event = std::get_if<StoreEvent>(&item))
        return event->startDate.toMSecsSinceEpoch();
    if (const std::optional<QDateTime> due = std::get<StoreReminder>(item).dueDate())
        return due->toMSecsSinceEpoch();
    return std::numeric_limits<qint64>::max();
}

} // namespace

class EventStore::Index
{
public:
    struct Item
    {
        VdirFiles::Stamp stamp;
        QByteArray bytes;
        std::optional<StoreCalendarItem> value; // none when the file cannot be used
        quint64 seenInScan = 0;
        bool shadowed = false; // another file with the same uid comes first
        bool tooLarge = false;
    };

    struct Folder
    {
        QString account;
        QString name;
        QString path;
        StoreCalendar calendar;
        bool ownMetadata = false;
        std::optional<qint64> order;
        std::optional<VdirFiles::Stamp> metadataStamps[3];
        std::unordered_map<QString, Item> items; // by file name
        std::vector<const Item *> orderedItems;  // by start or due moment, then uid
        bool itemsChanged = true;
        bool itemsChecked = false;
        // Its reminders as a query hands them out, made again only after the index changed, so
        // a query of an unchanged folder shares them instead of copying each.
        QList<StoreReminder> reminders;
        std::optional<quint64> remindersMadeIn;
    };

    struct Location
    {
        Folder *folder = nullptr;
        QString fileName;
    };

    using Files = std::vector<std::pair<QString, VdirFiles::Stamp>>;
    // A folder read ahead of the index: its listing and its items by file name.
    struct ReadFolder
    {
        Files files;
        bool linked = false;
        std::unordered_map<QString, Item> items;
    };
    using ReadFolders = std::unordered_map<QString, ReadFolder>; // by path
    // A reading of every item file on a worker thread; it touches nothing of the index.
    struct ReadingAhead
    {
        QFuture<void> done;
        std::shared_ptr<ReadFolders> folders = std::make_shared<ReadFolders>();
        // Every file was as the kept index holds it, so the index need not be kept again.
        std::shared_ptr<bool> asKept = std::make_shared<bool>(false);
    };

    struct SaveCalendar
    {
        QString folderPath;
        StoreCalendar calendar;
        bool writeMetadata = false;
        qint64 order = 0;
    };
    struct RemoveCalendar
    {
        QString folderPath;
        QString title;
    };
    struct SaveItem
    {
        QString identifier;
        QString folderPath;
        QString fileName;
        // Made from the item and the file it starts from when the commit writes, so that the
        // work is done where the commit runs.
        StoreCalendarItem item;
        QByteArray base;
        QByteArray bytes;
        // The file it replaces (the same file unless the item moves), and how it looked when read.
        std::optional<QString> previousPath;
        std::optional<VdirFiles::Stamp> previousStamp;
        QString previousTitle;

        QString path() const { return folderPath + QLatin1Char('/') + fileName; }
        bool moves() const { return previousPath && *previousPath != path(); }
        QByteArray made() const
        {
            return std::visit(
                [&](const auto &value) { return ICalendarFormat::write(value, base); }, item);
        }
    };
    struct RemoveItem
    {
        QString identifier;
        QString path;
        VdirFiles::Stamp stamp;
        QString title;
    };
    using Change = std::variant<SaveCalendar, RemoveCalendar, SaveItem, RemoveItem>;
    // How each file a commit wrote looked before it took its place, by its final path.
    using Stamps = QHash<QString, VdirFiles::Stamp>;
    // What a commit wrote: the stamps, and each saved item as read back, by the change's place.
    struct Written
    {
        Stamps stamps;
        std::vector<std::optional<StoreCalendarItem>> items;
    };
    // A commit whose files are written on a worker thread, from its own copy of the changes.
    struct BackgroundCommit
    {
        std::vector<Change> changes;
        QFuture<void> done;
        std::optional<Written> written;
        std::exception_ptr error;
    };

    // Keeps other copies of the program out while it lives; holds nest.
    class Hold
    {
    public:
        explicit Hold(Index &index)
            : m_index(index)
        {
            index.hold();
        }
        ~Hold() { m_index.lock.release(); }
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        Index &m_index;
    };

    explicit Index(QString rootPath)
        : root(std::move(rootPath))
        , lock(root + QStringLiteral("/.ondrel-lock"))
    {
        ICalendarFormat::prepare();
        keeping.setMaxThreadCount(1);
    }

    QString root;
    FileLock lock; // beside the journal
    // Spares the stat of every file of a folder in which nothing happened since its last check.
    FolderChanges folderChanges;
    std::map<QString, Folder> folders; // by path
    std::vector<Folder *> ordered;
    QStringList accounts; // other than local, by name
    QHash<QString, Location> uids;
    std::vector<Change> stage;
    bool recovered = false;
    bool scanned = false;
    // Updates begun without access and without a folder to hold the lock in: they can write
    // nothing, so no other copy needs keeping out.
    int unheldUpdates = 0;
    bool duplicateUids = false; // some file is shadowed by another with the same uid
    quint64 scan = 0;
    // Counts the re-orderings after a look found changes and the commits taken in: all that
    // changes what the folders hold, their order, shadowing or identifiers.
    quint64 generation = 0;
    // Commits begun, written yet or not: a change that others must not read past.
    quint64 commitsBegun = 0;
    // Files that cannot be used or never rewritten, by path, with the line that lists them once
    // a launch.
    QHash<QString, QString> skipped;
    QSet<QString> listed;
    // Metadata files that could not be read, each warned about once a launch.
    QSet<QString> unreadable;
    std::shared_ptr<ReadingAhead> readingAhead;
    // What a finished reading ahead found, for the first scan to take where the stamps match.
    ReadFolders readAhead;
    // Writes the kept index off the caller's thread, one save after another, from copies; the
    // pool waits for its saves when the store goes.
    QThreadPool keeping;
    quint64 keptGeneration = 0;
    // Holds the pending keep after commits, which goes with the store.
    QObject keepingContext;
    bool keepScheduled = false;

    // Gone with the store: a caller resumed after it went touches nothing of it.
    std::shared_ptr<char> alive = std::make_shared<char>();
    // The commit under way on a worker; until it is taken in, the index stays as before it, so
    // nothing of it shows half done.
    std::shared_ptr<BackgroundCommit> committing;

    ~Index()
    {
        // The reading's and the commit's threads never outlive the store.
        if (readingAhead)
            readingAhead->done.waitForFinished();
        if (committing)
            committing->done.waitForFinished();
        if (scanned)
            keep();
    }
    Index(const Index &) = delete;
    Index &operator=(const Index &) = delete;

    static std::shared_ptr<ReadingAhead> startReadingAhead(const QString &root);
    // Keeps the index for the next start when it changed since it was last kept.
    void keep();
    void keepSoon();
    // Before a reading ahead: a folder nothing happens in until the first look is as it read it.
    void watchFoldersAhead();

    // Throws when another copy of the program keeps the store past the patience.
    void hold();
    void refresh(const std::optional<QStringList> &calendarIds = std::nullopt)
    {
        look(calendarIds);
        listSkipped();
    }
    // A refresh that leaves the files it cannot use for the next refresh to list.
    void look(const std::optional<QStringList> &calendarIds = std::nullopt);
    void refreshIfNeverScanned()
    {
        if (!scanned)
            refresh();
    }

    Folder *folderWithId(const QString &identifier);
    Folder *folderAt(const QString &path);
    QString accountFolder(const QString &sourceId) const;
    bool isKnownSource(const QString &sourceId) const;
    QList<StoreSource> sources();
    QList<StoreCalendar> calendars() const;
    // The folder's reminders that no other file shadows, in item order, each with its list.
    const QList<StoreReminder> &remindersOf(Folder &folder);

    // The bytes the next write of this item starts from: a staged version, else the file.
    std::optional<QByteArray> baseOf(const QString &identifier) const;
    bool isStagedForRemoval(const QString &identifier) const;
    const Item *itemWithId(const QString &identifier) const;
    // The item's file is as the index read it.
    bool isCurrent(const QString &identifier) const;

    template<typename Value>
    void stageItem(Value &value, EntityType type);
    void stageRemoval(const QString &identifier, EntityType type);
    void commit();
    // None when nothing is staged. Throws, with nothing written, when the files changed since
    // they were read or another copy keeps the store.
    std::shared_ptr<BackgroundCommit> startCommit();
    // Takes the commit under way, once written, into the index; its failure is for whoever
    // started it. Every change is staged after this, over what that commit leaves.
    void settle();

private:
    bool refreshFolderMetadata(Folder &folder);
    void refreshFolderItems(Folder &folder);
    void takeReadFolder(Folder &folder, ReadFolder &read);
    // Items of `early` whose stamps match are taken from it instead of the files.
    static std::vector<Item> readItems(const QString &folder, const Files &files,
                                       ReadFolder *early);
    static ReadFolders readFolders(const QString &root, bool &asKept);
    // The index kept by an earlier run, as items to take where the stamps match.
    static ReadFolders keptFolders(const QString &root);
    void noteSkipped(const Folder &folder, const QString &fileName, const Item &item);
    // A metadata file that is there but was not read is taken as missing, with one warning.
    void noteUnread(const QString &path, const std::optional<VdirFiles::Stamp> &stamp, bool read);
    void listSkipped();
    void reorder();
    void orderItems(Folder &folder);
    void decideEntityType(Folder &folder);
    void sortFolders();
    void rebuildUids();
    void verify(const std::vector<Change> &changes);
    // Both touch files only, never the index, so they may run on any thread.
    static Written writeChanges(const QString &root, std::vector<Change> &changes);
    static EventStoreJournal::Plan writeFirstPhase(const QString &root,
                                                   const std::vector<Change> &changes,
                                                   QStringList &written, Stamps &stamps);
    void takeIntoIndex(const std::vector<Change> &changes, const Written &written);
    bool takeItemsIntoIndex(const std::vector<Change> &changes, const Written &written);
    void detachItem(Folder &folder, const QString &fileName);
    bool attachItem(Folder &folder, const QString &fileName, Item item);
    QString relative(const QString &path) const { return path.mid(root.size() + 1); }
};

void EventStore::Index::hold()
{
    if (!lock.acquire(lockPatience))
        throw EventStoreError(busyText());
    // A journal found now was left by a commit that a kill interrupted, maybe in another copy.
    if (lock.depth() == 1 && (!recovered || QFile::exists(EventStoreJournal::path(root)))) {
        EventStoreJournal::recover(root);
        recovered = true;
    }
}

void EventStore::Index::look(const std::optional<QStringList> &calendarIds)
{
    // The files of a commit under way are half renamed: the index shows them as they were.
    if (committing)
        return;
    // Only while no other copy writes: its journal and temporary files are its own.
    if (!recovered && lock.acquire()) {
        if (lock.depth() == 1) {
            EventStoreJournal::recover(root);
            recovered = true;
        }
        lock.release();
    }
    const bool firstScan = !scanned;
    scanned = true;
    if (firstScan && readAhead.empty())
        readAhead = keptFolders(root);
    folderChanges.collect();
    const QStringList accountsBefore = accounts;
    accounts.clear();
    QSet<QString> present;
    bool changed = firstScan;
    for (const QString &account : VdirFiles::subfolders(root)) {
        if (account != EventStore::localSourceIdentifier)
            accounts.append(account);
        const QString accountPath = root + QLatin1Char('/') + account;
        for (const QString &name : VdirFiles::subfolders(accountPath)) {
            const QString path = accountPath + QLatin1Char('/') + name;
            present.insert(path);
            Folder &folder = folders[path];
            const bool isNew = folder.path.isEmpty();
            folder.account = account;
            folder.name = name;
            folder.path = path;
            changed = refreshFolderMetadata(folder) || changed;
            if (isNew || !folder.ownMetadata || !calendarIds ||
                calendarIds->contains(folder.calendar.identifier))
                refreshFolderItems(folder);
            changed = changed || folder.itemsChanged;
            decideEntityType(folder);
        }
    }
    changed = std::erase_if(folders,
                            [&](const auto &entry) {
                                if (present.contains(entry.first))
                                    return false;
                                folderChanges.forget(entry.first);
                                return true;
                            }) > 0 ||
              changed || accounts != accountsBefore;
    if (changed)
        reorder();
    readAhead.clear();
}

void EventStore::Index::noteSkipped(const Folder &folder, const QString &fileName, const Item &item)
{
    const QString path = folder.path + QLatin1Char('/') + fileName;
    listed.remove(path);
    if (item.value && item.tooLarge) {
        skipped.insert(path, QStringLiteral("%1 in %2 is too large (over 1 MiB); it is kept as it "
                                            "is and will not be rewritten.")
                                 .arg(fileName, folder.calendar.title));
        return;
    }
    if (item.value && parsedWithErrors(*item.value)) {
        skipped.insert(path, QStringLiteral("%1 in %2 holds parts that could not be read; it will "
                                            "not be rewritten.")
                                 .arg(fileName, folder.calendar.title));
        return;
    }
    if (item.value) {
        skipped.remove(path);
        return;
    }
    // Read again for its problem: rare, and it keeps the readers lean.
    const QString problem = item.tooLarge ? QStringLiteral("it is too large (over 1 MiB)")
                                          : ICalendarFormat::read(item.bytes).problem;
    skipped.insert(
        path,
        QStringLiteral("%1 in %2 was skipped: %3.").arg(fileName, folder.calendar.title, problem));
}

void EventStore::Index::noteUnread(const QString &path,
                                   const std::optional<VdirFiles::Stamp> &stamp, bool read)
{
    if (!stamp || read || unreadable.contains(path))
        return;
    unreadable.insert(path);
    logWarning(QStringLiteral("%1 was skipped: it is not a regular file of at most %2 bytes.")
                   .arg(relative(path))
                   .arg(VdirFiles::largestMetadataFile));
}

void EventStore::Index::listSkipped()
{
    skipped.removeIf([this](const auto &entry) {
        return !folders.contains(entry.key().section(QLatin1Char('/'), 0, -2));
    });
    for (auto entry = skipped.cbegin(); entry != skipped.cend(); ++entry) {
        if (!listed.contains(entry.key()))
            logWarning(entry.value());
        listed.insert(entry.key());
    }
}

void EventStore::Index::reorder()
{
    ++generation;
    sortFolders();
    rebuildUids();
    for (Folder *folder : ordered) {
        if (folder->itemsChanged)
            orderItems(*folder);
        folder->itemsChanged = false;
    }
}

void EventStore::Index::orderItems(Folder &folder)
{
    std::vector<std::pair<qint64, const Item *>> keyed;
    keyed.reserve(folder.items.size());
    for (const auto &[name, item] : folder.items) {
        if (item.value)
            keyed.emplace_back(momentOf(*item.value), &item);
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto &left, const auto &right) {
        return std::tie(left.first, identifierOf(*left.second->value)) <
               std::tie(right.first, identifierOf(*right.second->value));
    });
    folder.orderedItems.clear();
    for (const auto &[moment, item] : keyed)
        folder.orderedItems.push_back(item);
}

bool EventStore::Index::refreshFolderMetadata(Folder &folder)
{
    const QString paths[3] = {folder.path + QLatin1Char('/') + displaynameFile,
                              folder.path + QLatin1Char('/') + colorFile,
                              folder.path + QLatin1Char('/') + metadataFile};
    std::optional<VdirFiles::Stamp> stamps[3];
    for (int index = 0; index < 3; ++index)
        stamps[index] = VdirFiles::stamp(paths[index]);
    if (!folder.calendar.identifier.isEmpty() &&
        std::equal(stamps, stamps + 3, folder.metadataStamps))
        return false;
    std::copy(stamps, stamps + 3, folder.metadataStamps);

    const std::optional<QString> displayname = metadataLine(paths[0]);
    noteUnread(paths[0], stamps[0], displayname.has_value());
    folder.calendar.title = folder.name;
    if (displayname && hasLineBreak(*displayname))
        logWarning(QStringLiteral("The title of calendar folder %1 holds a line break; the "
                                  "folder name stands for it.")
                       .arg(folder.name));
    else if (displayname && !displayname->isEmpty())
        folder.calendar.title = *displayname;
    const std::optional<QString> colorLine = metadataLine(paths[1]);
    noteUnread(paths[1], stamps[1], colorLine.has_value());
    const QString color = colorLine.value_or(QString()).trimmed();
    folder.calendar.color = hasLineBreak(color) ? QString() : color;
    folder.calendar.sourceId = folder.account;

    // The store's own record is never a link: one that cannot be read makes the folder another
    // program's.
    const std::optional<QByteArray> record =
        VdirFiles::readAtMost(paths[2], VdirFiles::largestMetadataFile, VdirFiles::Links::refuse);
    noteUnread(paths[2], stamps[2], record.has_value());
    const QJsonObject json = QJsonDocument::fromJson(record.value_or(QByteArray())).object();
    folder.ownMetadata = record.has_value();
    folder.calendar.identifier = json.value(idKey).toString();
    if (folder.calendar.identifier.isEmpty())
        folder.calendar.identifier = QStringLiteral("vdir:") + relative(folder.path);
    folder.order = json.contains(orderKey) ? std::optional<qint64>(json.value(orderKey).toInteger())
                                           : std::nullopt;
    if (const auto type = fromRawValue<EntityType>(json.value(entityTypeKey).toString()))
        folder.calendar.entityType = *type;
    // A title file that is there but cannot be read leaves the calendar the title the store gave
    // it, so that the program still knows its own calendar and never makes a second one.
    const QString recordedTitle = json.value(titleKey).toString();
    if (stamps[0] && !displayname && !recordedTitle.isEmpty() && !hasLineBreak(recordedTitle))
        folder.calendar.title = recordedTitle;
    return true;
}

// A folder first seen as the reading ahead found it takes its items whole: the reading holds an
// item for every file it listed.
void EventStore::Index::takeReadFolder(Folder &folder, ReadFolder &read)
{
    // A link's target can change with nothing happening in the folder.
    if (read.linked)
        folderChanges.forget(folder.path);
    folder.items = std::move(read.items);
    for (auto &[name, item] : folder.items) {
        item.seenInScan = scan;
        noteSkipped(folder, name, item);
    }
    folder.itemsChanged = folder.itemsChanged || !folder.items.empty();
}

void EventStore::Index::refreshFolderItems(Folder &folder)
{
    const bool quiet = folderChanges.isQuiet(folder.path);
    if (quiet && folder.itemsChecked)
        return;
    const auto early = readAhead.find(folder.path);
    const bool listedAhead = quiet && early != readAhead.end();
    if (!listedAhead)
        folderChanges.beginCheck(folder.path);
    folder.itemsChecked = true;
    ++scan;
    if (listedAhead && folder.items.empty()) {
        takeReadFolder(folder, early->second);
        return;
    }
    Files fresh;
    bool linked = listedAhead && early->second.linked;
    for (auto &[name, stamp] :
         listedAhead ? std::move(early->second.files) : VdirFiles::itemFiles(folder.path, linked)) {
        const auto known = folder.items.find(name);
        if (known != folder.items.end() && known->second.stamp == stamp)
            known->second.seenInScan = scan;
        else
            fresh.emplace_back(std::move(name), stamp);
    }
    // A link's target can change with nothing happening in the folder.
    if (linked)
        folderChanges.forget(folder.path);
    std::vector<Item> parsed =
        readItems(folder.path, fresh, early == readAhead.end() ? nullptr : &early->second);
    for (size_t index = 0; index < fresh.size(); ++index) {
        parsed[index].seenInScan = scan;
        noteSkipped(folder, fresh[index].first, parsed[index]);
        folder.items.insert_or_assign(fresh[index].first, std::move(parsed[index]));
    }
    const size_t removed = std::erase_if(folder.items, [&](const auto &entry) {
        if (entry.second.seenInScan == scan)
            return false;
        skipped.remove(folder.path + QLatin1Char('/') + entry.first);
        return true;
    });
    folder.itemsChanged = folder.itemsChanged || !fresh.empty() || removed > 0;
}

std::vector<EventStore::Index::Item>
EventStore::Index::readItems(const QString &folder, const Files &files, ReadFolder *early)
{
    std::vector<Item> items(files.size());
    std::vector<size_t> unread;
    for (size_t index = 0; index < files.size(); ++index) {
        const auto found =
            early ? early->items.find(files[index].first) : decltype(early->items)::iterator();
        if (early && found != early->items.end() && found->second.stamp == files[index].second)
            items[index] = std::move(found->second);
        else
            unread.push_back(index);
    }
    const auto readRange = [&](size_t from, size_t to) {
        for (size_t position = from; position < to; ++position) {
            const size_t index = unread[position];
            Item &item = items[index];
            item.stamp = files[index].second;
            item.tooLarge = item.stamp.size > largestItemFile;
            if (item.tooLarge) {
                item.value = grownItem(folder, files[index].first);
                continue;
            }
            item.bytes = VdirFiles::readAtMost(folder + QLatin1Char('/') + files[index].first,
                                               largestItemFile)
                             .value_or(QByteArray());
            item.value = ICalendarFormat::read(item.bytes).item;
        }
    };
    // Parsing is most of the cost of a first look at a large folder: share it out.
    const size_t threads =
        unread.size() < itemsPerReadingThread
            ? 1
            : std::min<size_t>({readingThreads, unread.size() / itemsPerReadingThread,
                                std::max(1u, std::thread::hardware_concurrency())});
    std::vector<std::thread> helpers;
    const size_t share = (unread.size() + threads - 1) / std::max<size_t>(threads, 1);
    for (size_t thread = 1; thread < threads; ++thread)
        helpers.emplace_back(readRange, thread * share,
                             std::min(unread.size(), (thread + 1) * share));
    readRange(0, std::min(unread.size(), share));
    for (std::thread &helper : helpers)
        helper.join();
    return items;
}

EventStore::Index::ReadFolders EventStore::Index::keptFolders(const QString &root)
{
    ReadFolders kept;
    for (auto &[folderPath, folder] : EventIndexFile::load(root)) {
        ReadFolder &read = kept[root + QLatin1Char('/') + folderPath];
        for (auto &[fileName, entry] : folder)
            read.items.emplace(fileName, Item{.stamp = entry.stamp,
                                              .bytes = std::move(entry.bytes),
                                              .value = std::move(entry.value),
                                              .tooLarge = entry.tooLarge});
    }
    return kept;
}

void EventStore::Index::keep()
{
    keepScheduled = false;
    // A store that never made its folder leaves no index behind either.
    if (generation == keptGeneration || folders.empty() || !QFileInfo::exists(root))
        return;
    keptGeneration = generation;
    auto kept = std::make_shared<EventIndexFile::Folders>();
    for (const auto &[path, folder] : folders) {
        EventIndexFile::Folder &entries = (*kept)[relative(path)];
        entries.reserve(folder.items.size());
        for (const auto &[name, item] : folder.items)
            entries.emplace(name, EventIndexFile::Entry{.stamp = item.stamp,
                                                        .bytes = item.bytes,
                                                        .value = item.value,
                                                        .tooLarge = item.tooLarge});
    }
    keeping.start([root = root, kept] { EventIndexFile::save(root, *kept); });
}

void EventStore::Index::keepSoon()
{
    if (keepScheduled)
        return;
    keepScheduled = true;
    QTimer::singleShot(keepingDelay, &keepingContext, [this] { keep(); });
}

// The same walk over the folders as a refresh, for the reading ahead; files as the kept index
// holds them are not read again.
EventStore::Index::ReadFolders EventStore::Index::readFolders(const QString &root, bool &asKept)
{
    ReadFolders kept = keptFolders(root);
    asKept = true;
    ReadFolders read;
    for (const QString &account : VdirFiles::subfolders(root)) {
        const QString accountPath = root + QLatin1Char('/') + account;
        for (const QString &name : VdirFiles::subfolders(accountPath)) {
            const QString path = accountPath + QLatin1Char('/') + name;
            ReadFolder &folder = read[path];
            folder.files = VdirFiles::itemFiles(path, folder.linked);
            const auto known = kept.find(path);
            asKept =
                asKept && known != kept.end() &&
                known->second.items.size() == folder.files.size() &&
                std::all_of(folder.files.begin(), folder.files.end(), [&](const auto &file) {
                    const auto entry = known->second.items.find(file.first);
                    return entry != known->second.items.end() && entry->second.stamp == file.second;
                });
            std::vector<Item> items =
                readItems(path, folder.files, known == kept.end() ? nullptr : &known->second);
            for (size_t index = 0; index < folder.files.size(); ++index)
                folder.items.insert_or_assign(folder.files[index].first, std::move(items[index]));
        }
    }
    asKept = asKept && kept.size() == read.size();
    return read;
}

void EventStore::Index::watchFoldersAhead()
{
    for (const QString &account : VdirFiles::subfolders(root)) {
        const QString accountPath = root + QLatin1Char('/') + account;
        for (const QString &name : VdirFiles::subfolders(accountPath))
            folderChanges.beginCheck(accountPath + QLatin1Char('/') + name);
    }
}

std::shared_ptr<EventStore::Index::ReadingAhead>
EventStore::Index::startReadingAhead(const QString &root)
{
    auto reading = std::make_shared<ReadingAhead>();
    auto promise = std::make_shared<QPromise<void>>();
    reading->done = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start(
        [root, folders = reading->folders, asKept = reading->asKept, promise] {
            *folders = readFolders(root, *asKept);
            promise->finish();
        });
    return reading;
}

// A folder another program made is a reminder list when it holds to-dos and nothing else.
void EventStore::Index::decideEntityType(Folder &folder)
{
    if (folder.ownMetadata)
        return;
    bool anyItem = false;
    bool onlyTodos = true;
    for (const auto &[name, item] : folder.items) {
        if (!item.value)
            continue;
        anyItem = true;
        onlyTodos = onlyTodos && entityTypeOf(*item.value) == EntityType::reminder;
    }
    folder.calendar.entityType = anyItem && onlyTodos ? EntityType::reminder : EntityType::event;
}

void EventStore::Index::sortFolders()
{
    ordered.clear();
    for (auto &[path, folder] : folders)
        ordered.push_back(&folder);
    const auto accountRank = [this](const QString &account) {
        return account == EventStore::localSourceIdentifier ? -1 : int(accounts.indexOf(account));
    };
    std::stable_sort(ordered.begin(), ordered.end(), [&](const Folder *left, const Folder *right) {
        const auto leftKey = std::tuple(accountRank(left->account), !left->order.has_value(),
                                        left->order.value_or(0), left->name.toUtf8());
        const auto rightKey = std::tuple(accountRank(right->account), !right->order.has_value(),
                                         right->order.value_or(0), right->name.toUtf8());
        return leftKey < rightKey;
    });
    // A copied folder keeps the identifier of its original; the later one is told apart by path.
    QSet<QString> seen;
    for (Folder *folder : ordered) {
        if (seen.contains(folder->calendar.identifier))
            folder->calendar.identifier = QStringLiteral("vdir:") + relative(folder->path);
        seen.insert(folder->calendar.identifier);
    }
}

void EventStore::Index::rebuildUids()
{
    uids.clear();
    duplicateUids = false;
    for (Folder *folder : ordered) {
        for (auto &[name, item] : folder->items) {
            item.shadowed = false;
            if (!item.value)
                continue;
            const QString &uid = identifierOf(*item.value);
            const auto known = uids.find(uid);
            // Of two files with one uid the first in store order wins, whatever the hash order.
            if (known == uids.end()) {
                uids.insert(uid, Location{folder, name});
            } else if (known->folder == folder && name < known->fileName) {
                folder->items.at(known->fileName).shadowed = true;
                known->fileName = name;
                duplicateUids = true;
            } else {
                item.shadowed = true;
                duplicateUids = true;
            }
        }
    }
}

EventStore::Index::Folder *EventStore::Index::folderWithId(const QString &identifier)
{
    for (Folder *folder : ordered) {
        if (folder->calendar.identifier == identifier)
            return folder;
    }
    return nullptr;
}

EventStore::Index::Folder *EventStore::Index::folderAt(const QString &path)
{
    const auto found = folders.find(path);
    return found == folders.end() ? nullptr : &found->second;
}

QString EventStore::Index::accountFolder(const QString &sourceId) const
{
    return root + QLatin1Char('/') + sourceId;
}

bool EventStore::Index::isKnownSource(const QString &sourceId) const
{
    return sourceId == EventStore::localSourceIdentifier || accounts.contains(sourceId);
}

QList<StoreSource> EventStore::Index::sources()
{
    QList<StoreSource> result{StoreSource{.identifier = EventStore::localSourceIdentifier,
                                          .title = EventStore::localSourceTitle,
                                          .kind = StoreSource::Kind::local}};
    for (const QString &account : accounts) {
        const QString path = accountFolder(account) + QLatin1Char('/') + displaynameFile;
        const std::optional<QString> displayname = metadataLine(path);
        noteUnread(path, VdirFiles::stamp(path), displayname.has_value());
        StoreSource source{
            .identifier = account, .title = account, .kind = StoreSource::Kind::other};
        if (displayname && !displayname->isEmpty() && !hasLineBreak(*displayname))
            source.title = *displayname;
        if (source.title == QLatin1String("iCloud"))
            source.kind = StoreSource::Kind::iCloud;
        result.append(source);
    }
    return result;
}

QList<StoreCalendar> EventStore::Index::calendars() const
{
    QList<StoreCalendar> result;
    for (const Folder *folder : ordered)
        result.append(folder->calendar);
    return result;
}

const QList<StoreReminder> &EventStore::Index::remindersOf(Folder &folder)
{
    if (folder.remindersMadeIn == generation)
        return folder.reminders;
    folder.reminders.clear();
    for (const Item *item : folder.orderedItems) {
        const auto *reminder = std::get_if<StoreReminder>(&*item->value);
        if (!reminder || item->shadowed)
            continue;
        folder.reminders.append(*reminder);
        folder.reminders.last().calendarId = folder.calendar.identifier;
    }
    folder.remindersMadeIn = generation;
    return folder.reminders;
}

std::optional<QByteArray> EventStore::Index::baseOf(const QString &identifier) const
{
    for (auto change = stage.rbegin(); change != stage.rend(); ++change) {
        if (const auto *save = std::get_if<SaveItem>(&*change);
            save && save->identifier == identifier)
            return save->made();
    }
    if (const Item *item = itemWithId(identifier))
        return item->bytes;
    return std::nullopt;
}

bool EventStore::Index::isStagedForRemoval(const QString &identifier) const
{
    return std::any_of(stage.begin(), stage.end(), [&](const Change &change) {
        const auto *removal = std::get_if<RemoveItem>(&change);
        return removal && removal->identifier == identifier;
    });
}

const EventStore::Index::Item *EventStore::Index::itemWithId(const QString &identifier) const
{
    const auto found = uids.constFind(identifier);
    if (found == uids.constEnd())
        return nullptr;
    return &found->folder->items.at(found->fileName);
}

bool EventStore::Index::isCurrent(const QString &identifier) const
{
    const auto found = uids.constFind(identifier);
    if (found == uids.constEnd())
        return false;
    const QString path = found->folder->path + QLatin1Char('/') + found->fileName;
    return VdirFiles::stamp(path) == found->folder->items.at(found->fileName).stamp;
}

template<typename Value>
void EventStore::Index::stageItem(Value &value, EntityType type)
{
    const QString kind =
        type == EntityType::event ? QStringLiteral("event") : QStringLiteral("reminder");
    if (!value.calendarId)
        throw EventStoreError(QStringLiteral("The %1 has no calendar.").arg(kind));
    Folder *target = folderWithId(*value.calendarId);
    if (!target || target->calendar.entityType != type)
        throw EventStoreError(
            QStringLiteral("The %1's calendar is not in the calendar folder.").arg(kind));
    if (value.identifier.isEmpty()) {
        value.identifier = generatedName();
        stage.push_back(SaveItem{.identifier = value.identifier,
                                 .folderPath = target->path,
                                 .fileName = value.identifier + QStringLiteral(".ics"),
                                 .item = value,
                                 .base = {},
                                 .bytes = {},
                                 .previousPath = std::nullopt,
                                 .previousStamp = std::nullopt,
                                 .previousTitle = {}});
        return;
    }
    const std::optional<QByteArray> base = baseOf(value.identifier);
    if (!base || isStagedForRemoval(value.identifier))
        throw EventStoreError(
            QStringLiteral("This %1 is no longer in the calendar folder.").arg(kind));
    const Item *stored = itemWithId(value.identifier);
    if (stored && stored->value && parsedWithErrors(*stored->value))
        throw EventStoreError(QStringLiteral("This %1 holds parts another program wrote that "
                                             "Ondrel cannot keep; it was not changed.")
                                  .arg(kind));
    SaveItem save{.identifier = value.identifier,
                  .folderPath = target->path,
                  .fileName = {},
                  .item = value,
                  .base = *base,
                  .bytes = {},
                  .previousPath = std::nullopt,
                  .previousStamp = std::nullopt,
                  .previousTitle = {}};
    // A staged save of the same item is replaced, keeping what it replaces on disk.
    const auto earlier = std::find_if(stage.begin(), stage.end(), [&](const Change &change) {
        const auto *staged = std::get_if<SaveItem>(&change);
        return staged && staged->identifier == value.identifier;
    });
    if (earlier != stage.end()) {
        const SaveItem &staged = std::get<SaveItem>(*earlier);
        save.previousPath = staged.previousPath;
        save.previousStamp = staged.previousStamp;
        save.previousTitle = staged.previousTitle;
        save.fileName = staged.folderPath == target->path
                            ? staged.fileName
                            : generatedName() + QStringLiteral(".ics");
        stage.erase(earlier);
    } else if (stored) {
        const Location location = uids.value(value.identifier);
        save.previousPath = location.folder->path + QLatin1Char('/') + location.fileName;
        save.previousStamp = stored->stamp;
        save.previousTitle = location.folder->calendar.title;
        // A move to another calendar gets a new file; the old one goes in the same commit.
        save.fileName = location.folder == target ? location.fileName
                                                  : generatedName() + QStringLiteral(".ics");
    } else {
        save.fileName = generatedName() + QStringLiteral(".ics");
    }
    stage.push_back(std::move(save));
}

void EventStore::Index::stageRemoval(const QString &identifier, EntityType type)
{
    const QString kind =
        type == EntityType::event ? QStringLiteral("event") : QStringLiteral("reminder");
    if (!baseOf(identifier) || isStagedForRemoval(identifier))
        throw EventStoreError(
            QStringLiteral("This %1 is no longer in the calendar folder.").arg(kind));
    // A removal of an item first saved in this stage drops that save.
    const auto staged = std::find_if(stage.begin(), stage.end(), [&](const Change &change) {
        const auto *save = std::get_if<SaveItem>(&change);
        return save && save->identifier == identifier;
    });
    std::optional<SaveItem> earlier;
    if (staged != stage.end()) {
        earlier = std::get<SaveItem>(*staged);
        stage.erase(staged);
    }
    if (const Item *stored = itemWithId(identifier)) {
        const Location location = uids.value(identifier);
        stage.push_back(
            RemoveItem{.identifier = identifier,
                       .path = location.folder->path + QLatin1Char('/') + location.fileName,
                       .stamp = stored->stamp,
                       .title = location.folder->calendar.title});
    } else if (earlier && earlier->previousPath) {
        stage.push_back(RemoveItem{.identifier = identifier,
                                   .path = *earlier->previousPath,
                                   .stamp = *earlier->previousStamp,
                                   .title = earlier->previousTitle});
    }
}

void EventStore::Index::commit()
{
    // One commit at a time: one under way is finished first.
    settle();
    std::vector<Change> changes = std::move(stage);
    stage.clear();
    if (changes.empty())
        return;
    ++commitsBegun;
    PrivateFolder::make(root);
    const Hold held(*this);
    verify(changes);
    const Written written = writeChanges(root, changes);
    takeIntoIndex(changes, written);
}

std::shared_ptr<EventStore::Index::BackgroundCommit> EventStore::Index::startCommit()
{
    settle();
    std::vector<Change> changes = std::move(stage);
    stage.clear();
    if (changes.empty())
        return nullptr;
    PrivateFolder::make(root);
    hold();
    try {
        verify(changes);
    } catch (...) {
        lock.release();
        throw;
    }
    ++commitsBegun;
    auto work = std::make_shared<BackgroundCommit>();
    work->changes = std::move(changes);
    auto promise = std::make_shared<QPromise<void>>();
    work->done = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([root = root, work, promise] {
        try {
            work->written = writeChanges(root, work->changes);
        } catch (...) {
            work->error = std::current_exception();
        }
        promise->finish();
    });
    committing = work;
    return work;
}

void EventStore::Index::settle()
{
    if (!committing)
        return;
    const std::shared_ptr<BackgroundCommit> work = std::exchange(committing, nullptr);
    work->done.waitForFinished();
    lock.release();
    if (work->written)
        takeIntoIndex(work->changes, *work->written);
}

EventStore::Index::Written EventStore::Index::writeChanges(const QString &root,
                                                           std::vector<Change> &changes)
{
    for (Change &change : changes) {
        if (auto *save = std::get_if<SaveItem>(&change))
            save->bytes = save->made();
    }
    QStringList temporaries;
    Written written;
    const EventStoreJournal::Plan plan =
        writeFirstPhase(root, changes, temporaries, written.stamps);
    // One rename or one deletion is atomic on its own and needs no journal.
    const bool oneStep =
        plan.renames.size() + plan.deletions.size() + plan.removedFolders.size() == 1;
    if (!oneStep && !EventStoreJournal::write(root, plan)) {
        for (const QString &path : std::as_const(temporaries))
            QFile::remove(path);
        throw EventStoreError(
            QStringLiteral("The calendar folder could not be written; nothing was saved."));
    }
    EventStoreJournal::carryOut(root, plan, !oneStep);
    // The index holds each saved item as a later look would read it.
    written.items.reserve(changes.size());
    for (const Change &change : changes) {
        const auto *save = std::get_if<SaveItem>(&change);
        written.items.push_back(save ? ICalendarFormat::read(save->bytes).item : std::nullopt);
    }
    return written;
}

void EventStore::Index::verify(const std::vector<Change> &changes)
{
    QSet<QString> leaving;
    for (const Change &change : changes) {
        if (const auto *save = std::get_if<SaveItem>(&change); save && save->previousPath) {
            if (VdirFiles::stamp(*save->previousPath) != save->previousStamp)
                throw EventStoreError(changedText(save->previousTitle));
            if (save->moves())
                leaving.insert(*save->previousPath);
        } else if (const auto *removal = std::get_if<RemoveItem>(&change)) {
            if (VdirFiles::stamp(removal->path) != removal->stamp)
                throw EventStoreError(changedText(removal->title));
            leaving.insert(removal->path);
        }
    }
    for (const Change &change : changes) {
        const auto *removal = std::get_if<RemoveCalendar>(&change);
        if (!removal)
            continue;
        bool holdsItems = std::any_of(changes.begin(), changes.end(), [&](const Change &other) {
            const auto *save = std::get_if<SaveItem>(&other);
            return save && save->folderPath == removal->folderPath;
        });
        for (const auto &[name, stamp] : VdirFiles::itemFiles(removal->folderPath))
            holdsItems =
                holdsItems || !leaving.contains(removal->folderPath + QLatin1Char('/') + name);
        if (holdsItems)
            throw EventStoreError(removal->title +
                                  QStringLiteral(" still holds items; it was not removed."));
    }
}

EventStoreJournal::Plan EventStore::Index::writeFirstPhase(const QString &root,
                                                           const std::vector<Change> &changes,
                                                           QStringList &written, Stamps &stamps)
{
    const auto underRoot = [&root](const QString &path) { return path.mid(root.size() + 1); };
    EventStoreJournal::Plan plan;
    const auto fail = [&] {
        for (const QString &path : std::as_const(written))
            QFile::remove(path);
        throw EventStoreError(
            QStringLiteral("The calendar folder could not be written; nothing was saved."));
    };
    const auto place = [&](const QString &folder, const QString &fileName,
                           const QByteArray &bytes) {
        const QString temporary = VdirFiles::temporarySibling(folder, fileName);
        if (!PrivateFolder::make(folder) || !VdirFiles::write(temporary, bytes, false)) {
            QFile::remove(temporary);
            fail();
        }
        written.append(temporary);
        const QString path = folder + QLatin1Char('/') + fileName;
        // Taken before the rename, which keeps size and time: an edit by another program right
        // after it cannot be mistaken for our own file.
        if (const std::optional<VdirFiles::Stamp> stamp = VdirFiles::stamp(temporary))
            stamps.insert(path, *stamp);
        plan.renames.append({underRoot(temporary), underRoot(path)});
    };
    for (const Change &change : changes) {
        if (const auto *calendar = std::get_if<SaveCalendar>(&change)) {
            place(calendar->folderPath, displaynameFile, calendar->calendar.title.toUtf8() + '\n');
            if (!calendar->calendar.color.isEmpty())
                place(calendar->folderPath, colorFile, calendar->calendar.color.toUtf8() + '\n');
            if (calendar->writeMetadata) {
                const QJsonObject json{{idKey, calendar->calendar.identifier},
                                       {entityTypeKey, rawValue(calendar->calendar.entityType)},
                                       {orderKey, calendar->order},
                                       {titleKey, calendar->calendar.title}};
                place(calendar->folderPath, metadataFile, QJsonDocument(json).toJson());
            }
        } else if (const auto *save = std::get_if<SaveItem>(&change)) {
            place(save->folderPath, save->fileName, save->bytes);
            if (save->moves())
                plan.deletions.append(underRoot(*save->previousPath));
        } else if (const auto *removal = std::get_if<RemoveItem>(&change)) {
            plan.deletions.append(underRoot(removal->path));
        } else if (const auto *folder = std::get_if<RemoveCalendar>(&change)) {
            plan.removedFolders.append(underRoot(folder->folderPath));
        }
    }
    // Only written files need flushing before the journal names them; removals write none. All
    // of them are flushed together, after the last is written.
    if (!VdirFiles::syncFiles(written))
        fail();
    return plan;
}

// Only the files the commit touched are taken in: the rest of the index stays as the last
// re-check left it, so a commit costs the same in a small calendar folder as in a large one.
void EventStore::Index::takeIntoIndex(const std::vector<Change> &changes, const Written &written)
{
    ++generation;
    const bool calendarsChanged = std::any_of(changes.begin(), changes.end(), [](const Change &c) {
        return std::holds_alternative<SaveCalendar>(c) || std::holds_alternative<RemoveCalendar>(c);
    });
    const bool uidsHeld = takeItemsIntoIndex(changes, written);
    if (calendarsChanged)
        refresh(QStringList());
    if (!uidsHeld || duplicateUids)
        rebuildUids();
}

// False when the uid index could not follow the changes one by one.
bool EventStore::Index::takeItemsIntoIndex(const std::vector<Change> &changes,
                                           const Written &written)
{
    const auto split = [this](const QString &path) {
        return std::pair(folderAt(path.section(QLatin1Char('/'), 0, -2)),
                         path.section(QLatin1Char('/'), -1));
    };
    bool uidsHeld = true;
    for (size_t index = 0; index < changes.size(); ++index) {
        const Change &change = changes[index];
        if (const auto *save = std::get_if<SaveItem>(&change)) {
            if (save->moves()) {
                if (const auto [previous, name] = split(*save->previousPath); previous)
                    detachItem(*previous, name);
            }
            Folder *folder = folderAt(save->folderPath);
            if (!folder)
                continue;
            detachItem(*folder, save->fileName);
            const auto stamp = written.stamps.constFind(save->path());
            if (stamp == written.stamps.constEnd())
                continue;
            uidsHeld = attachItem(*folder, save->fileName,
                                  Item{.stamp = *stamp,
                                       .bytes = save->bytes,
                                       .value = written.items[index],
                                       .seenInScan = scan}) &&
                       uidsHeld;
        } else if (const auto *removal = std::get_if<RemoveItem>(&change)) {
            if (const auto [folder, name] = split(removal->path); folder)
                detachItem(*folder, name);
        }
    }
    return uidsHeld;
}

void EventStore::Index::detachItem(Folder &folder, const QString &fileName)
{
    const auto found = folder.items.find(fileName);
    if (found == folder.items.end())
        return;
    const Item *item = &found->second;
    std::erase(folder.orderedItems, item);
    if (item->value) {
        const auto known = uids.find(identifierOf(*item->value));
        if (known != uids.end() && known->folder == &folder && known->fileName == fileName)
            uids.erase(known);
    }
    folder.items.erase(found);
}

// False when another file already holds the item's uid, so that the uid index must be rebuilt.
bool EventStore::Index::attachItem(Folder &folder, const QString &fileName, Item item)
{
    const Item &placed = folder.items.insert_or_assign(fileName, std::move(item)).first->second;
    if (!placed.value)
        return true;
    const qint64 moment = momentOf(*placed.value);
    const QString &uid = identifierOf(*placed.value);
    const auto position =
        std::lower_bound(folder.orderedItems.begin(), folder.orderedItems.end(), &placed,
                         [&](const Item *other, const Item *) {
                             const qint64 otherMoment = momentOf(*other->value);
                             return otherMoment < moment ||
                                    (otherMoment == moment && identifierOf(*other->value) < uid);
                         });
    folder.orderedItems.insert(position, &placed);
    if (uids.contains(uid))
        return false;
    uids.insert(uid, Location{&folder, fileName});
    return true;
}

EventStore::EventStore(QString rootPath, EventStoreAccess &access)
    : m_index(std::make_unique<Index>(std::move(rootPath)))
    , m_access(access)
{}

EventStore::~EventStore() = default;

QString EventStore::defaultRootPath()
{
    return AppPaths::dataDirectory() + QStringLiteral("/Calendars");
}

const QString &EventStore::rootPath() const
{
    return m_index->root;
}

bool EventStore::hasCalendarAccess() const
{
    return m_access.hasFullAccess(EntityType::event);
}

bool EventStore::hasReminderAccess() const
{
    return m_access.hasFullAccess(EntityType::reminder);
}

QList<StoreCalendar> EventStore::calendars(EntityType type)
{
    if (!m_access.hasFullAccess(type))
        return {};
    m_index->refresh(QStringList());
    QList<StoreCalendar> result;
    for (const StoreCalendar &calendar : m_index->calendars()) {
        if (calendar.entityType == type)
            result.append(calendar);
    }
    return result;
}

std::optional<StoreCalendar> EventStore::calendar(const QString &identifier)
{
    if (!hasCalendarAccess() && !hasReminderAccess())
        return std::nullopt;
    m_index->refresh(QStringList());
    const Index::Folder *folder = m_index->folderWithId(identifier);
    if (!folder || !m_access.hasFullAccess(folder->calendar.entityType))
        return std::nullopt;
    return folder->calendar;
}

void EventStore::saveCalendar(StoreCalendar &calendar, bool commit)
{
    if (!m_access.hasFullAccess(calendar.entityType))
        throw EventStoreError(noAccessText(calendar.entityType));
    if (hasLineBreak(calendar.title) || hasLineBreak(calendar.color))
        throw EventStoreError(QStringLiteral("A calendar title cannot hold a line break."));
    m_index->settle();
    m_index->refreshIfNeverScanned();
    Index::SaveCalendar save{
        .folderPath = {}, .calendar = calendar, .writeMetadata = true, .order = 0};
    if (calendar.identifier.isEmpty()) {
        if (!calendar.sourceId || !m_index->isKnownSource(*calendar.sourceId))
            throw EventStoreError(QStringLiteral("The calendar has no account."));
        save.folderPath = m_index->accountFolder(*calendar.sourceId) + QLatin1Char('/') +
                          generatedName().toLower();
        save.calendar.identifier = generatedName();
        for (const Index::Folder *folder : m_index->ordered) {
            if (folder->account == *calendar.sourceId)
                save.order = std::max(save.order, folder->order.value_or(0) + 1);
        }
    } else {
        const Index::Folder *folder = m_index->folderWithId(calendar.identifier);
        if (!folder)
            throw EventStoreError(
                QStringLiteral("The calendar is no longer in the calendar folder."));
        if (calendar.sourceId != folder->calendar.sourceId)
            throw EventStoreError(QStringLiteral("A calendar cannot move to another account."));
        save.folderPath = folder->path;
        save.writeMetadata = folder->ownMetadata;
        save.order = folder->order.value_or(0);
    }
    m_index->stage.push_back(save);
    calendar.identifier = save.calendar.identifier;
    if (commit)
        this->commit();
}

void EventStore::removeCalendar(const StoreCalendar &calendar, bool commit)
{
    if (!m_access.hasFullAccess(calendar.entityType))
        throw EventStoreError(noAccessText(calendar.entityType));
    m_index->settle();
    m_index->refreshIfNeverScanned();
    const Index::Folder *folder = m_index->folderWithId(calendar.identifier);
    if (!folder)
        throw EventStoreError(QStringLiteral("The calendar is no longer in the calendar folder."));
    m_index->stage.push_back(
        Index::RemoveCalendar{.folderPath = folder->path, .title = folder->calendar.title});
    if (commit)
        this->commit();
}

std::optional<StoreCalendar> EventStore::defaultCalendarForNewEvents()
{
    return std::nullopt;
}

QList<CalendarAccount> EventStore::eventAccounts()
{
    if (!hasCalendarAccess())
        return {};
    return EventAccounts::from(sources(), calendars(EntityType::event));
}

std::optional<QString> EventStore::accountId(const StoreCalendar &calendar)
{
    if (!calendar.sourceId || !m_index->isKnownSource(*calendar.sourceId))
        return std::nullopt;
    return calendar.sourceId;
}

StoreCalendar EventStore::makeCalendar(const std::optional<QString> &accountId)
{
    StoreCalendar calendar;
    if (!accountId) {
        calendar.sourceId = localSourceIdentifier;
        return calendar;
    }
    if (hasCalendarAccess() || hasReminderAccess())
        m_index->refresh(QStringList());
    if (m_index->isKnownSource(*accountId))
        calendar.sourceId = accountId;
    return calendar;
}

QList<StoreSource> EventStore::sources()
{
    if (!hasCalendarAccess() && !hasReminderAccess())
        return {};
    m_index->refresh(QStringList());
    return m_index->sources();
}

EventPredicate
EventStore::predicateForEvents(const QDateTime &start, const QDateTime &end,
                               const std::optional<QList<StoreCalendar>> &calendars) const
{
    EventPredicate predicate;
    predicate.start = start;
    predicate.end = end;
    if (calendars)
        predicate.calendarIds = StoreQueries::calendarIds(calendars);
    return predicate;
}

QList<StoreEvent> EventStore::events(const EventPredicate &predicate)
{
    if (!hasCalendarAccess())
        return {};
    m_index->refresh(predicate.calendarIds);
    QList<StoreEvent> result;
    for (const Index::Folder *folder : m_index->ordered) {
        if (folder->calendar.entityType != EntityType::event ||
            (predicate.calendarIds &&
             !predicate.calendarIds->contains(folder->calendar.identifier)))
            continue;
        for (const Index::Item *item : folder->orderedItems) {
            const auto *event = std::get_if<StoreEvent>(&*item->value);
            if (!event || item->shadowed || !StoreQueries::overlaps(predicate, *event))
                continue;
            result.append(*event);
            result.last().calendarId = folder->calendar.identifier;
        }
    }
    return result;
}

std::optional<StoreCalendarItem> EventStore::calendarItem(const QString &identifier)
{
    if (!hasCalendarAccess() && !hasReminderAccess())
        return std::nullopt;
    m_index->refresh();
    const auto found = m_index->uids.constFind(identifier);
    if (found == m_index->uids.constEnd())
        return std::nullopt;
    StoreCalendarItem item = *found->folder->items.at(found->fileName).value;
    if (!m_access.hasFullAccess(entityTypeOf(item)) ||
        found->folder->calendar.entityType != entityTypeOf(item))
        return std::nullopt;
    setCalendarId(item, found->folder->calendar.identifier);
    return item;
}

StoreEvent EventStore::makeEvent() const
{
    return StoreEvent();
}

void EventStore::save(StoreEvent &event, Span span)
{
    save(event, span, true);
}

void EventStore::remove(const StoreEvent &event, Span span)
{
    remove(event, span, true);
}

void EventStore::save(StoreEvent &event, Span, bool commit)
{
    if (!hasCalendarAccess())
        throw EventStoreError(noAccessText(EntityType::event));
    m_index->settle();
    m_index->refreshIfNeverScanned();
    m_index->stageItem(event, EntityType::event);
    if (commit)
        this->commit();
}

void EventStore::remove(const StoreEvent &event, Span, bool commit)
{
    if (!hasCalendarAccess())
        throw EventStoreError(noAccessText(EntityType::event));
    m_index->settle();
    m_index->refreshIfNeverScanned();
    m_index->stageRemoval(event.identifier, EntityType::event);
    if (commit)
        this->commit();
}

ReminderPredicate
EventStore::predicateForReminders(const std::optional<QList<StoreCalendar>> &calendars) const
{
    ReminderPredicate predicate;
    if (calendars)
        predicate.calendarIds = StoreQueries::calendarIds(calendars);
    return predicate;
}

ReminderPredicate EventStore::predicateForIncompleteReminders(
    const std::optional<QDateTime> &start, const std::optional<QDateTime> &end,
    const std::optional<QList<StoreCalendar>> &calendars) const
{
    ReminderPredicate predicate = predicateForReminders(calendars);
    predicate.kind = ReminderPredicate::Kind::incomplete;
    predicate.start = start;
    predicate.end = end;
    return predicate;
}

ReminderPredicate EventStore::predicateForCompletedReminders(
    const std::optional<QDateTime> &start, const std::optional<QDateTime> &end,
    const std::optional<QList<StoreCalendar>> &calendars) const
{
    ReminderPredicate predicate = predicateForIncompleteReminders(start, end, calendars);
    predicate.kind = ReminderPredicate::Kind::completed;
    return predicate;
}

QCoro::Task<QList<StoreReminder>> EventStore::fetchReminders(ReminderPredicate predicate)
{
    co_return reminders(predicate);
}

QList<StoreReminder> EventStore::reminders(const ReminderPredicate &predicate)
{
    if (!hasReminderAccess())
        return {};
    m_index->refresh(predicate.calendarIds);
    QList<StoreReminder> result;
    for (Index::Folder *folder : m_index->ordered) {
        if (folder->calendar.entityType != EntityType::reminder ||
            (predicate.calendarIds &&
             !predicate.calendarIds->contains(folder->calendar.identifier)))
            continue;
        const QList<StoreReminder> &held = m_index->remindersOf(*folder);
        if (predicate.kind == ReminderPredicate::Kind::all && result.isEmpty()) {
            result = held;
            continue;
        }
        for (const StoreReminder &reminder : held) {
            if (StoreQueries::matchesState(predicate, reminder))
                result.append(reminder);
        }
    }
    return result;
}

QCoro::Task<std::optional<StoreReminder>> EventStore::fetchReminder(QString identifier)
{
    co_return reminder(identifier);
}

std::optional<StoreReminder> EventStore::reminder(const QString &identifier)
{
    if (!hasReminderAccess())
        return std::nullopt;
    m_index->refreshIfNeverScanned();
    if (!m_index->isCurrent(identifier))
        m_index->refresh();
    const auto found = m_index->uids.constFind(identifier);
    if (found == m_index->uids.constEnd())
        return std::nullopt;
    const Index::Folder &folder = *found->folder;
    const std::optional<StoreCalendarItem> &item = folder.items.at(found->fileName).value;
    const auto *reminder = item ? std::get_if<StoreReminder>(&*item) : nullptr;
    if (!reminder || folder.calendar.entityType != EntityType::reminder)
        return std::nullopt;
    StoreReminder result = *reminder;
    result.calendarId = folder.calendar.identifier;
    return result;
}

StoreReminder EventStore::makeReminder() const
{
    return StoreReminder();
}

StoreCalendar EventStore::makeReminderList()
{
    StoreCalendar list = makeCalendar(std::nullopt);
    list.entityType = EntityType::reminder;
    return list;
}

void EventStore::save(StoreReminder &reminder, bool commit)
{
    if (!hasReminderAccess())
        throw EventStoreError(noAccessText(EntityType::reminder));
    m_index->settle();
    m_index->refreshIfNeverScanned();
    m_index->stageItem(reminder, EntityType::reminder);
    if (commit)
        this->commit();
}

void EventStore::remove(const StoreReminder &reminder, bool commit)
{
    if (!hasReminderAccess())
        throw EventStoreError(noAccessText(EntityType::reminder));
    m_index->settle();
    m_index->refreshIfNeverScanned();
    m_index->stageRemoval(reminder.identifier, EntityType::reminder);
    if (commit)
        this->commit();
}

void EventStore::commit()
{
    if (!hasCalendarAccess() && !hasReminderAccess() && !m_index->stage.empty()) {
        m_index->stage.clear();
        throw EventStoreError(noAccessText(EntityType::event));
    }
    m_index->commit();
    m_index->keepSoon();
}

QCoro::Task<> EventStore::commitInBackground()
{
    if (!hasCalendarAccess() && !hasReminderAccess() && !m_index->stage.empty()) {
        m_index->stage.clear();
        throw EventStoreError(noAccessText(EntityType::event));
    }
    const std::shared_ptr<Index::BackgroundCommit> work = m_index->startCommit();
    if (!work)
        co_return;
    const std::weak_ptr<char> store = m_index->alive;
    QFuture<void> done = work->done;
    co_await done;
    // A store that went waited for the files; another commit may have taken this one in first.
    if (store.expired())
        co_return;
    m_index->settle();
    if (work->error)
        std::rethrow_exception(work->error);
    m_index->keepSoon();
}

void EventStore::reset()
{
    m_index->stage.clear();
}

quint64 EventStore::changeCount()
{
    if (hasCalendarAccess() || hasReminderAccess())
        m_index->refresh();
    return m_index->generation + m_index->commitsBegun;
}

void EventStore::beginUpdate()
{
    // The lock file needs the folder, which a first sync makes anyway.
    if (hasCalendarAccess() || hasReminderAccess()) {
        PrivateFolder::make(m_index->root);
    } else if (!QFileInfo::exists(m_index->root)) {
        ++m_index->unheldUpdates;
        return;
    }
    m_index->hold();
}

void EventStore::endUpdate()
{
    if (m_index->unheldUpdates > 0) {
        --m_index->unheldUpdates;
        return;
    }
    m_index->lock.release();
}

QCoro::Task<> EventStore::readAhead()
{
    if (m_index->scanned || (!hasCalendarAccess() && !hasReminderAccess()))
        co_return;
    if (!m_index->readingAhead) {
        m_index->watchFoldersAhead();
        m_index->readingAhead = Index::startReadingAhead(m_index->root);
    }
    const std::weak_ptr<Index::ReadingAhead> reading = m_index->readingAhead;
    co_await QFuture<void>(m_index->readingAhead->done);
    // Gone with the store, or taken by another caller that waited on the same reading.
    std::shared_ptr<Index::ReadingAhead> done = reading.lock();
    if (!done || m_index->readingAhead != done)
        co_return;
    m_index->readingAhead.reset();
    // A refresh that came first read the files itself; this reading may be older than its look.
    if (m_index->scanned)
        co_return;
    m_index->readAhead = std::move(*done->folders);
    const bool asKept = *done->asKept;
    // Nothing holds the reading across the wait below, so another caller resumed from it finds
    // it gone and never reaches for an index that may have gone with its store.
    done.reset();
    // Taking the reading into the index is a turn of the event loop of its own, apart from what
    // the caller does next.
    m_index->look();
    // Copying the index for the keeping is a turn of its own too.
    if (asKept)
        m_index->keptGeneration = m_index->generation;
    else
        m_index->keepSoon();
    const std::chrono::milliseconds noTime(0);
    const CancellationToken never = CancellationToken::none();
    co_await sleepFor(noTime, never);
}
