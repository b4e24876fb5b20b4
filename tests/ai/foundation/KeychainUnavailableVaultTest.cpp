// Runs with a session bus address that leads nowhere: the vault keeps values in memory for the
// run and says why.

#include "ai/foundation/KeychainAICredentialVault.h"

#include <gtest/gtest.h>

using namespace ai;

TEST(KeychainVaultWithoutKeyring, KeepsValuesInMemoryWithTheReason)
{
    KeychainAICredentialVault vault;
    const QUuid id = QUuid::createUuid();
    const QString account = QStringLiteral("local");
    // Reading a key that was never stored is a success with no value. It also sets no reason; that
    // appears with the first failed write.
    EXPECT_EQ(vault.secret(id, account).value(), std::nullopt);
    EXPECT_EQ(vault.memoryReason(), std::nullopt);

    auto stored = vault.setSecret(QStringLiteral("sk-memory"), id, account);
    // The write reports failure although the value is kept, so callers must not take this error as
    // a lost key: the read below still returns it.
    ASSERT_FALSE(stored.ok());
    EXPECT_EQ(stored.error().status, AICredentialVaultError::missingEntitlement);
    const QString reason = QStringLiteral(
        "This build can\u2019t use the device\u2019s secure store, so the key is kept only until you quit.");
    EXPECT_EQ(stored.error().message(), reason);
    EXPECT_EQ(vault.memoryReason(), reason);
    EXPECT_EQ(vault.secret(id, account).value(), QStringLiteral("sk-memory"));

    // Values held in memory are not listed, though they can be read and removed.
    EXPECT_TRUE(vault.listAccounts().value().isEmpty());
    EXPECT_TRUE(vault.removeSecrets(id, account).ok());
    EXPECT_EQ(vault.secret(id, account).value(), std::nullopt);
    EXPECT_EQ(vault.memoryReason(), reason); // never cleared
    // An unlisted status appears in the message as its signed number.
    EXPECT_EQ(AICredentialVaultError::unexpected(-5).message(),
        QStringLiteral("The device\u2019s secure store refused the key (error -5)."));
}
