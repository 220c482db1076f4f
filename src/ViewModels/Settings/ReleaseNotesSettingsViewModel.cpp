/*
 * Downloads the update feed and keeps its releases, filtering them by the beta setting each time
 * they are asked for. start launches fetch, whose outcomes go through finish, except that a
 * cancelled download or a vanished model publishes nothing. One expanded id is shared by finish,
 * toggle and the find feature, so at most one release is open. Both switches live in UserDefaults
 * rather than in members.
 */
#include "ViewModels/Settings/ReleaseNotesSettingsViewModel.h"

#include "Platform/DebugLogService.h"
#include "Platform/UserDefaults.h"
#include "Services/Network/Endpoints.h"
#include "Services/Network/HTTPService.h"
#include "Services/Network/URLError.h"
#include "Services/Update/AppcastFeed.h"

#include <QUrl>

#include <algorithm>

namespace {

const QString logCategory = QStringLiteral("whatsNew");

} // namespace

ReleaseNotesSettingsViewModel::ReleaseNotesSettingsViewModel(Setup setup, QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_tasks([](const QString &what, const QString &error) {
        // Receives failures of the owned task; fetch itself handles only URLError.
        DebugLogService::shared().log(DebugLogService::Level::error, logCategory,
                                      what + QStringLiteral(" failed: ") + error);
    })
{
    // Redraws come from the stored values changing, which is why setDetailedNotes emits nothing
    // itself.
    connect(&m_setup.defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == betaUpdatesKey || key == detailedNotesKey)
            Q_EMIT changed();
    });
}

ReleaseNotesSettingsViewModel::~ReleaseNotesSettingsViewModel()
{
    m_cancellation.cancel();
}

void ReleaseNotesSettingsViewModel::start()
{
    // fetch is static and gets a QPointer, so it can tell after waiting whether the model still
    // exists. It holds the HTTP service by reference, so that service must outlive the download.
    m_tasks.start(fetch(QPointer(this), m_setup.http, m_setup.feedAddress, m_cancellation),
                  QStringLiteral("Release notes download"));
}

QCoro::Task<> ReleaseNotesSettingsViewModel::fetch(QPointer<ReleaseNotesSettingsViewModel> self,
                                                   HTTPService &http, QString address,
                                                   CancellationToken cancellation)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!Endpoints::isAcceptedFeedAddress(url)) {
        // Nothing has been awaited yet, so self needs no check here, unlike after the download.
        self->finish({}, invalidAddressText, std::nullopt);
        co_return;
    }
    HTTPRequest request;
    request.url = url;
    request.timeout = idleTimeout;
    request.maxResponseBytes = maximumFeedBytes;
    RunContext context;
    context.cancellation = cancellation;
    HTTPResponse response;
    try {
        response = co_await http.data(request, context);
    } catch (const URLError &error) {
        // The model may have been destroyed during the wait, so self is tested before any use; a
        // cancelled download leaves the state untouched.
        if (!self || error.code() == URLError::Code::cancelled)
            co_return;
        self->finish({}, error.isTooLarge() ? tooLargeText : error.description(), std::nullopt);
        co_return;
    }
    if (!self)
        co_return;
    const int status = response.statusOrZero();
    // A response without a status counts as 0 and fails here too.
    if (status < 200 || status > 299) {
        self->finish({},
                     QStringLiteral("The update feed answered HTTP ") + QString::number(status) +
                         QLatin1Char('.'),
                     std::nullopt);
        co_return;
    }
    // Checks the received size as well as the request's limit; a body of exactly 4 MiB passes.
    if (response.body.size() > maximumFeedBytes) {
        self->finish({}, tooLargeText, std::nullopt);
        co_return;
    }
    AppcastFeed::Reading reading = AppcastFeed::read(response.body);
    // A feed that broke off after some releases still counts as a success, with a partial notice.
    // A readable feed with no releases gives an empty list and no error.
    if (!reading.isFeed || (reading.failed && reading.entries.isEmpty())) {
        self->finish({}, unreadableText, std::nullopt);
        co_return;
    }
    self->finish(std::move(reading.entries), std::nullopt,
                 reading.failed ? std::optional(partlyUnreadableText) : std::nullopt);
}

