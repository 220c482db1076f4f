/*
 * Checks writing the settings to a JSON backup and reading one back, with a real BotConfigStore
 * and UserDefaults over temporary files and an in-memory secret store. An export combines the
 * store's config, the stored preferences and, depending on the Credentials mode, the login in
 * full, masked or left out. An import rejects what is no backup, applies config and preferences
 * value by value, and takes the login only as a whole. Its result tells what became of the login,
 * so the tests compare that report with what the store and the keychain really hold.
 */
#include "Platform/AppInfo.h"
#include "Platform/DebugLogService.h"
#include "Platform/KeychainService.h"
#include "Platform/UserDefaults.h"
#include "Services/System/SettingsTransferService.h"
#include "Stores/BotConfigStore.h"
#include "Stores/LogStore.h"
#include "support/InMemorySecretStore.h"
#include "support/ManualClock.h"
#include "support/ManualSleeper.h"
#include "support/TemporaryHome.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Credentials = SettingsTransferService::Credentials;

class SettingsTransferServiceTest : public ::testing::Test
{
protected:
    // The initializer of the store member calls this, so everything it passes on has to be
    // declared above that member.
    std::unique_ptr<BotConfigStore> makeStore(const QString &configPath)
    {
        return std::make_unique<BotConfigStore>(configPath, defaults, keychain, logStore, clock,
                                                sleeper);
    }

    QByteArray backupBytes(const QJsonObject &object) const
    {
        return QJsonDocument(object).toJson();
    }

