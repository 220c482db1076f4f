/*
 * Checks how the access row describes each authorization status and how the model behaves once
 * access is requested. A grant clears the settings highlight at once, but the model goes on
 * reading the status at intervals until it shows full access or the limit is reached; a refusal
 * keeps the highlight and starts no polling. Time moves only when a test advances the fixture's
 * manual sleeper, so each polling step is deliberate. The last test covers the search for a folder
 * that can be opened.
 */
#include "RemindersPageFixture.h"

#include <QDir>

namespace {

using Button = RemindersAccessModel::AccessButton;

struct StatusCase
{
    std::string name;
    AuthorizationStatus status;
    Button button;
    const char *buttonTitle;
};

class AccessRowForStatus : public ::testing::TestWithParam<StatusCase>
{};

TEST_P(AccessRowForStatus, ShowsTheButtonOfTheStatus)
{
    const auto row = RemindersAccessModel::accessRow(GetParam().status);
    // Full access alone switches the symbol, the detail and the granted flag. The other statuses
    // share those and differ in their button: write-only access counts as not granted and still
    // offers "Allow Access".
    const bool full = GetParam().status == AuthorizationStatus::fullAccess;
    EXPECT_EQ(row.button, GetParam().button);
    EXPECT_EQ(row.buttonTitle, text(GetParam().buttonTitle));
    EXPECT_EQ(row.granted, full);
    EXPECT_EQ(row.symbol,
              full ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.circle.fill"));
    EXPECT_EQ(row.detail,
              full ? QStringLiteral("Access granted — reminders can be created and deleted.")
                   : QStringLiteral("Access required to create and delete reminders in the "
                                    "calendar folder."));
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, AccessRowForStatus,
    ::testing::Values(StatusCase{"notDetermined", AuthorizationStatus::notDetermined,
                                 Button::allowAccess, "Allow Access"},
                      StatusCase{"denied", AuthorizationStatus::denied, Button::openCalendarFolder,
                                 "Open Calendar Folder"},
                      StatusCase{"restricted", AuthorizationStatus::restricted,
                                 Button::openCalendarFolder, "Open Calendar Folder"},
                      StatusCase{"writeOnly", AuthorizationStatus::writeOnly, Button::allowAccess,
                                 "Allow Access"},
                      StatusCase{"full", AuthorizationStatus::fullAccess, Button::none, ""}),
    [](const auto &param) { return param.param.name; });

// Grants at once but reports full access only from the given check on, as a desktop whose
// folder appears a little later would.
class SlowGrant final : public EventStoreAccess
{
public:
    explicit SlowGrant(int fullFromCheck)
        : m_fullFromCheck(fullFromCheck)
    {}

    AuthorizationStatus status(EntityType) const override
    {
        // The counter stands first in the condition, so reads made before the request count as
        // well. With a threshold of 4, the fourth read reports full access, provided that
        // request() has been called by then.
        return ++m_checks >= m_fullFromCheck && m_requested ? AuthorizationStatus::fullAccess
                                                            : AuthorizationStatus::notDetermined;
    }
    AuthorizationStatus request(EntityType) override
    {
        // The answer is full access while status() may still say notDetermined. That gap is what
        // makes the model poll.
        m_requested = true;
        return AuthorizationStatus::fullAccess;
    }
    int checks() const { return m_checks; }

private:
    int m_fullFromCheck;
    bool m_requested = false;
    // Mutable because status() is const but has to count its calls.
    mutable int m_checks = 0;
};

class RemindersAccessTest : public RemindersPageFixture
{
protected:
    void highlight()
    {
        appState.setSettingsHighlight(AppStore::SettingsHighlight::remindersPermission);
    }
};

TEST_F(RemindersAccessTest, AGrantClearsTheHighlightAndPollsUntilFullAccess)
{
    SlowGrant grant(4);
    RemindersAccessModel model(grant, appState, pauses);
    highlight();
    EXPECT_TRUE(model.needsAttention());

    model.requestAccess();
    // The highlight goes as soon as the request is granted, before the status confirms it, so
    // needsAttention() and hasFullAccess() are both false here.
    EXPECT_FALSE(appState.settingsHighlight());
    EXPECT_FALSE(model.needsAttention());
    EXPECT_FALSE(model.hasFullAccess());
    EXPECT_TRUE(model.isPolling());
    // Full access needs a fourth status read, so the reads up to the second interval must add up
    // to at least four.
    pauses.advance(RemindersAccessModel::pollInterval);
    pauses.advance(RemindersAccessModel::pollInterval);
    EXPECT_TRUE(model.hasFullAccess());
    EXPECT_FALSE(model.isPolling());
}

TEST_F(RemindersAccessTest, PollingStopsAfterTwentyChecks)
{
    // The threshold lies far above the polling limit, so full access is not reached and the limit
    // has to end the polling.
    SlowGrant never(1000);
    RemindersAccessModel model(never, appState, pauses);
    // Taken after construction, so reads made while building the model are left out of the count.
    const int before = never.checks();
    model.requestAccess();
    // Thirty intervals run past the limit of twenty, which would expose a read made after polling
    // should have ended.
    for (int pause = 0; pause < 30; ++pause)
        pauses.advance(RemindersAccessModel::pollInterval);
    EXPECT_FALSE(model.isPolling());
    EXPECT_EQ(never.checks() - before, RemindersAccessModel::pollLimit);
}

TEST_F(RemindersAccessTest, ARefusalKeepsTheHighlightAndReadsTheStatusAgain)
{
    // The status and the outcome of the request differ, so the denied status seen below must stem
    // from the request.
    access.setStatus(EntityType::reminder, AuthorizationStatus::notDetermined);
    access.setRequestOutcome(AuthorizationStatus::denied);
    RemindersAccessModel model(access, appState, pauses);
    highlight();
    model.requestAccess();
    EXPECT_EQ(model.status(), AuthorizationStatus::denied);
    EXPECT_TRUE(model.needsAttention());
    EXPECT_EQ(model.accessRow().button, Button::openCalendarFolder);
    EXPECT_FALSE(model.isPolling());
}

TEST_F(RemindersAccessTest, AModelGoneDuringThePollingIsNotTouched)
{
    SlowGrant never(1000);
    auto model = std::make_unique<RemindersAccessModel>(never, appState, pauses);
    model->requestAccess();
    pauses.advance(RemindersAccessModel::pollInterval);
    // Destroys the model between two polls. The access object and the sleeper live on, so a loop
    // that still ran would show up as further status reads or as a waiting pause.
    model.reset();
    const int checks = never.checks();
    for (int pause = 0; pause < 5; ++pause)
        pauses.advance(RemindersAccessModel::pollInterval);
    EXPECT_EQ(never.checks(), checks);
    EXPECT_EQ(pauses.waiting(), 0u);
}

TEST_F(RemindersAccessTest, TheFolderToOpenIsTheNearestThatExists)
{
    // Neither "a" nor "b" exists yet, so the search climbs to the home folder. Once "a/b" has been
    // made it stops there, as "Calendars" itself is still absent.
    EXPECT_EQ(RemindersAccessModel::folderToOpen(home.filePath(QStringLiteral("a/b/Calendars"))),
              QDir(home.path()).absolutePath());
    QDir(home.path()).mkpath(QStringLiteral("a/b"));
    EXPECT_EQ(RemindersAccessModel::folderToOpen(home.filePath(QStringLiteral("a/b/Calendars"))),
              QDir(home.filePath(QStringLiteral("a/b"))).absolutePath());
}

} // namespace
