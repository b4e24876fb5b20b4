// Runs with DBUS_SESSION_BUS_ADDRESS pointing at a socket that does not exist (set by CTest).

#include "QtPrinters.h"
#include "account/KeychainTokenStore.h"
#include "support/Await.h"

#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace account;
using test::await;

TEST(KeychainUnavailableTest, EveryOperationReportsTheNoKeyringText)
{
    ASSERT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArray("unix:path=/nonexistent/varnel-test-bus"));
    KeychainTokenStore store(QStringLiteral("example.varnel.study.oauth"), QStringLiteral("varnel-ios"));
    const QString text = QStringLiteral(
        "This build can\u2019t use the device\u2019s secure store, so the sign-in can\u2019t be remembered. No system "
        "keyring is running \u2014 start your desktop\u2019s keyring (Secret Service) and sign in again.");

    OAuthTokenSet set {QStringLiteral("a"), {}, {}, QStringLiteral("Bearer"), QDateTime::currentDateTimeUtc(), {}};
    const auto saved = await(store.save(set));
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), AccountError(KeychainTokenStoreError::keyringUnavailable()));
    EXPECT_EQ(saved.error().message(), text);

    const auto loaded = await(store.load());
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().message(), text);

    const auto removed = await(store.remove());
    ASSERT_FALSE(removed.ok());
    EXPECT_EQ(removed.error().message(), text);
}

TEST(KeychainTokenStoreErrorTest, OtherFailuresNameTheirCode)
{
    EXPECT_EQ(KeychainTokenStoreError::unexpectedStatus(4).message(),
        QStringLiteral("The device\u2019s secure store refused to save the sign-in (error 4)."));
    EXPECT_EQ(KeychainTokenStoreError::unexpectedStatus(-25308).message(),
        QStringLiteral("The device\u2019s secure store refused to save the sign-in (error -25308)."));
}

namespace {

template <class T> QCoro::Task<> keepOutcome(QCoro::Task<T> task, std::optional<T> &outcome)
{
    outcome.emplace(co_await std::move(task));
}

} // namespace

TEST(KeychainUnavailableTest, OperationsOfADestroyedStoreEndWithAnError)
{
    auto store
        = std::make_unique<KeychainTokenStore>(QStringLiteral("example.varnel.study.oauth"), QStringLiteral("gone"));
    std::optional<core::Result<std::optional<OAuthTokenSet>, AccountError>> loaded;
    std::optional<core::Result<void, AccountError>> removed;
    QCoro::Task<> first = keepOutcome(store->load(), loaded);
    QCoro::Task<> second = keepOutcome(store->remove(), removed); // still queued behind the load
    store.reset();
    for (int i = 0; i < 250 && (!loaded || !removed); ++i)
        QTest::qWait(20);
    ASSERT_TRUE(loaded.has_value());
    ASSERT_TRUE(removed.has_value());
    EXPECT_FALSE(loaded->ok());
    EXPECT_FALSE(removed->ok());

    // qtkeychain runs one job at a time, so once another store's load has ended, the keyring has
    // answered the load that was running when the first store went. qtkeychain writes that answer
    // into the job, which therefore must still have been alive (LeakSanitizer sees the message it
    // wrote into a freed job as a leak).
    KeychainTokenStore next(QStringLiteral("example.varnel.study.oauth"), QStringLiteral("after"));
    EXPECT_FALSE(await(next.load()).ok());
}