    // Starts from a valid backup with an empty config. insert() replaces a key that already
    // exists, so a config in extra takes the place of the empty one.
    QJsonObject backupWith(const QJsonObject &extra) const
    {
        QJsonObject backup{{QStringLiteral("format"), QStringLiteral("OndrelSettings")},
                           {QStringLiteral("formatVersion"), 1},
                           {QStringLiteral("config"), QJsonObject()}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            backup.insert(it.key(), it.value());
        return backup;
    }

    // The order of the members is the order of the wiring: each one is built from those above it.
    // The config store is therefore destroyed before the keychain, the log and the defaults it was
    // given, and the temporary folder goes last.
    TemporaryHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    InMemorySecretStore secrets;
    KeychainService keychain{secrets, QStringLiteral("test.ondrel")};
    ManualClock clock;
    ManualSleeper sleeper{clock};
    DebugLogService debugLog{home.filePath(QStringLiteral("logs")), [this] { return clock.now(); }};
    LogStore logStore{defaults, debugLog, clock};
    std::unique_ptr<BotConfigStore> store = makeStore(home.filePath(QStringLiteral("config.json")));
    // Separate from the manual clock: exports get their time as an argument, so this value decides
    // exportedAt.
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'741'170'896, Qt::UTC); // 2025-03-05 10:34:56Z
};

TEST_F(SettingsTransferServiceTest, ExportHoldsTheSettingsAndTheStoredPreferences)
{
    QJsonObject backup =
        SettingsTransferService::exportDictionary(*store, defaults, Credentials::omitted, now);
    // Nothing has been stored yet. Preferences that were never set are left out rather than
    // written with their default value, but the object itself is present.
    EXPECT_EQ(backup.value(QStringLiteral("preferences")), QJsonObject());

    defaults.setBoolean(QStringLiteral("syncCalendar"), false);
    // The key in the defaults and the name in the backup differ for this one: it is exported as
    // textSizeOffset.
    defaults.setInteger(QStringLiteral("appFontSizeOffset"), 2);
    defaults.setStringList(QStringLiteral("skippedConfirmations"),
                           {QStringLiteral("clearReminders")});
    // Neither this key nor the unrelated one may reach the backup, although this one begins like
    // an exported key. The whole preferences object is compared below, so an extra entry would
    // fail the test.
    defaults.setBoolean(QStringLiteral("skippedConfirmations.deleteEventsIncludePast"), true);
    defaults.setString(QStringLiteral("unrelated"), QStringLiteral("x"));
    store->setReminderOffsetMinutes(7);

    backup = SettingsTransferService::exportDictionary(*store, defaults, Credentials::omitted, now);
    EXPECT_EQ(backup.value(QStringLiteral("format")), QStringLiteral("OndrelSettings"));
    EXPECT_EQ(backup.value(QStringLiteral("formatVersion")), 1);
    EXPECT_EQ(backup.value(QStringLiteral("appVersion")), AppInfo::versionDescription());
    EXPECT_EQ(backup.value(QStringLiteral("exportedAt")), QStringLiteral("2025-03-05T10:34:56Z"));
    EXPECT_EQ(backup.value(QStringLiteral("config")), store->configDictionary());
    EXPECT_EQ(backup.value(QStringLiteral("preferences")),
              (QJsonObject{{QStringLiteral("syncCalendar"), false},
                           {QStringLiteral("textSizeOffset"), 2},
                           {QStringLiteral("skippedConfirmations"),
                            QJsonArray{QStringLiteral("clearReminders")}}}));
    // The omitted mode leaves the key out altogether instead of writing an empty login.
    EXPECT_FALSE(backup.contains(QStringLiteral("credentials")));
}

TEST_F(SettingsTransferServiceTest, LoginModes)
{
    store->setVelocourEmail(QStringLiteral("anna@example.com"));
    store->setDuprPlayerInput(QStringLiteral("ABC123"));

    const QJsonObject included =
        SettingsTransferService::exportDictionary(*store, defaults, Credentials::included, now);
    // In the included mode a password that was never set is written as empty text, not left out.
    EXPECT_EQ(included.value(QStringLiteral("credentials")),
              (QJsonObject{{QStringLiteral("velocourEmail"), QStringLiteral("anna@example.com")},
                           {QStringLiteral("velocourPassword"), QString()}}));
    EXPECT_EQ(included.value(QStringLiteral("config"))
                  .toObject()
                  .value(QStringLiteral("duprPlayerInput")),
              QStringLiteral("ABC123"));

    const QJsonObject masked =
        SettingsTransferService::exportDictionary(*store, defaults, Credentials::masked, now);
    // The mask keeps the first and last letter before the @ and the whole domain. The two letters
    // hidden in "anna" become three stars, so the stars do not give away the length. A password is
    // reduced to whether there is one.
    EXPECT_EQ(masked.value(QStringLiteral("credentials")),
              (QJsonObject{{QStringLiteral("velocourEmail"), QStringLiteral("a***a@example.com")},
                           {QStringLiteral("velocourPassword"), QStringLiteral("not set")}}));
    const QJsonObject maskedConfig = masked.value(QStringLiteral("config")).toObject();
    // The player fields lie in the config and not under credentials, so masking has to reach in
    // there too.
    EXPECT_EQ(maskedConfig.value(QStringLiteral("duprPlayerInput")), QStringLiteral("set"));
    EXPECT_EQ(maskedConfig.value(QStringLiteral("duprPlayerName")), QStringLiteral("not set"));

    // The e-mail is now empty and the password filled, the reverse of the case above, so each
    // field is seen both as set and as not set.
    store->setVelocourEmail(QString());
    store->setVelocourPassword(QStringLiteral("hunter22"));
    // With remembering off, the player input disappears from the config, which differs from being
    // present as "not set".
    store->setRememberDUPRId(false);
    const QJsonObject maskedAgain =
        SettingsTransferService::exportDictionary(*store, defaults, Credentials::masked, now);
    EXPECT_EQ(maskedAgain.value(QStringLiteral("credentials")),
              (QJsonObject{{QStringLiteral("velocourEmail"), QStringLiteral("not set")},
                           {QStringLiteral("velocourPassword"), QStringLiteral("set")}}));
    EXPECT_FALSE(maskedAgain.value(QStringLiteral("config"))
                     .toObject()
                     .contains(QStringLiteral("duprPlayerInput")));

    // A snapshot is the masked export as text. It is made with the same now, otherwise exportedAt
    // would differ and the comparison below would fail.
    const QString snapshot = SettingsTransferService::snapshot(*store, defaults, now);
    EXPECT_FALSE(snapshot.contains(QStringLiteral("hunter22")));
    EXPECT_EQ(QJsonDocument::fromJson(snapshot.toUtf8()).object(), maskedAgain);
    // The line break and four-space indent show that the text is laid out for reading.
    EXPECT_TRUE(snapshot.contains(QStringLiteral("\n    \"appVersion\"")));
}

TEST_F(SettingsTransferServiceTest, ABackupHoldingTheLoginIsReadableByItsOwnerOnly)
{
    store->setVelocourPassword(QStringLiteral("hunter22"));
    // Nothing here creates the backups folder, so exportSettings() has to.
    const QString withLogin = home.filePath(QStringLiteral("backups/with.json"));
    const QString without = home.filePath(QStringLiteral("backups/without.json"));
    ASSERT_EQ(SettingsTransferService::exportSettings(withLogin, *store, defaults,
                                                      Credentials::included, now),
              std::nullopt);
    ASSERT_EQ(SettingsTransferService::exportSettings(without, *store, defaults,
                                                      Credentials::omitted, now),
              std::nullopt);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    // No bit for the group or for others may be left on a file that holds the password.
    EXPECT_EQ(QFileInfo(withLogin).permissions() & others, QFileDevice::Permissions());
    EXPECT_TRUE(QFileInfo(withLogin).permissions() & QFileDevice::ReadOwner);
    // The limit belongs to the login, so a backup without one keeps ordinary permissions. This
    // needs a umask that lets others read, such as 022.
    EXPECT_TRUE(QFileInfo(without).permissions() & QFileDevice::ReadOther);

    QFile file(withLogin);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("\n    \"appVersion\""));
    // The included mode stores the password as plain text, which is why the file's permissions
    // matter.
    EXPECT_EQ(QJsonDocument::fromJson(bytes)
                  .object()
                  .value(QStringLiteral("credentials"))
                  .toObject()
                  .value(QStringLiteral("velocourPassword")),
              QStringLiteral("hunter22"));
}

