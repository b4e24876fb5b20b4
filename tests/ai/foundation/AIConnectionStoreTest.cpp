/*
 * Checks how AI connections are kept: records go to a JSON file in an account's folder, while keys
 * and header values go to a vault and must not reach a file. The fixture wires a real store to a
 * temporary folder, a settable clock and a vault that can refuse writes and logs the calls that
 * change it. Tests act through the store, then compare its memory, the file and the vault, often
 * through a second store opened on the same folder. Others put a file in place by hand and call
 * load, to see damaged files set aside and files of a newer schema left alone. The order within a
 * save or a removal matters throughout: the file is written first, and secrets change only if that
 * worked.
 */
#include "ai/foundation/AIConnectionStore.h"

#include "ai/foundation/InMemoryAICredentialVault.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

using namespace ai;

namespace {

// The in-memory vault, able to refuse and to tell whether the file existed when it was asked.
class TestVault final : public AICredentialVault
{
public:
    // Open to the tests, so that they can plant a value or look at the contents without an entry
    // in the call log and regardless of refuseWrites.
    InMemoryAICredentialVault inner;
    // Affects the two setters alone. Reading and removing still work while it is on.
    bool refuseWrites = false;
    // Names of the changing calls in the order they came. An entry is made before a refusal, so a
    // refused attempt shows up as well; reads leave no entry.
    QStringList calls;

    VaultResult<std::optional<QString>> secret(const QUuid &c, const QString &a) override { return inner.secret(c, a); }
    VaultResult<void> setSecret(const std::optional<QString> &t, const QUuid &c, const QString &a) override
    {
        calls << QStringLiteral("setSecret");
        // This particular error leads to the notice about the device's secure store that a test
        // below expects.
        if (refuseWrites)
            return core::fail(AICredentialVaultError::unexpected(AICredentialVaultError::missingEntitlement));
        return inner.setSecret(t, c, a);
    }
    VaultResult<std::optional<QString>> headerValue(const QString &h, const QUuid &c, const QString &a) override
    {
        return inner.headerValue(h, c, a);
    }
    VaultResult<void> setHeaderValue(
        const std::optional<QString> &t, const QString &h, const QUuid &c, const QString &a) override
    {
        calls << QStringLiteral("setHeaderValue");
        if (refuseWrites)
            return core::fail(AICredentialVaultError::unexpected(-7));
        return inner.setHeaderValue(t, h, c, a);
    }
    VaultResult<void> removeSecrets(const QUuid &c, const QString &a) override
    {
        calls << QStringLiteral("removeSecrets");
        return inner.removeSecrets(c, a);
    }
    VaultResult<void> removeAll(const std::optional<QString> &a) override
    {
        calls << QStringLiteral("removeAll");
        return inner.removeAll(a);
    }
    // Gives no reason for keeping keys in memory only, so a notice seen by a test stems from a
    // refused write and not from here.
    std::optional<QString> memoryReason() const override { return std::nullopt; }
};

class ConnectionStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The account's folder lies one level below a shared one, where the store puts its
        // CACHEDIR.TAG. It is not created here, so the first save has to do that.
        directory = root.filePath(QStringLiteral("VarnelAI/0123456789abcdef"));
        // The store asks for the time through the fixture, so a test that moves the clock changes
        // the store's time without building a new store.
        store = std::make_unique<AIConnectionStore>(vault, AIProviderCatalogue::loadBundled(),
            QStringLiteral("0123456789abcdef"), directory, [this] { return clock; });
    }
    // Dereferenced without a check, so the id must be one from the bundled catalogue.
    AIProviderPreset preset(const char *id) { return *AIProviderCatalogue::loadBundled().preset(QLatin1String(id)); }
    // Only builds a record; nothing is kept until a test saves it. Its name depends on the
    // connections saved up to then.
    AIConnection newConnection(const char *presetID = "openai")
    {
        AIConnection c = store->makeConnection(preset(presetID), std::nullopt);
        return c;
    }
    // Goes past the store, which notices the new content only at the next load. The file is closed
    // when the helper returns, so its bytes are complete by then. An ASSERT in here ends the
    // helper, not the test that called it.
    void writeFile(const QByteArray &bytes)
    {
        QDir().mkpath(directory);
        QFile file(store->filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Joins the content of all readable files below the root, hidden ones and subfolders included,
    // so a secret left in a temporary or neighbouring file is found too.
    QByteArray everythingWritten() const
    {
        QByteArray all;
        QDirIterator it(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                all += file.readAll();
        }
        return all;
    }

    // The order of the members matters: they are destroyed from the last to the first, so the
    // store goes before the vault and the clock it uses, and the folder is removed at the very
    // end.
    QTemporaryDir root;
    QString directory;
    QDateTime clock = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, QTimeZone::utc());
    TestVault vault;
    std::unique_ptr<AIConnectionStore> store;
};

} // namespace

