// Against the real Secret Service: run under tools/with-test-session.sh. Without a keyring the
// tests are skipped with the reason, and fail under CI=true.

#include "ai/foundation/KeychainAICredentialVault.h"

#include "ai/foundation/AIConnectionStore.h"
#include "support/MissingPeer.h"

#undef signals
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdlib>
#include <libsecret/secret.h>

using namespace ai;

namespace {

const QString account = QStringLiteral("0123456789abcdef");

class KeychainVault : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A service of its own per test, so leftovers of one test never reach another.
        service = QStringLiteral("example.varnel.test.") + QUuid::createUuid().toString(QUuid::Id128)
            + QStringLiteral(".ai");
        vault = std::make_unique<KeychainAICredentialVault>(service);
        const QUuid probe = QUuid::createUuid();
        const auto stored = vault->setSecret(QStringLiteral("probe"), probe, account);
        if (!stored.ok()) {
            VARNEL_MISSING_PEER("no usable keyring (run under tools/with-test-session.sh): "
                + stored.error().message().toStdString());
        }
        ASSERT_TRUE(vault->setSecret(std::nullopt, probe, account).ok());
    }
    void TearDown() override
    {
        if (vault)
            core::discardResult(vault->removeAll(std::nullopt), "a test that failed may have left nothing to remove");
    }

    QString service;
    std::unique_ptr<KeychainAICredentialVault> vault;
};

QUuid uuid(const char *text)
{
    return QUuid::fromString(QLatin1String(text));
}

} // namespace

TEST_F(KeychainVault, StoresReadsReplacesAndDeletesKeys)
{
    const QUuid id = QUuid::createUuid();
    EXPECT_EQ(vault->secret(id, account).value(), std::nullopt);
    ASSERT_TRUE(vault->setSecret(QStringLiteral("sk-first"), id, account).ok());
    ASSERT_TRUE(vault->setSecret(QStringLiteral("sk-second \u00e9"), id, account).ok());
    EXPECT_EQ(vault->secret(id, account).value(), QStringLiteral("sk-second \u00e9"));
    EXPECT_EQ(vault->listAccounts().value(), QStringList {AICredentialVault::itemName(account, id)});
    EXPECT_TRUE(AICredentialVault::itemName(account, id).endsWith(id.toString(QUuid::WithoutBraces).toUpper()));
    ASSERT_TRUE(vault->setSecret(QString(), id, account).ok());
    EXPECT_EQ(vault->secret(id, account).value(), std::nullopt);
    EXPECT_TRUE(vault->setSecret(std::nullopt, id, account).ok()); // deleting nothing succeeds
    EXPECT_EQ(vault->memoryReason(), std::nullopt);
}

TEST_F(KeychainVault, HeaderNamesAreCaseInsensitive)
{
    const QUuid id = QUuid::createUuid();
    ASSERT_TRUE(vault->setHeaderValue(QStringLiteral("v1"), QStringLiteral("X-Org-ID"), id, account).ok());
    EXPECT_EQ(vault->headerValue(QStringLiteral("x-org-id"), id, account).value(), QStringLiteral("v1"));
    EXPECT_EQ(vault->secret(id, account).value(), std::nullopt);
}

TEST_F(KeychainVault, RemovalPerConnectionAndPerAccount)
{
    const QUuid a = uuid("AAAAAAAA-0000-0000-0000-000000000001");
    const QUuid b = uuid("AAAAAAAA-0000-0000-0000-000000000010"); // shares a prefix of hex digits with a
    ASSERT_TRUE(vault->setSecret(QStringLiteral("ka"), a, account).ok());
    ASSERT_TRUE(vault->setHeaderValue(QStringLiteral("ha"), QStringLiteral("X-A"), a, account).ok());
    ASSERT_TRUE(vault->setSecret(QStringLiteral("kb"), b, account).ok());
    ASSERT_TRUE(vault->setSecret(QStringLiteral("local-key"), a, QStringLiteral("local")).ok());

    ASSERT_TRUE(vault->removeSecrets(a, account).ok());
    EXPECT_EQ(vault->secret(a, account).value(), std::nullopt);
    EXPECT_EQ(vault->headerValue(QStringLiteral("x-a"), a, account).value(), std::nullopt);
    EXPECT_EQ(vault->secret(b, account).value(), QStringLiteral("kb"));
    EXPECT_EQ(vault->secret(a, QStringLiteral("local")).value(), QStringLiteral("local-key"));

    ASSERT_TRUE(vault->removeAll(account).ok());
    EXPECT_EQ(vault->secret(b, account).value(), std::nullopt);
    EXPECT_EQ(vault->secret(a, QStringLiteral("local")).value(), QStringLiteral("local-key"));
    ASSERT_TRUE(vault->removeAll(std::nullopt).ok());
    EXPECT_EQ(vault->secret(a, QStringLiteral("local")).value(), std::nullopt);
    EXPECT_TRUE(vault->listAccounts().value().isEmpty());
}

