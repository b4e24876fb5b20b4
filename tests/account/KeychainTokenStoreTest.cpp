// Against a real Secret Service: run under tools/with-test-session.sh. Without one every test here
// is skipped with its reason.

#include "account/KeychainTokenStore.h"

#include "QtPrinters.h"
#include "support/Await.h"
#include "support/MissingPeer.h"

#include <QTimeZone>
#include <QUuid>
#include <qt6keychain/keychain.h>

#include <gtest/gtest.h>

#undef signals
#include <libsecret/secret.h>

using namespace account;
using test::await;

namespace {

// Every optional field is filled, so a later save that leaves some out can show that no old value
// survives. The expiry has milliseconds, which a round trip has to keep for the sets to compare
// equal.
OAuthTokenSet sampleSet()
{
    return OAuthTokenSet {QStringLiteral("access-1"), QStringLiteral("refresh-1"), QStringLiteral("id-1"),
        QStringLiteral("Bearer"), QDateTime(QDate(2031, 2, 3), QTime(4, 5, 6, 789), QTimeZone::utc()),
        QDateTime(QDate(2031, 3, 1), QTime(0, 0), QTimeZone::utc())};
}

// How many keyring items carry this service and account (qtkeychain's attributes).
int itemCount(const QString &service, const QString &account)
{
    // The schema name is left out of the match, so items are found by their attributes alone. The
    // entry with a null name ends the attribute list.
    static const SecretSchema schema = {"org.qt.keychain", SECRET_SCHEMA_DONT_MATCH_NAME,
        {{"user", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"type", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};
    GError *error = nullptr;
    const QByteArray user = account.toUtf8();
    const QByteArray server = service.toUtf8();
    // Without SECRET_SEARCH_ALL the search would return one item at most and a duplicate would go
    // unnoticed. The last nullptr ends the attribute pairs.
    GList *items = secret_password_search_sync(
        &schema, SECRET_SEARCH_ALL, nullptr, &error, "user", user.constData(), "server", server.constData(), nullptr);
    if (error) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        // ADD_FAILURE does not leave the function; -1 matches neither of the counts the tests
        // expect, 0 and 1.
        return -1;
    }
    const int count = int(g_list_length(items));
    g_list_free_full(items, g_object_unref);
    return count;
}

class KeychainTokenStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!KeychainTokenStore::isSecretServiceReachable())
            VARNEL_MISSING_PEER("no Secret Service on the session bus; run under tools/with-test-session.sh");
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown after a skipped SetUp as well, so the service is checked again
        // before the keyring is used.
        if (KeychainTokenStore::isSecretServiceReachable())
            core::discardResult(await(store.remove()), "a test that failed may have left nothing to remove");
    }

    // A service name of its own per test, so tests never see each other's items.
    const QString service = QStringLiteral("example.varnel.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces)
        + QStringLiteral(".oauth");
    // Must stay declared after `service`: members are initialised in declaration order, and this
    // one reads it.
    KeychainTokenStore store {service, QStringLiteral("varnel-ios")};
};

} // namespace

TEST_F(KeychainTokenStoreTest, LoadsNothingAndDeletesNothingWhenEmpty)
{
    const auto loaded = await(store.load());
    ASSERT_TRUE(loaded.ok()) << loaded.error().message().toStdString();
    EXPECT_FALSE(loaded->has_value());
    EXPECT_TRUE(await(store.remove()).ok());
}

TEST_F(KeychainTokenStoreTest, RoundTripsTheSetAndASecondSaveLeavesOneItem)
{
    ASSERT_TRUE(await(store.save(sampleSet())).ok());
    // The second set drops three optional fields. Loading it back equal to `second` shows that the
    // save replaced the whole item instead of merging into it.
    OAuthTokenSet second = sampleSet();
    second.accessToken = QStringLiteral("access-2");
    second.refreshToken.reset();
    second.idToken.reset();
    second.refreshExpiresAt.reset();
    ASSERT_TRUE(await(store.save(second)).ok());
    EXPECT_EQ(itemCount(service, QStringLiteral("varnel-ios")), 1);

    // Another store object over the same item, as after a relaunch.
    KeychainTokenStore relaunched(service, QStringLiteral("varnel-ios"));
    const auto loaded = await(relaunched.load());
    ASSERT_TRUE(loaded.ok());
    ASSERT_TRUE(loaded->has_value());
    EXPECT_EQ(**loaded, second);
    EXPECT_FALSE((*loaded)->refreshToken.has_value());

    ASSERT_TRUE(await(store.remove()).ok());
    EXPECT_EQ(itemCount(service, QStringLiteral("varnel-ios")), 0);
    EXPECT_FALSE(await(store.load())->has_value());
}

TEST_F(KeychainTokenStoreTest, AnUnawaitedDeleteCannotOvertakeALaterSave)
{
    ASSERT_TRUE(await(store.save(sampleSet())).ok());
    auto removal = store.remove(); // started, not awaited yet
    auto saving = store.save(sampleSet());
    // The save is awaited first although the removal was started first. Operations have to run in
    // the order they were called: if the removal ran last, the final load would find nothing.
    EXPECT_TRUE(await(std::move(saving)).ok());
    EXPECT_TRUE(await(std::move(removal)).ok());
    const auto loaded = await(store.load());
    ASSERT_TRUE(loaded.ok());
    EXPECT_TRUE(loaded->has_value());
}

TEST_F(KeychainTokenStoreTest, AnItemThatIsNotATokenSetGivesTheDecoderError)
{
    for (const QString &value : {QStringLiteral("not json"), QStringLiteral(R"({"accessToken":"a"})")}) {
        // Writes straight through QtKeychain, under the same service and key as the store, because
        // save() accepts only a token set. The first value is not JSON; the second is valid JSON
        // with just one field of the set.
        QKeychain::WritePasswordJob write(service);
        // QtKeychain jobs delete themselves when finished by default, which must be off for a job
        // on the stack whose error is read afterwards.
        write.setAutoDelete(false);
        write.setKey(QStringLiteral("varnel-ios"));
        write.setTextData(value);
        QEventLoop loop;
        QObject::connect(&write, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
        write.start();
        loop.exec();
        ASSERT_EQ(write.error(), QKeychain::NoError) << write.errorString().toStdString();

        const auto loaded = await(store.load());
        ASSERT_FALSE(loaded.ok()) << value.toStdString();
        // The error's type matters here: damaged content has to be distinguishable from a keyring
        // failure and from an absent item, which loads as an empty success.
        ASSERT_NE(loaded.error().as<core::DecodeError>(), nullptr) << value.toStdString();
    }
}