TEST_F(ConnectionStoreTest, MakeConnectionFollowsThePreset)
{
    AIConnection first = newConnection();
    ASSERT_TRUE(store->save(first, std::nullopt, {}).ok());
    ASSERT_TRUE(store->save(newConnection(), std::nullopt, {}).ok());
    // Two connections with this preset are saved, so the next one is numbered 3. The two saved are
    // counted, not the records merely built.
    EXPECT_EQ(newConnection().name, QStringLiteral("OpenAI 3"));
    EXPECT_EQ(first.name, QStringLiteral("OpenAI"));
    EXPECT_EQ(first.baseURL, QUrl(QStringLiteral("https://api.openai.com/v1")));
    // The suggestion may be absent from the catalogue; the model is then expected to be empty.
    EXPECT_EQ(first.defaultModel, preset("openai").suggestedEveryday.value_or(QString()));

    const AIConnection azure = newConnection("azure");
    ASSERT_TRUE(azure.azure);
    EXPECT_EQ(azure.azure->apiVersion, QStringLiteral("2024-10-21"));
    EXPECT_TRUE(azure.azure->useV1Path);
    EXPECT_EQ(azure.parameters, AIParameters());
    // Thinking is explicitly off here, which differs from not being set: the Azure connection
    // above has the plain default parameters.
    EXPECT_EQ(newConnection("deepseek").parameters.thinkingEnabled, false);
    const AIConnection local = newConnection("ollama");
    // Plain HTTP is allowed because the server runs on the same machine, which the loopback kind
    // on the next line confirms.
    EXPECT_TRUE(local.allowsInsecureLocalHTTP);
    EXPECT_EQ(local.endpointKind, EndpointKind::localLoopback);
    const AIConnection custom = newConnection("custom");
    // The top-level domain "invalid" is reserved and never resolves, so a custom connection whose
    // address was not filled in cannot reach a real server.
    EXPECT_EQ(custom.baseURL.host(), QStringLiteral("unconfigured.invalid"));
    EXPECT_EQ(custom.dialect, AIChatDialect());
}

TEST_F(ConnectionStoreTest, SaveMakesTheFirstTheDefaultAndWritesNoSecret)
{
    QSignalSpy changed(store.get(), &AIConnectionStore::connectionsChanged);
    const AIConnection a = newConnection();
    const AIConnection b = newConnection("anthropic");
    const QString key = QStringLiteral("sk-proj-SECRETKEY123456");
    // The key and the header value each hold a word that occurs nowhere else, which the search
    // through the files looks for.
    ASSERT_TRUE(store->save(a, key, {{QStringLiteral("X-Org"), QStringLiteral("org-SECRETHEADER")}}).ok());
    ASSERT_TRUE(store->save(b, std::nullopt, {}).ok());
    EXPECT_EQ(store->defaultConnectionID(), a.id);
    // One signal for each save, although the first also stores a key and a header and sets the
    // default.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(store->connection(a.id)->hasStoredSecret);
    EXPECT_EQ(store->maskedSecret(a.id), QStringLiteral("\u2022\u2022\u2022\u20223456"));
    // Saved as "X-Org" and read as "x-org": header names are found whatever their case.
    EXPECT_EQ(vault.headerValue(QStringLiteral("x-org"), a.id, store->accountKey()).value(),
        QStringLiteral("org-SECRETHEADER"));

    const QByteArray files = everythingWritten();
    // Shows that the search did read the connections file. Otherwise the two checks for secrets
    // would pass on an empty result.
    EXPECT_TRUE(files.contains(a.id.toString(QUuid::WithoutBraces).toUpper().toUtf8()));
    EXPECT_FALSE(files.contains("SECRETKEY")) << "a key reached a file";
    EXPECT_FALSE(files.contains("SECRETHEADER")) << "a header value reached a file";
    EXPECT_TRUE(
        QFile::exists(QDir(root.filePath(QStringLiteral("VarnelAI"))).filePath(QStringLiteral("CACHEDIR.TAG"))));

    // Reloading finds the same state; the flag is refreshed from the vault.
    AIConnectionStore again(vault, AIProviderCatalogue::loadBundled(), store->accountKey(), directory);
    EXPECT_EQ(again.connections(), store->connections());
    EXPECT_EQ(again.defaultConnectionID(), a.id);
}

