// The connection form's model on the real Secret Service: run under tools/with-test-session.sh.
// Without a keyring the tests are skipped with the reason, and fail under CI=true.

#include "ConnectionFormTestSupport.h"
#include "ai/foundation/KeychainAICredentialVault.h"
#include "support/MissingPeer.h"
#include "support/SmallFileSystem.h"

#include <QSignalSpy>
#include <QUuid>

#include <mutex>

using ai::AIConnection;
using formtest::ConnectionFormModel;

namespace {

QString uniqueService()
{
    // A service of its own per test, so leftovers of one test never reach another.
    return QStringLiteral("example.varnel.test.") + QUuid::createUuid().toString(QUuid::Id128)
        + QStringLiteral(".form");
}

// The vault is handed to the base fixture, which gives it to the services; the tests reach it
// again through keychain(). It is the platform's real keyring, so items outlive the process unless
// TearDown removes them.
class ConnectionFormKeyringTest : public formtest::FormFixture
{
protected:
    ConnectionFormKeyringTest() : FormFixture(std::make_unique<ai::KeychainAICredentialVault>(uniqueService())) { }

    // Writes and then removes a throwaway secret, because a keyring that is absent or locked shows
    // itself only when used. Removing the probe keeps it out of the item counts the tests make.
    void SetUp() override
    {
        const QUuid probe = QUuid::createUuid();
        const auto stored = keychain().setSecret(QStringLiteral("probe"), probe, services->currentAccountKey());
        if (!stored.ok())
            VARNEL_MISSING_PEER(
                "no usable keyring (run under tools/with-test-session.sh): " + stored.error().message().toStdString());
        ASSERT_TRUE(keychain().setSecret(std::nullopt, probe, services->currentAccountKey()).ok());
    }
    void TearDown() override
    {
        core::discardResult(keychain().removeAll(std::nullopt), "a failed test may have left nothing to remove");
    }

    ai::KeychainAICredentialVault &keychain() const
    {
        // The cast holds because the constructor put this very type into the services. Giving the
        // fixture another vault would make it undefined behaviour.
        return static_cast<ai::KeychainAICredentialVault &>(services->vault());
    }
    // The names of the keyring's items that belong to the connection.
    QStringList itemsOf(const QUuid &id) const
    {
        const auto accounts = keychain().listAccounts();
        EXPECT_TRUE(accounts.ok());
        // The key and the header values of one connection share this prefix of account and
        // connection id, so one search finds both kinds: a key and one header value give two
        // names.
        const QString prefix = ai::AICredentialVault::itemName(services->currentAccountKey(), id);
        QStringList items;
        for (const QString &account : accounts.valueOr({}))
            if (account.startsWith(prefix))
                items.append(account);
        return items;
    }
    AIConnection openAIDraft(const QString &model)
    {
        AIConnection draft = draftFor(QStringLiteral("openai"));
        draft.defaultModel = model;
        return draft;
    }
};

} // namespace

