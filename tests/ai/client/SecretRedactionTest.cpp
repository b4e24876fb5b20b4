#include "ai/client/SecretRedaction.h"

#include <gtest/gtest.h>

using ai::SecretRedaction;

namespace {

const QString M = QStringLiteral("\u2022\u2022\u2022\u2022");

QString redact(const QString &text, const QStringList &secrets = {})
{
    return SecretRedaction::redactSecrets(text, secrets);
}

} // namespace

TEST(SecretRedaction, MasksEveryCredentialShapeInTheTable)
{
    struct Case
    {
        QString in;
        QString out;
    };
    const QString hex40(40, QLatin1Char('a'));
    const QString hex39(39, QLatin1Char('a'));
    const QString b64(48, QLatin1Char('Q'));
    const std::vector<Case> cases = {
        {"key sk-ant-api03_abcDEF-12 end", "key " + M + " end"},
        {"key sk-or-v1-abcdef12 end", "key " + M + " end"},
        {"key sk-proj_abcdefghij end", "key " + M + " end"},
        {"sk-short", "sk-short"},
        {"AIzaSyA1234567890abcdefgh!", M + "!"},
        {"xai-abcdefghijkl.", M + "."},
        {"gsk_abcdefghijkl.", M + "."},
        {"bce-v3/ALTAK-abc/def.", M + "."},
        {"Authorization: Bearer abcdefgh", "Authorization: " + M},
        {"bearer abcdefg", "bearer abcdefg"},
        {"BEARER   abcdefgh", M},
        {"X-API-KEY: abcdefgh12\"}", M + "\"}"},
        {"{\"api_key\": \"abcdefgh12\"}", "{\"" + M + "\"}"},
        {"apikey=abcdefgh rest", M + " rest"},
        {"x-goog-api-key:abc", "x-goog-api-key:abc"},
        {"h " + hex40 + " h", "h " + M + " h"},
        {"h " + hex39 + " h", "h " + hex39 + " h"},
        {"b " + b64 + "== b", "b " + M + " b"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(redact(c.in), c.out) << c.in.toStdString();
}

TEST(SecretRedaction, MasksKnownSecretsFirstAndOnlyLongOnes)
{
    EXPECT_EQ(redact(QStringLiteral("echo my-own-key here"), {QStringLiteral("my-own-key")}),
        QStringLiteral("echo ") + M + QStringLiteral(" here"));
    const QStringList secrets = SecretRedaction::redactionSecrets(
        {QStringLiteral("abcde"), std::nullopt, QStringLiteral("abcdef"), QStringLiteral("header-value-1")});
    EXPECT_EQ(secrets, (QStringList {QStringLiteral("abcdef"), QStringLiteral("header-value-1")}));
    // A 5-character key is not masked literally.
    EXPECT_EQ(redact(QStringLiteral("key abcde"), SecretRedaction::redactionSecrets({QStringLiteral("abcde")})),
        QStringLiteral("key abcde"));
}

TEST(SecretRedaction, ExcerptKeepsTheWindowTrimsAndCutsAtGraphemes)
{
    EXPECT_FALSE(SecretRedaction::redactedExcerpt(QByteArray(), 600, {}));
    EXPECT_FALSE(SecretRedaction::redactedExcerpt(QByteArray("  \n\r\n  "), 600, {}));

    QByteArray big = QByteArray("x.").repeated(32768 / 2) + QByteArray("y.").repeated((40000 - 32768) / 2);
    const auto window = SecretRedaction::redactedExcerpt(big, 100000, {});
    ASSERT_TRUE(window);
    EXPECT_EQ(window->size(), 32768);
    EXPECT_FALSE(window->contains(QLatin1Char('y')));

    // Each "e" + combining acute accent is one user-perceived character of two code units.
    QString graphemes;
    for (int i = 0; i < 601; ++i)
        graphemes += QStringLiteral("e\u0301");
    const auto cut = SecretRedaction::redactedExcerpt(graphemes.toUtf8(), 600, {});
    ASSERT_TRUE(cut);
    EXPECT_EQ(*cut, graphemes.left(1200) + QStringLiteral("\u2026"));
    const auto whole = SecretRedaction::redactedExcerpt(graphemes.left(1200).toUtf8(), 600, {});
    EXPECT_EQ(whole, graphemes.left(1200));

    const auto broken = SecretRedaction::redactedExcerpt(QByteArray("\xff key: Bearer abcdefghij \xe2\x82"), 600, {});
    EXPECT_EQ(broken, QStringLiteral("\uFFFD key: ") + M + QStringLiteral(" \uFFFD"));
    EXPECT_EQ(SecretRedaction::repairingUTF8String(QByteArray("a\xc3\xa9\xed\xa0\x80z\xf0\x9f\x98")),
        QStringLiteral("a\u00e9\uFFFD\uFFFD\uFFFDz\uFFFD"));
}