TEST_F(ConnectionStoreTest, MaskedSecretsAndEmptyKeys)
{
    AIConnection c = newConnection();
    // Eight characters give bullets and nothing else, since four shown would be half the key. From
    // nine on, the last four appear: "123456789" ends in "6789".
    ASSERT_TRUE(store->save(c, QStringLiteral("12345678"), {}).ok());
    EXPECT_EQ(store->maskedSecret(c.id), QStringLiteral("\u2022\u2022\u2022\u2022"));
    ASSERT_TRUE(store->save(c, QStringLiteral("123456789"), {}).ok());
    EXPECT_EQ(store->maskedSecret(c.id), QStringLiteral("\u2022\u2022\u2022\u20226789"));
    // An empty key removes the stored one, so both the hint and the flag are gone afterwards.
    ASSERT_TRUE(store->save(c, QString(), {}).ok());
    EXPECT_EQ(store->maskedSecret(c.id), std::nullopt);
    EXPECT_FALSE(store->connection(c.id)->hasStoredSecret);
}

TEST_F(ConnectionStoreTest, MaskedSecretCountsCharactersNotCodeUnits)
{
    const QString bullets = QStringLiteral("\u2022\u2022\u2022\u2022");
    const struct
    {
        // Given as UTF-16, so that the number of units in the literal is the length the string
        // will have.
        const char16_t *key;
        const char16_t *hint; // after the four bullets
    } cases[] = {
        // Nine characters, eleven UTF-16 units: the last four characters are shown.
        {u"sk-1234\u00e9\U0001F600", u"34\u00e9\U0001F600"},
        // An accent written as a combining mark stays with its letter.
        {u"sk-1234e\u0301\U0001F600", u"34e\u0301\U0001F600"},
        // A flag is one character made of two code points (four UTF-16 units).
        {u"abcdefg\U0001F1E9\U0001F1EA\U0001F600", u"fg\U0001F1E9\U0001F1EA\U0001F600"},
        // Eight characters in ten UTF-16 units are too short for a hint.
        {u"sk-123\U0001F600\U0001F600", u""},
        {u"\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600", u""},
    };
    AIConnection c = newConnection();
    for (const auto &t : cases) {
        const QString key = QString::fromUtf16(t.key);
        SCOPED_TRACE(key.toStdString());
        // Each save replaces the key of the same connection, so the hint always belongs to the row
        // at hand.
        ASSERT_TRUE(store->save(c, key, {}).ok());
        // Eight emoji take sixteen units but are still eight characters, so the last row expects
        // the bare bullets.
        EXPECT_EQ(store->maskedSecret(c.id), bullets + QString::fromUtf16(t.hint));
    }
}

TEST_F(ConnectionStoreTest, MovingToAnotherHostForgetsWhatBelongedToTheOldOne)
{
    AIConnection c = newConnection();
    c.consent.host = QStringLiteral("api.openai.com");
    c.consent.acceptedAt = clock;
    c.discoveredModels = {DiscoveredModel {QStringLiteral("m")}};
    c.observedAdaptations.noStreamOptions = true;
    ASSERT_TRUE(store->save(c, std::nullopt, {}).ok());
    // Only the path changes. The host is the same, and the models found there stay.
    c.baseURL = QUrl(QStringLiteral("https://api.openai.com/v2"));
    ASSERT_TRUE(store->save(c, std::nullopt, {}).ok());
    EXPECT_EQ(store->connection(c.id)->discoveredModels.size(), 1);
    // The record handed over still carries the consent, the models and the adaptations of the old
    // host. The store has to notice the change and drop them itself; a caller need not clear them.
    c.baseURL = QUrl(QStringLiteral("https://proxy.example/v1"));
    ASSERT_TRUE(store->save(c, std::nullopt, {}).ok());
    const AIConnection saved = *store->connection(c.id);
    EXPECT_TRUE(saved.discoveredModels.isEmpty());
    // Consent was given for sending to one host, so it must not carry over to another. The learner
    // is to be asked again.
    EXPECT_EQ(saved.consent, AIConsentRecord());
    EXPECT_EQ(saved.observedAdaptations, AIObservedAdaptations());
}