TEST_F(ConnectionFormKeyringTest, SaveStoresKeyAndHeaderValuesAndDeleteLeavesNoItem)
{
    // A second connection with a key of its own, so the end of the test can tell deleting one
    // connection's items from emptying the whole keyring.
    const AIConnection other = openAIDraft(QStringLiteral("gpt-other"));
    ASSERT_TRUE(store().save(other, QStringLiteral("sk-other-key-00000"), {}).ok());

    const AIConnection draft = openAIDraft(QStringLiteral("gpt-x"));
    auto model = openNew(draft);
    // The blanks around the key are deliberate: the stored secret is compared without them below.
    model->setKeyText(QStringLiteral(" sk-form-key-1234567890 "));
    model->setNewHeaderName(QStringLiteral("OpenAI-Project"));
    model->addExtraHeader();
    model->setHeaderValue(QStringLiteral("OpenAI-Project"), QStringLiteral("proj_secret"));
    // Typing alone must leave the keyring untouched, or a cancelled form would leave secrets
    // behind.
    EXPECT_TRUE(itemsOf(draft.id).isEmpty());
    ASSERT_TRUE(model->save());
    // One item for the key and one for the value of OpenAI-Project.
    EXPECT_EQ(itemsOf(draft.id).size(), 2);
    EXPECT_EQ(*keychain().secret(draft.id, services->currentAccountKey()), QStringLiteral("sk-form-key-1234567890"));
    EXPECT_EQ(*keychain().headerValue(QStringLiteral("OpenAI-Project"), draft.id, services->currentAccountKey()),
        QStringLiteral("proj_secret"));

    auto reopened = open(*store().connection(draft.id), ConnectionFormModel::Presentation::SavedConnection);
    // Four bullets and the key's last four characters: "sk-form-key-1234567890" ends in 7890. The
    // fields themselves reopen empty, so a stored secret is not put back on screen.
    EXPECT_EQ(reopened->keyPlaceholder(), QStringLiteral("\u2022\u2022\u2022\u20227890"));
    EXPECT_EQ(reopened->keyText(), QString());
    EXPECT_EQ(reopened->headerValue(QStringLiteral("OpenAI-Project")), QString());
    QSignalSpy finished(reopened.get(), &ConnectionFormModel::finished);
    // Deleting takes two steps, the request and then the confirmed delete.
    reopened->requestDelete();
    reopened->deleteConnection();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(itemsOf(draft.id).isEmpty());
    EXPECT_EQ(itemsOf(other.id).size(), 1);
}

TEST_F(ConnectionFormKeyringTest, RefreshOfASavedConnectionSendsTheKeyFromTheKeyring)
{
    std::mutex mutex;
    std::vector<std::string> credentials;
    server.get("/v1/models", [&](const httplib::Request &request, httplib::Response &response) {
        {
            // The handler runs on a thread of the server while the test's own thread reads the
            // list, so both sides take the lock.
            std::lock_guard lock(mutex);
            credentials.push_back(request.get_header_value("Authorization"));
        }
        response.set_content(R"({"data":[{"id":"gpt-test"}]})", "application/json");
    });
    // The key is stored with the connection and not typed into the form, so the header checked
    // below can only have been filled from the keyring.
    auto model = openSaved(serverDraft(), QStringLiteral("sk-keyring-key-000111"));
    model->refreshModels();
    ASSERT_TRUE(formtest::waitForChange(*model, [&] { return !model->refreshing(); }));
    EXPECT_EQ(model->message(), QStringLiteral("1 models found."));
    std::lock_guard lock(mutex);
    // Comparing the whole list also proves that the refresh sent exactly one request.
    EXPECT_EQ(credentials, std::vector<std::string> {"Bearer sk-keyring-key-000111"});
}

TEST_F(ConnectionFormKeyringTest, ADeleteThatCouldNotWriteItsFileKeepsTheKey)
{
    test::SmallFileSystem disk;
    VARNEL_REQUIRE_SMALL_FILE_SYSTEM(disk);
    // The roots move before the connection is saved, so its file lies on the disk that is filled
    // later.
    services->setRoots(disk.filePath(QStringLiteral("support")), disk.filePath(QStringLiteral("caches")));
    const AIConnection draft = openAIDraft(QStringLiteral("gpt-x"));
    auto model = openSaved(draft, QStringLiteral("sk-kept-key-0987654321"));
    ASSERT_EQ(itemsOf(draft.id).size(), 1);
    // Filled only after the save: the connection and its key must exist before the delete can
    // fail.
    disk.fill();
    model->requestDelete();
    model->deleteConnection();
    EXPECT_FALSE(model->isClosed());
    ASSERT_TRUE(model->alertText().has_value());
    // A connection that is still on file without its key would be unusable, so a failed delete has
    // to leave the keyring item as it was, with the form open and an alert to explain it.
    EXPECT_EQ(*keychain().secret(draft.id, services->currentAccountKey()), QStringLiteral("sk-kept-key-0987654321"));
    disk.release();
}