void ReleaseNotesSettingsViewModel::finish(QList<AppcastEntry> entries,
                                           std::optional<QString> error,
                                           std::optional<QString> partialFailure)
{
    m_allEntries = std::move(entries);
    m_fetchError = std::move(error);
    m_partialFailure = std::move(partialFailure);
    m_isLoading = false;
    // The entries must be stored before this call, which filters them. Its first release opens, or
    // none when the list is empty, and the signal comes last so listeners see the finished state.
    const auto shown = visibleEntries();
    m_expandedId = shown.isEmpty() ? std::nullopt : std::optional(shown.first().id);
    Q_EMIT changed();
}

QList<AppcastEntry> ReleaseNotesSettingsViewModel::visibleEntries() const
{
    return AppcastFeed::visible(m_allEntries, betaUpdates());
}

bool ReleaseNotesSettingsViewModel::betaUpdates() const
{
    // Unset means off here, whereas detailedNotes defaults to on.
    return m_setup.defaults.boolean(betaUpdatesKey).value_or(false);
}

bool ReleaseNotesSettingsViewModel::detailedNotes() const
{
    return m_setup.defaults.boolean(detailedNotesKey).value_or(true);
}

void ReleaseNotesSettingsViewModel::setDetailedNotes(bool on)
{
    m_setup.defaults.setBoolean(detailedNotesKey, on);
}

void ReleaseNotesSettingsViewModel::toggle(const QUuid &id)
{
    // Kept before the change so listeners learn which release was open. Toggling the open release
    // closes it; toggling another replaces it.
    const std::optional<QUuid> previous = m_expandedId;
    m_expandedId = m_expandedId == id ? std::nullopt : std::optional(id);
    Q_EMIT expansionChanged(previous);
}

void ReleaseNotesSettingsViewModel::findCurrentIdChanged(const std::optional<QString> &id)
{
    if (!id)
        return;
    const auto shown = visibleEntries();
    const auto found = std::find_if(shown.begin(), shown.end(), [&id](const AppcastEntry &entry) {
        return entry.findId() == *id;
    });
    // A match outside the visible releases, or one already open, changes nothing and sends no
    // signal.
    if (found == shown.end() || m_expandedId == found->id)
        return;
    const std::optional<QUuid> previous = m_expandedId;
    m_expandedId = found->id;
    Q_EMIT expansionChanged(previous);
}

QStringList ReleaseNotesSettingsViewModel::notes(const AppcastEntry &entry) const
{
    // Detailed notes need both settings on and a release that has them; otherwise the short ones
    // are used.
    if (betaUpdates() && detailedNotes() && !entry.detailedNotes.isEmpty())
        return entry.detailedNotes;
    return entry.shortNotes;
}

QStringList ReleaseNotesSettingsViewModel::findTexts(const AppcastEntry &entry) const
{
    // Uses the same choice of notes as the page but uncut, so a match can lie beyond the part
    // shownLine keeps.
    return QStringList{QStringLiteral("v") + entry.version, entry.date} + notes(entry);
}

QString ReleaseNotesSettingsViewModel::shownLine(const QString &line)
{
    if (line.size() <= longestShownLine)
        return line;
    // A line of 2,001 UTF-16 units becomes its first 2,000 plus the ellipsis; one of exactly 2,000
    // stays whole.
    return line.left(longestShownLine) + QStringLiteral("…");
}

QString ReleaseNotesSettingsViewModel::preview(const QStringList &notes)
{
    QStringList shown;
    // The limit applies per line, so the joined preview can be longer than 2,000.
    for (const QString &line : notes)
        shown.append(shownLine(line));
    return shown.join(QStringLiteral(" · "));
}