TEST_F(ConnectionStoreTest, DeleteMovesTheDefaultAndRemovesSecretsAfterTheWrite)
{
    // Both are built before either is saved, so they are told apart by their ids.
    const AIConnection a = newConnection();
    const AIConnection b = newConnection();
    ASSERT_TRUE(store->save(a, QStringLiteral("key-a-123456"), {}).ok());
    ASSERT_TRUE(store->save(b, QStringLiteral("key-b-123456"), {}).ok());
    ASSERT_TRUE(store->remove(a.id).ok());
    // The first one saved was the default. With it gone, the remaining connection takes its place.
    EXPECT_EQ(store->defaultConnectionID(), b.id);
    EXPECT_EQ(vault.secret(a.id, store->accountKey()).value(), std::nullopt);
    // Secrets are removed for one connection, not for the whole account.
    EXPECT_EQ(vault.secret(b.id, store->accountKey()).value(), QStringLiteral("key-b-123456"));
    ASSERT_TRUE(store->remove(b.id).ok());
    // With nothing left there is no default, neither as an id nor as a connection.
    EXPECT_EQ(store->defaultConnectionID(), std::nullopt);
    EXPECT_EQ(store->defaultConnection(), std::nullopt);
}

TEST_F(ConnectionStoreTest, NewerSchemaBlocksWritesAndKeepsEveryKey)
{
    const AIConnection c = newConnection();
    ASSERT_TRUE(store->save(c, QStringLiteral("key-of-the-newer-app"), {}).ok());
    // The value of "connections" is a string, which would count as damage in schema 1. The version
    // must therefore be looked at first, or the file of the newer app would be set aside.
    writeFile(R"({"schemaVersion":2,"connections":"the future"})");
    store->load();
    const QString message = QStringLiteral(
        "AI connections were saved by a newer version of the app (schema 2). They are read-only here.");
    EXPECT_EQ(store->persistenceError(), message);
    ASSERT_TRUE(store->writesAreBlocked());

    // Forgets the calls of the first save, so that whatever is logged from here on comes from the
    // blocked attempts.
    vault.calls.clear();
    AIConnection edited = c;
    edited.name = QStringLiteral("Edited");
    // The empty key would erase the stored one and the header would add a value. If the block were
    // checked only after the vault, both would have happened.
    auto saved = store->save(edited, QString(), {{QStringLiteral("X-H"), QStringLiteral("v")}});
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().kind, AIConnectionStoreError::Case::writesBlocked);
    EXPECT_EQ(saved.error().message(), message);
    // The name is the one from before: loading the newer file left the list in memory, and the
    // refused edit did not change it.
    EXPECT_EQ(store->connection(c.id)->name, QStringLiteral("OpenAI"));
    EXPECT_TRUE(vault.calls.isEmpty()) << vault.calls.join(u',').toStdString();

    auto removed = store->remove(c.id);
    ASSERT_FALSE(removed.ok());
    // The key stays although its connection was to be removed, because the file, which belongs to
    // the newer app, could not be changed.
    EXPECT_EQ(vault.secret(c.id, store->accountKey()).value(), QStringLiteral("key-of-the-newer-app"));
    QFile file(store->filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("the future"));
}

TEST_F(ConnectionStoreTest, FailedWriteRestoresTheListAndTouchesNoSecret)
{
    const AIConnection a = newConnection();
    ASSERT_TRUE(store->save(a, QStringLiteral("key-a-123456"), {}).ok());
    // A folder where the file should be: the write fails.
    ASSERT_TRUE(QFile::remove(store->filePath()));
    ASSERT_TRUE(QDir().mkpath(store->filePath()));
    vault.calls.clear();
    const AIConnection b = newConnection();
    auto saved = store->save(b, QStringLiteral("key-b-123456"), {});
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().kind, AIConnectionStoreError::Case::writeFailed);
    EXPECT_TRUE(saved.error().message().startsWith(QStringLiteral("The AI connections could not be saved (")));
    // The new connection is taken out of the list again, so memory shows no record that is not on
    // disk.
    EXPECT_EQ(store->connections().size(), 1);
    EXPECT_TRUE(vault.calls.isEmpty());
    auto removed = store->remove(a.id);
    ASSERT_FALSE(removed.ok());
    // The removal could not be written, so the key must stay; otherwise the connection would come
    // back at the next start without it.
    EXPECT_EQ(vault.secret(a.id, store->accountKey()).value(), QStringLiteral("key-a-123456"));
}

