/*
 * Saves one connection with its secret through the connection store, then has the AI client
 * resolve the same connection and compares the secret it finds.
 */
#include "ai/foundation/AIConnectionStore.h"
#include "ai/foundation/AICredentialVault.h"
#include "ai/services/AIServices.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using ai::AIServices;

// The app's services on the session's keyring: the client reads the key the store saved.
TEST(AIServices, TheSharedClientReadsTheKeyThatTheSharedStoreSaved)
{
    QTemporaryDir roots;
    AIServices services(AIServices::standardParts());
    EXPECT_FALSE(services.catalogue().presets.isEmpty());
    // Must come before the save: standard parts start at the app's own support folder, and the
    // test should write only to the temporary one.
    services.setRoots(roots.filePath(QStringLiteral("support")), roots.filePath(QStringLiteral("caches")));
    ai::AIConnection connection;
    connection.id = QUuid::createUuid();
    connection.name = QStringLiteral("Keyring");
    connection.baseURL = QUrl(QStringLiteral("https://api.example.org/v1"));
    connection.defaultModel = QStringLiteral("m");
    ASSERT_TRUE(services.connections().save(connection, QStringLiteral("sk-keyring-123456"), {}).ok());
    // FAIL and GTEST_SKIP both return from the test, so the saved data is removed before either
    // runs. A CI run without a keyring fails; elsewhere it is skipped.
    if (const auto reason = services.vault().memoryReason()) {
        (void)services.removeCurrentAccountAIData();
        if (qEnvironmentVariable("CI") == QStringLiteral("true"))
            FAIL() << "No keyring in this session: " << reason->toStdString();
        GTEST_SKIP() << "No keyring in this session (run under tools/with-test-session.sh)";
    }

    const auto resolved = services.client().resolve(connection, services.currentAccountKey(), std::nullopt, {});
    ASSERT_TRUE(resolved.ok());
    EXPECT_EQ(resolved->secret, QStringLiteral("sk-keyring-123456"));
    EXPECT_TRUE(services.removeCurrentAccountAIData().ok());
    // The star unwraps the Result; nullopt inside means that no key is left.
    EXPECT_EQ(*services.vault().secret(connection.id, services.currentAccountKey()), std::nullopt);
}
