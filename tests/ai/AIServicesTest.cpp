/*
 * Checks how a user ID becomes the key that separates accounts, and that the shared AIServices
 * object announces a switch only when that key really changes. The second test works on the
 * process-wide object, so it starts from and returns to the local key.
 */
#include "ai/client/AIServices.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using ai::AIServices;

TEST(AIServices, AccountKeyIsLocalForNobodyAndSixteenHexDigitsOtherwise)
{
    EXPECT_EQ(AIServices::accountKey(std::nullopt), QStringLiteral("local"));
    EXPECT_EQ(AIServices::accountKey(QString()), QStringLiteral("local"));
    const QString key = AIServices::accountKey(QStringLiteral("42"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(key).hasMatch()) << key.toStdString();
    EXPECT_EQ(AIServices::accountKey(QStringLiteral("42")), key);
    EXPECT_NE(AIServices::accountKey(QStringLiteral("43")), key);
    // A user whose ID is literally local still gets a hashed key, so it cannot collide with the
    // signed-out one.
    EXPECT_NE(AIServices::accountKey(QStringLiteral("local")), QStringLiteral("local"));
}

TEST(AIServices, SwitchesOnlyWhenTheKeyChanges)
{
    AIServices &services = AIServices::shared();
    EXPECT_EQ(&services, &AIServices::shared());
    int switches = 0;
    const auto connection = QObject::connect(&services, &AIServices::accountKeyChanged, [&] { ++switches; });
    services.setAccount(std::nullopt);
    EXPECT_EQ(services.currentAccountKey(), QStringLiteral("local"));
    EXPECT_EQ(switches, 0);
    services.setAccount(QStringLiteral("learner-1"));
    services.setAccount(QStringLiteral("learner-1"));
    EXPECT_EQ(switches, 1);
    services.setAccount(QString());
    EXPECT_EQ(services.currentAccountKey(), QStringLiteral("local"));
    EXPECT_EQ(switches, 2);
    // The shared object outlives this test, and the handler refers to a local counter.
    QObject::disconnect(connection);
}