TEST_F(ConnectionStoreTest, RefusedKeyIsReportedAfterTheRecordIsSaved)
{
    vault.refuseWrites = true;
    const AIConnection c = newConnection();
    // The save succeeds although the vault refuses. The record is already in the file by then, so
    // the lost key is reported as a notice and not as a failed save.
    ASSERT_TRUE(store->save(c, QStringLiteral("sk-refused-123"), {}).ok());
    EXPECT_EQ(store->vaultNotice(),
        QStringLiteral(
            "This build can\u2019t use the device\u2019s secure store, so the key is kept only until you quit."));
    EXPECT_FALSE(store->connection(c.id)->hasStoredSecret);
    // Opened afresh from the folder, to show that the record itself was written and does not claim
    // to have a key.
    AIConnectionStore again(vault, AIProviderCatalogue::loadBundled(), store->accountKey(), directory);
    ASSERT_EQ(again.connections().size(), 1);
    EXPECT_FALSE(again.connections().first().hasStoredSecret);
}

TEST_F(ConnectionStoreTest, DamagedFilesAreSetAsideAndTheNextSaveStartsFresh)
{
    // An empty file, one cut off in the middle, a list at the top, no connections at all, a record
    // with nothing but an id, an object in place of the list, and a version given as text.
    const QList<QByteArray> damaged {"", "{\"schemaVersion\":1,\"connections\":[", "[]", R"({"schemaVersion":1})",
        R"({"schemaVersion":1,"connections":[{"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF"}]})",
        R"({"schemaVersion":1,"connections":{}})", R"({"schemaVersion":"1","connections":[]})"};
    for (const QByteArray &bytes : damaged) {
        // The time in milliseconds is part of the name a damaged file gets. Moving the clock gives
        // each row a name of its own.
        clock = clock.addMSecs(1);
        writeFile(bytes);
        store->load();
        const QString name = QStringLiteral("connections.corrupt-%1.json").arg(clock.toMSecsSinceEpoch());
        EXPECT_EQ(store->persistenceError(),
            QStringLiteral("The AI connections file was damaged and has been set aside as ") + name + u'.')
            << bytes.constData();
        EXPECT_TRUE(QFile::exists(QDir(directory).filePath(name)));
        // Unlike a file of a newer schema, a damaged one does not block writing: it has been moved
        // out of the way, so a save cannot overwrite it.
        EXPECT_FALSE(store->writesAreBlocked());
    }
    ASSERT_TRUE(store->save(newConnection(), std::nullopt, {}).ok());
    EXPECT_TRUE(QFile::exists(store->filePath()));
}

TEST_F(ConnectionStoreTest, ConnectionMissingPricingCountsAsDamaged)
{
    // Starts from a valid record and takes out one field, so nothing else can be the reason the
    // file is rejected.
    QJsonObject record = newConnection().toJson();
    record.remove(QStringLiteral("pricing"));
    const QJsonObject file {{QStringLiteral("schemaVersion"), 1}, {QStringLiteral("connections"), QJsonArray {record}}};
    writeFile(QJsonDocument(file).toJson());
    store->load();
    // One incomplete record makes the whole file count as damaged; the record is not loaded with a
    // made-up price list.
    EXPECT_TRUE(store->connections().isEmpty());
    EXPECT_TRUE(store->persistenceError()->startsWith(QStringLiteral("The AI connections file was damaged")));
}