TEST_F(KeychainVault, LineBreaksAndNulAreUnreadableAndInvalidUtf8IsAbsent)
{
    const QUuid id = QUuid::createUuid();
    for (const QString &bad : QStringList {QStringLiteral("sk-1\r\nX-Evil: 1"), QStringLiteral("sk\n"),
             QString(QStringLiteral("sk")) + QChar(0) + QStringLiteral("x")}) {
        ASSERT_TRUE(vault->setHeaderValue(bad, QStringLiteral("X-H"), id, account).ok());
        auto read = vault->headerValue(QStringLiteral("X-H"), id, account);
        ASSERT_FALSE(read.ok()) << bad.toStdString().size() << " read "
                                << read->value_or(QStringLiteral("<none>")).toStdString().size();
        EXPECT_EQ(read.error().kind, AICredentialVaultError::Case::unreadableValue);
        EXPECT_EQ(read.error().message(), QStringLiteral("The saved key could not be read. Enter it again."));
    }

    // Bytes that are not UTF-8, put there by another program.
    static const SecretSchema schema = {"example.varnel.AICredential", SECRET_SCHEMA_DONT_MATCH_NAME,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    SecretValue *value = secret_value_new("\xff\xfe", 2, "application/octet-stream");
    const QByteArray serviceBytes = service.toUtf8();
    const QByteArray name = AICredentialVault::itemName(account, id).toUtf8();
    GError *error = nullptr;
    ASSERT_TRUE(secret_password_store_binary_sync(&schema, SECRET_COLLECTION_DEFAULT, "test", value, nullptr, &error,
        "service", serviceBytes.constData(), "account", name.constData(), nullptr));
    secret_value_unref(value);
    auto read = vault->secret(id, account);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value(), std::nullopt);
}

TEST_F(KeychainVault, ConnectionStoreKeepsKeysInTheKeyringOnly)
{
    QTemporaryDir root;
    const QString directory = root.filePath(QStringLiteral("VarnelAI/") + account);
    AIConnectionStore store(*vault, AIProviderCatalogue::loadBundled(), account, directory);
    const AIConnection connection
        = store.makeConnection(*AIProviderCatalogue::loadBundled().preset(QStringLiteral("anthropic")), std::nullopt);
    const QString key = QStringLiteral("sk-ant-KEYRINGONLY-0123456789");
    ASSERT_TRUE(store.save(connection, key, {{QStringLiteral("X-Team"), QStringLiteral("HEADERONLY-42")}}).ok());
    EXPECT_EQ(store.vaultNotice(), std::nullopt);

    QFile file(store.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_FALSE(written.contains("KEYRINGONLY"));
    EXPECT_FALSE(written.contains("HEADERONLY"));

    AIConnectionStore again(*vault, AIProviderCatalogue::loadBundled(), account, directory);
    ASSERT_EQ(again.connections().size(), 1);
    EXPECT_TRUE(again.connections().first().hasStoredSecret);
    EXPECT_EQ(again.maskedSecret(connection.id), QStringLiteral("\u2022\u2022\u2022\u20226789"));
    ASSERT_TRUE(again.remove(connection.id).ok());
    EXPECT_TRUE(vault->listAccounts().value().isEmpty());
}