TEST_F(SettingsTransferServiceTest, SuggestedFileNameIsTheLocalDay)
{
    // Noon UTC is 5 March in every zone from UTC-12 to UTC+11.
    const QDateTime noon = QDateTime::fromSecsSinceEpoch(1'741'176'000, Qt::UTC);
    EXPECT_EQ(SettingsTransferService::suggestedFileName(noon),
              QStringLiteral("Ondrel Settings 2025-03-05.json"));
}

TEST_F(SettingsTransferServiceTest, FilesThatAreNoBackupChangeNothing)
{
    // A value to recognise later: an import that had already reset or replaced the config before
    // failing would not leave 9 here.
    store->setMaxBookingsPerWeek(9);
    // Each entry breaks one requirement: text that is not JSON, JSON cut short, an array at the
    // top, no format, another program's format, a format that is a number, and a config that is
    // not an object.
    const QList<QByteArray> files = {
        "not json",
        "{\"format\": \"OndrelSett",
        "[]",
        backupBytes({{QStringLiteral("config"), QJsonObject()}}),
        backupBytes({{QStringLiteral("format"), QStringLiteral("OtherApp")},
                     {QStringLiteral("config"), QJsonObject()}}),
        backupBytes({{QStringLiteral("format"), 1}, {QStringLiteral("config"), QJsonObject()}}),
        backupBytes({{QStringLiteral("format"), QStringLiteral("OndrelSettings")},
                     {QStringLiteral("config"), QJsonArray()}}),
    };
    for (const QByteArray &bytes : files) {
        EXPECT_THROW(SettingsTransferService::importSettings(bytes, *store, defaults),
                     SettingsTransferService::ImportError)
            << bytes.constData();
    }
    // A file that does not exist ends in the same error type as one with the wrong content.
    EXPECT_THROW(SettingsTransferService::importSettingsFile(home.filePath(QStringLiteral("none")),
                                                             *store, defaults),
                 SettingsTransferService::ImportError);
    EXPECT_EQ(store->maxBookingsPerWeek(), 9);
    // The setter above does not write the config file at once, so its absence shows that no
    // rejected import got as far as saving.
    EXPECT_FALSE(QFile::exists(store->configPath()));
    EXPECT_EQ(SettingsTransferService::ImportError::description(),
              QStringLiteral("This file isn't an Ondrel settings backup."));
}

TEST_F(SettingsTransferServiceTest, ImportAppliesSavesAndReports)
{
    // These values exist so that the import has something to replace: the e-mail by the file's
    // own, the home club by nothing.
    store->setVelocourEmail(QStringLiteral("current@example.com"));
    store->setTitleFormat(TitleFormatConfig::defaultFormat());
    store->setHomeClubId(5);
    // Good and bad values are mixed on purpose, because a bad one must not stop the others from
    // being applied.
    const QJsonObject backup = backupWith({
        {QStringLiteral("appVersion"), QStringLiteral("1.2 (10)")},
        {QStringLiteral("exportedAt"), QStringLiteral("2025-01-01T00:00:00Z")},
        {QStringLiteral("config"), QJsonObject{{QStringLiteral("reminderLookAheadDays"), 9'999'999},
                                               {QStringLiteral("futureKey"), 1}}},
        {QStringLiteral("preferences"),
         QJsonObject{{QStringLiteral("textSizeOffset"), 3},
                     {QStringLiteral("betaUpdates"), QJsonObject{{QStringLiteral("x"), 1}}},
                     {QStringLiteral("syncReminders"), QStringLiteral("no")},
                     {QStringLiteral("skippedConfirmations"),
                      QJsonArray{QStringLiteral("importSettings"), 2}},
                     {QStringLiteral("detailedReleaseNotes"), QJsonValue::Null},
                     {QStringLiteral("unknownPreference"), true}}},
        {QStringLiteral("credentials"),
         QJsonObject{{QStringLiteral("velocourEmail"), QStringLiteral("  new@example.com ")},
                     {QStringLiteral("velocourPassword"), QString()}}},
    });
    const auto result =
        SettingsTransferService::importSettings(backupBytes(backup), *store, defaults);

    EXPECT_EQ(result.appVersion, QStringLiteral("1.2 (10)"));
    EXPECT_EQ(result.exportedAt, QStringLiteral("2025-01-01T00:00:00Z"));
    // The e-mail alone is enough here; the empty password does not keep the login from counting as
    // imported.
    EXPECT_TRUE(result.loginImported);
    EXPECT_FALSE(result.isNewerFormat);
    // A number out of range is brought to the nearest limit and not dropped: 9,999,999 becomes 90.
    EXPECT_EQ(store->reminderLookAheadDays(), 90);
    // The backup's config has no home club, so the earlier 5 is cleared. An import replaces the
    // config and does not merge into it.
    EXPECT_FALSE(store->homeClubId());
    // Blanks around the e-mail are trimmed, and the trimmed form is what reaches the secret store.
    EXPECT_EQ(store->velocourEmail(), QStringLiteral("new@example.com"));
    EXPECT_EQ(secrets.read(QStringLiteral("test.ondrel"), BotConfigStore::emailAccount),
              QStringLiteral("new@example.com"));

    // The clock and the sleeper were not moved, so the import has to save by itself without
    // waiting for a delayed write. The file holds the corrected number and no unknown key.
    QFile file(store->configPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(saved.value(QStringLiteral("reminderLookAheadDays")), 90);
    EXPECT_FALSE(saved.contains(QStringLiteral("futureKey")));

    EXPECT_EQ(defaults.integer(QStringLiteral("appFontSizeOffset")), 3);
    // Bad preferences are dropped one by one: text or an object in place of a boolean, a list with
    // a number among its texts, a null, and an unknown name. The text size beside them was still
    // taken.
    EXPECT_FALSE(defaults.contains(QStringLiteral("syncReminders")));
    EXPECT_FALSE(defaults.contains(QStringLiteral("betaUpdates")));
    EXPECT_FALSE(defaults.contains(QStringLiteral("skippedConfirmations")));
    EXPECT_FALSE(defaults.contains(QStringLiteral("detailedReleaseNotes")));
    EXPECT_FALSE(defaults.contains(QStringLiteral("unknownPreference")));
}

TEST_F(SettingsTransferServiceTest, NewerFormatsImportAndSayso)
{
    struct Case
    {
        // Undefined stands for a backup without the formatVersion key.
        QJsonValue version;
        bool newer;
    };
    // Only a whole number above 1 counts as newer. The text "2" and the fraction 1.5 do not, and
    // neither does a missing version; every one of these backups is still imported.
    const QList<Case> cases = {
        {2, true},    {1, false}, {QJsonValue::Undefined, false}, {QStringLiteral("2"), false},
        {1.5, false},
    };
    for (const Case &testCase : cases) {
        QJsonObject backup = backupWith({});
        // backupWith() puts in version 1, which has to go first or the case without a version
        // would test version 1 again.
        backup.remove(QStringLiteral("formatVersion"));
        if (!testCase.version.isUndefined())
            backup.insert(QStringLiteral("formatVersion"), testCase.version);
        const auto result =
            SettingsTransferService::importSettings(backupBytes(backup), *store, defaults);
        EXPECT_EQ(result.isNewerFormat, testCase.newer)
            << testCase.version.toVariant().toString().toStdString();
        // A backup that names no app version gives an empty optional, not an error.
        EXPECT_FALSE(result.appVersion);
        EXPECT_FALSE(result.loginImported);
    }
}

TEST_F(SettingsTransferServiceTest, AMaskedLoginIsNeverImported)
{
    store->setVelocourEmail(QStringLiteral("mine@example.com"));
    store->setVelocourPassword(QStringLiteral("hunter22"));
    store->setMaxSyncsPerHour(6);
    defaults.setBoolean(QStringLiteral("betaUpdates"), true);
    const QString snapshot = SettingsTransferService::snapshot(*store, defaults, now);
    // The present state now differs from the snapshot, 2 against 6 and no beta setting. When 6 and
    // true return below, the rest of a masked snapshot was applied although its login was not.
    store->setMaxSyncsPerHour(2);
    defaults.remove(QStringLiteral("betaUpdates"));

    const auto result =
        SettingsTransferService::importSettings(snapshot.toUtf8(), *store, defaults);
    EXPECT_FALSE(result.loginImported);
    EXPECT_EQ(store->velocourEmail(), QStringLiteral("mine@example.com"));
    EXPECT_EQ(store->velocourPassword(), QStringLiteral("hunter22"));
    EXPECT_EQ(store->maxSyncsPerHour(), 6);
    EXPECT_EQ(defaults.boolean(QStringLiteral("betaUpdates")), true);

    // The e-mail and password look real here, yet the single masked duprPassword is enough to
    // refuse the whole login.
    const QJsonObject duprMasked = backupWith(
        {{QStringLiteral("credentials"),
          QJsonObject{{QStringLiteral("velocourEmail"), QStringLiteral("other@example.com")},
                      {QStringLiteral("velocourPassword"), QStringLiteral("pw-real-1")},
                      {QStringLiteral("duprPassword"), QStringLiteral("set")}}}});
    EXPECT_FALSE(SettingsTransferService::importSettings(backupBytes(duprMasked), *store, defaults)
                     .loginImported);
    EXPECT_EQ(store->velocourEmail(), QStringLiteral("mine@example.com"));

    // A backup without credentials must leave the stored login alone, not clear it.
    const QJsonObject none = backupWith({});
    EXPECT_FALSE(
        SettingsTransferService::importSettings(backupBytes(none), *store, defaults).loginImported);
    EXPECT_EQ(store->velocourPassword(), QStringLiteral("hunter22"));
}

// The secret store cannot keep a NUL: such a login is left out, whole, and the result says why.
TEST_F(SettingsTransferServiceTest, ALoginTheSecretStoreCannotKeepIsNotImported)
{
    store->setVelocourEmail(QStringLiteral("mine@example.com"));
    store->setVelocourPassword(QStringLiteral("hunter22"));
    // The e-mail would be acceptable by itself. It is refused along with the password, so the new
    // address never ends up beside the old password.
    const QJsonObject backup = backupWith(
        {{QStringLiteral("credentials"),
          QJsonObject{{QStringLiteral("velocourEmail"), QStringLiteral("other@example.com")},
                      {QStringLiteral("velocourPassword"),
                       QString(QStringLiteral("pw") + QChar(u'\0') + QStringLiteral("tail"))}}}});

    const auto result =
        SettingsTransferService::importSettings(backupBytes(backup), *store, defaults);
    EXPECT_FALSE(result.loginImported);
    EXPECT_EQ(result.loginRefusal,
              QStringLiteral("it holds a NUL character, which the secret store cannot keep"));
    EXPECT_EQ(store->velocourEmail(), QStringLiteral("mine@example.com"));
    EXPECT_EQ(store->velocourPassword(), QStringLiteral("hunter22"));
    // The store's getters could answer from memory, so the keychain is asked as well.
    EXPECT_EQ(keychain.load(QStringLiteral("cred_velocourPassword")), QStringLiteral("hunter22"));
}

// One login from a backup that must be refused, together with the words the refusal has to
// contain.
struct UnkeptLoginCase
{
    const char *label;
    QString email;
    QString password;
    // When false, the secret store refuses to save, so even a harmless login cannot be kept.
    bool keyringAvailable;
    QString refusalPart; // what the member is told, in part
};

// The base fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class UnkeptLogin : public SettingsTransferServiceTest,
                    public ::testing::WithParamInterface<UnkeptLoginCase>
{};

// Nothing says "including logins" unless the keyring, read back, holds the file's login as it
// stands; a value it would change is refused, whole, with its reason.
TEST_P(UnkeptLogin, IsNotReportedAsImported)
{
    const UnkeptLoginCase &login = GetParam();
    // The old login has to be saved while the keyring still works; making it unavailable first
    // would leave nothing to compare with at the end.
    store->setVelocourEmail(QStringLiteral("mine@example.com"));
    store->setVelocourPassword(QStringLiteral("hunter22"));
    secrets.setAvailable(login.keyringAvailable);
    const QJsonObject backup =
        backupWith({{QStringLiteral("credentials"),
                     QJsonObject{{QStringLiteral("velocourEmail"), login.email},
                                 {QStringLiteral("velocourPassword"), login.password}}}});

    const auto result =
        SettingsTransferService::importSettings(backupBytes(backup), *store, defaults);

    EXPECT_FALSE(result.loginImported);
    // The value is read through the optional just below, so the test has to stop here if no reason
    // was given.
    ASSERT_TRUE(result.loginRefusal.has_value());
    EXPECT_TRUE(result.loginRefusal->contains(login.refusalPart))
        << result.loginRefusal->toStdString();
    // An unavailable store also answers no reads, so it is switched back on before checking that
    // the old login survived.
    secrets.setAvailable(true);
    EXPECT_EQ(keychain.load(QStringLiteral("cred_velocourPassword")), QStringLiteral("hunter22"));
    EXPECT_EQ(keychain.load(QStringLiteral("cred_velocourEmail")),
              QStringLiteral("mine@example.com"));
}

// 0xD800 and 0xDC00 are the two kinds of UTF-16 surrogate; one without its partner has no valid
// UTF-8 form, so it could not come back unchanged. Blanks around a password are refused and not
// trimmed as they are for the e-mail, since they may belong to it. The last login is harmless, and
// only the locked keyring stops it.
INSTANTIATE_TEST_SUITE_P(
    Import, UnkeptLogin,
    ::testing::Values(
        UnkeptLoginCase{"LoneSurrogateInThePassword", QStringLiteral("other@example.com"),
                        QStringLiteral("p") + QChar(0xD800) + QStringLiteral("q"), true,
                        QStringLiteral("lone surrogate")},
        UnkeptLoginCase{"LoneSurrogateInTheEmail",
                        QStringLiteral("o") + QChar(0xDC00) + QStringLiteral("@example.com"),
                        QStringLiteral("pw"), true, QStringLiteral("lone surrogate")},
        UnkeptLoginCase{"BlanksAroundThePassword", QStringLiteral("other@example.com"),
                        QStringLiteral("  pass word "), true,
                        QStringLiteral("password begins or ends with a blank")},
        UnkeptLoginCase{"KeyringLocked", QStringLiteral("other@example.com"), QStringLiteral("pw"),
                        false, QStringLiteral("keyring did not save it")}),
    [](const auto &test) { return std::string(test.param.label); });

TEST_F(SettingsTransferServiceTest, ALoginTheKeyringHoldsIsImported)
{
    // The blank inside the password is allowed: only one at the beginning or the end is a reason
    // for refusal.
    const QJsonObject backup =
        backupWith({{QStringLiteral("credentials"),
                     QJsonObject{{QStringLiteral("velocourEmail"), QStringLiteral("o@example.com")},
                                 {QStringLiteral("velocourPassword"), QStringLiteral("p w")}}}});

    const auto result =
        SettingsTransferService::importSettings(backupBytes(backup), *store, defaults);

    EXPECT_TRUE(result.loginImported);
    EXPECT_FALSE(result.loginRefusal.has_value());
    EXPECT_EQ(keychain.load(QStringLiteral("cred_velocourPassword")), QStringLiteral("p w"));
}

TEST_F(SettingsTransferServiceTest, AFailedExportGivesTheReasonAndLeavesNoFile)
{
    // A plain file stands where the parent folder would have to be, so the export fails whatever
    // rights the test runs with. Taking away write permission would not stop root.
    QFile blocker(home.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = home.filePath(QStringLiteral("blocked/backup.json"));
    const std::optional<QString> reason =
        SettingsTransferService::exportSettings(path, *store, defaults, Credentials::included, now);
    // The returned optional holds the reason for a failure; std::nullopt means the export
    // succeeded.
    ASSERT_TRUE(reason.has_value());
    EXPECT_FALSE(reason->isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(SettingsTransferServiceTest, AFileOverTheBackupLimitIsNotRead)
{
    const QString path = home.filePath(QStringLiteral("huge.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over the limit is the smallest size that must be refused. resize() sets the length
    // without the test having to build that much data in memory.
    ASSERT_TRUE(file.resize(SettingsTransferService::maxBackupBytes + 1));
    file.close();
    EXPECT_EQ(SettingsTransferService::readBackup(path), std::nullopt);
    // A missing file gives the same answer as one that is too large.
    EXPECT_EQ(SettingsTransferService::readBackup(home.filePath(QStringLiteral("none"))),
              std::nullopt);
    // The same file, cut to 12 bytes, is read, so its size was the reason before. The bytes are no
    // JSON, which shows that readBackup() leaves judging the content to the import.
    ASSERT_TRUE(file.resize(12));
    EXPECT_EQ(SettingsTransferService::readBackup(path)->size(), 12);
}

// One preference as a backup holds it, and what the defaults must contain after the import. The
// backup's name and the defaults key are kept apart because they differ for the text size.
struct PreferenceCase
{
    const char *name;
    const char *exportName;
    const char *defaultsKey;
    QJsonValue imported;
    QJsonValue stored; // undefined: the default stays absent
};

class PreferenceImport : public SettingsTransferServiceTest,
                         public ::testing::WithParamInterface<PreferenceCase>
{};

TEST_P(PreferenceImport, EachPreferenceIsTakenOnlyInItsOwnKind)
{
    const PreferenceCase &preferenceCase = GetParam();
    // Each case imports a whole backup with this single preference, into defaults where it has not
    // been set before.
    SettingsTransferService::importSettings(
        backupBytes(backupWith({{QStringLiteral("preferences"),
                                 QJsonObject{{QString::fromLatin1(preferenceCase.exportName),
                                              preferenceCase.imported}}}})),
        *store, defaults);
    // An undefined QJsonValue does not equal null, false or 0, so a dropped preference cannot be
    // mistaken for a stored one.
    EXPECT_EQ(defaults.value(QString::fromLatin1(preferenceCase.defaultsKey)),
              preferenceCase.stored);
}

// The expected result for a preference of the wrong kind: the import leaves no key behind.
const QJsonValue absent(QJsonValue::Undefined);
// Serves as both the imported and the stored value, because a list made up of texts goes through
// unchanged.
const QJsonArray kinds{QStringLiteral("importSettings"), QStringLiteral("clearReminders")};

// A whole number is clamped to the range -2 to 8, so 1000 gives 8 and -40 gives -2. The wrong kind
// is dropped and never converted: 2.5 is not rounded, "4" is not parsed, and true and 1 do not
// stand for each other. A single number among the texts drops the whole list.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PreferenceImport,
    ::testing::Values(
        PreferenceCase{"SizeInRange", "textSizeOffset", "appFontSizeOffset", 3, 3},
        PreferenceCase{"SizeTooLargeIsClamped", "textSizeOffset", "appFontSizeOffset", 1000, 8},
        PreferenceCase{"SizeNegativeIsClamped", "textSizeOffset", "appFontSizeOffset", -40, -2},
        PreferenceCase{"SizeFractionIsDropped", "textSizeOffset", "appFontSizeOffset", 2.5, absent},
        PreferenceCase{"SizeAsTextIsDropped", "textSizeOffset", "appFontSizeOffset",
                       QStringLiteral("4"), absent},
        PreferenceCase{"SizeAsBoolIsDropped", "textSizeOffset", "appFontSizeOffset", true, absent},
        PreferenceCase{"BetaAsBool", "betaUpdates", "betaUpdates", true, true},
        PreferenceCase{"BetaAsNumberIsDropped", "betaUpdates", "betaUpdates", 1, absent},
        PreferenceCase{"NotesAsTextIsDropped", "detailedReleaseNotes", "detailedReleaseNotes",
                       QStringLiteral("yes"), absent},
        PreferenceCase{"CalendarSyncAsBool", "syncCalendar", "syncCalendar", false, false},
        PreferenceCase{"SkippedAsTexts", "skippedConfirmations", "skippedConfirmations", kinds,
                       kinds},
        PreferenceCase{"SkippedWithANumberIsDropped", "skippedConfirmations",
                       "skippedConfirmations", QJsonArray{QStringLiteral("importSettings"), 3},
                       absent},
        PreferenceCase{"SkippedAsTextIsDropped", "skippedConfirmations", "skippedConfirmations",
                       QStringLiteral("importSettings"), absent}),
    [](const ::testing::TestParamInfo<PreferenceCase> &param) { return param.param.name; });

} // namespace