TEST_F(ConnectionStoreTest, DuplicateRecordsAndRemoveAll)
{
    AIConnection c = newConnection();
    c.discoveredModels = {DiscoveredModel {QStringLiteral("m")}};
    ASSERT_TRUE(store->save(c, QStringLiteral("key-123456789"), {}).ok());
    store->recordDestinationConsent(c.id);
    EXPECT_TRUE(store->connection(c.id)->consent.covers(QStringLiteral("api.openai.com")));
    // The change is passed as a function and applied to the entry of that model, which is created
    // here because none was observed before.
    store->recordObservedCapability(
        c.id, QStringLiteral("m"), [](AIModelCapabilityOverride &o) { o.imageInput = Tri::no; });
    EXPECT_EQ(store->connection(c.id)->observedCapabilities.value(QStringLiteral("m")).imageInput, Tri::no);
    // The test found no models, and the empty list must not wipe the one already known: the next
    // line still counts one.
    store->update(c.id,
        AIConnectionStore::recordTestResult(AIConnectionTestResult {clock, AIConnectionTestResult::Outcome::success,
                                                QStringLiteral("OK"), {}, {}, QStringLiteral("models")},
            QList<DiscoveredModel> {}));
    EXPECT_EQ(store->connection(c.id)->discoveredModels.size(), 1);

    auto copy = store->duplicate(c.id);
    // Two questions in one: whether the call worked, and whether there was a connection to copy.
    ASSERT_TRUE(copy.ok() && *copy);
    EXPECT_EQ((*copy)->name, QStringLiteral("OpenAI copy"));
    // A copy begins without whatever was granted to or learnt from the original: key, last test,
    // consent and observed capabilities. The list of models is kept, as it is still of use.
    EXPECT_FALSE((*copy)->hasStoredSecret);
    EXPECT_FALSE((*copy)->lastTest);
    EXPECT_EQ((*copy)->consent, AIConsentRecord());
    EXPECT_EQ((*copy)->discoveredModels.size(), 1);
    EXPECT_TRUE((*copy)->observedCapabilities.isEmpty());
    EXPECT_EQ(vault.secret((*copy)->id, store->accountKey()).value(), std::nullopt);
    // An unknown id is not an error. The call succeeds and returns no connection.
    EXPECT_EQ(store->duplicate(QUuid::createUuid()).value(), std::nullopt);

    ASSERT_TRUE(store->removeAll().ok());
    EXPECT_TRUE(store->connections().isEmpty());
    // The file itself is deleted, not replaced by one with an empty list.
    EXPECT_FALSE(QFile::exists(store->filePath()));
    // Looks into the inner vault, so a key left under any connection would be found, also one
    // whose record is gone.
    EXPECT_TRUE(vault.inner.contents().isEmpty());
}

TEST_F(ConnectionStoreTest, FileWithoutDefaultUsesTheFirstConnection)
{
    const AIConnection c = newConnection();
    // Written without naming a default, which is a valid file and not a damaged one.
    const QJsonObject file {
        {QStringLiteral("schemaVersion"), 1}, {QStringLiteral("connections"), QJsonArray {c.toJson()}}};
    writeFile(QJsonDocument(file).toJson());
    store->load();
    // The id says what was chosen, and here nothing was. Asking for the connection falls back to
    // the first in the list, so the two calls may differ.
    EXPECT_EQ(store->defaultConnectionID(), std::nullopt);
    EXPECT_EQ(store->defaultConnection()->id, c.id);
}

TEST_F(ConnectionStoreTest, KeysWithLineBreaksOrNulCountAsNoKey)
{
    const AIConnection c = newConnection();
    ASSERT_TRUE(store->save(c, QStringLiteral("sk-good-123456"), {}).ok());
    // A line break would end the header line a key is sent in. The NUL is added as a character of
    // its own, so that it sits inside the string and does not end it.
    for (const QString &bad : QStringList {QStringLiteral("sk-1\r\nX-Evil: 1"),
             QString(QStringLiteral("sk")) + QChar(0) + QStringLiteral("abcdefgh")}) {
        // Goes straight to the inner vault, which accepts the value. The check happens on reading,
        // so keys stored by other means are caught as well.
        ASSERT_TRUE(vault.inner.setSecret(bad, c.id, store->accountKey()).ok());
        auto read = vault.secret(c.id, store->accountKey());
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().kind, AICredentialVaultError::Case::unreadableValue);
        EXPECT_EQ(store->maskedSecret(c.id), std::nullopt);
        // The flag is worked out anew from the vault on loading. An unreadable key counts as none,
        // even though the record once had a good one.
        store->load();
        EXPECT_FALSE(store->connection(c.id)->hasStoredSecret);
    }
}

TEST_F(ConnectionStoreTest, SwitchingAccountsLoadsTheOtherFolderAndLiftsTheBlock)
{
    ASSERT_TRUE(store->save(newConnection(), std::nullopt, {}).ok());
    // A schema above the known one blocks writing, which the switch to another account must undo.
    writeFile(R"({"schemaVersion":9,"connections":[]})");
    store->load();
    ASSERT_TRUE(store->writesAreBlocked());
    vault.refuseWrites = true;
    // The refusing vault cannot be the cause, as a refused key alone still lets a save succeed. It
    // is the block that fails this one.
    ASSERT_FALSE(store->save(newConnection(), QStringLiteral("x"), {}).ok());

    QSignalSpy connections(store.get(), &AIConnectionStore::connectionsChanged);
    QSignalSpy errors(store.get(), &AIConnectionStore::persistenceErrorChanged);
    const QString other = root.filePath(QStringLiteral("VarnelAI/local"));
    store->switchAccount(QStringLiteral("local"), other);
    EXPECT_TRUE(store->connections().isEmpty());
    EXPECT_EQ(store->persistenceError(), std::nullopt);
    EXPECT_FALSE(store->writesAreBlocked());
    // One signal each for the list and the error, although the switch clears both and loads
    // another folder.
    EXPECT_EQ(connections.count(), 1);
    EXPECT_EQ(errors.count(), 1);
    // The same account and folder again. This must be seen as no change, or screens would redraw
    // for nothing.
    store->switchAccount(QStringLiteral("local"), other);
    EXPECT_EQ(connections.count(), 1); // nothing changed, nothing published
    vault.refuseWrites = false;
    ASSERT_TRUE(store->save(newConnection(), std::nullopt, {}).ok());
    // The file is found in the new folder, so saving follows the switch and does not go on using
    // the old path.
    EXPECT_TRUE(QFile::exists(QDir(other).filePath(QStringLiteral("connections.json"))));
}

// Bookkeeping changes (a test result, a consent, an update) are published once each, so the
// screens that show them redraw, and reach memory and the file.
TEST_F(ConnectionStoreTest, BookkeepingChangesArePublished)
{
    AIConnection connection = newConnection();
    ASSERT_TRUE(store->save(connection, std::nullopt, {}).ok());
    QSignalSpy changed(store.get(), &AIConnectionStore::connectionsChanged);
    // Shared by the lambdas through a reference, so the result recorded and the one compared are
    // the same object.
    AIConnectionTestResult result;
    result.date = clock;
    result.outcome = AIConnectionTestResult::Outcome::success;
    result.method = QStringLiteral("models");
    const struct
    {
        const char *what;
        std::function<void()> act;
        // Applied twice, to the connection in memory and to the one read back from the file, so a
        // change that reaches just one of them fails.
        std::function<bool(const AIConnection &)> holds;
    } cases[] = {
        {"test result",
            [&] { store->update(connection.id, AIConnectionStore::recordTestResult(result, std::nullopt)); },
            [&](const AIConnection &c) { return c.lastTest == result; }},
        {"update", [&] { store->update(connection.id, [](AIConnection &c) { c.name = QStringLiteral("Renamed"); }); },
            [](const AIConnection &c) { return c.name == QStringLiteral("Renamed"); }},
        {"consent", [&] { store->recordNoteConsent(connection.id); },
            [&](const AIConnection &c) { return c.consent != AIConsentRecord(); }},
    };
    // The spy is never cleared, so the expected count grows by one with each row. A change
    // published twice would show at once.
    int expected = 0;
    for (const auto &c : cases) {
        c.act();
        EXPECT_EQ(changed.count(), ++expected) << c.what;
        EXPECT_TRUE(c.holds(*store->connection(connection.id))) << c.what;
        AIConnectionStore reread(
            vault, AIProviderCatalogue::loadBundled(), QStringLiteral("0123456789abcdef"), directory);
        EXPECT_TRUE(c.holds(*reread.connection(connection.id))) << c.what;
    }
    // An unknown id changes and publishes nothing.
    store->update(QUuid::createUuid(), [](AIConnection &c) { c.name = QStringLiteral("x"); });
    EXPECT_EQ(changed.count(), expected);
}
