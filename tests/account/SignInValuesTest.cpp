/*
 * Pins down the helper functions behind a sign-in: random bytes become a PKCE verifier, challenge
 * and state, request fields become a form body, tokens are blanked out of messages, and a callback
 * URL yields an authorization code or an error. Refused input comes back as a result holding an
 * error, which the tests compare by value. The tests share no state, so they can run in any order.
 * Longer lists of inputs sit in tables, and a mismatch prints the input of the row that failed.
 */
#include "QtPrinters.h"
#include "account/AuthorizationCallback.h"
#include "account/FormEncoding.h"
#include "account/PKCEParameters.h"
#include "account/SecretMask.h"

#include <gtest/gtest.h>

using namespace account;

TEST(PKCETest, MatchesTheRfc7636AppendixBVector)
{
    // Values above 127, such as 223, would be a narrowing error in a brace-initialised array of
    // signed char, hence unsigned char here and the cast below.
    const unsigned char octets[32] = {116, 24, 223, 180, 151, 153, 224, 37, 79, 250, 96, 125, 216, 173, 187, 186, 22,
        212, 37, 77, 105, 214, 191, 240, 91, 88, 5, 88, 83, 132, 141, 121};
    const QByteArray verifierBytes(reinterpret_cast<const char *>(octets), 32);
    const auto pkce = PKCEParameters::create(verifierBytes, QByteArray(16, '\xfb'));
    ASSERT_TRUE(pkce.ok());
    EXPECT_EQ(pkce->verifier, u"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
    EXPECT_EQ(pkce->challenge, u"E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    // Three bytes of 0xfb are 24 bits, read in sixes as 62, 63, 47 and 59, which base64url writes
    // as -_v7. The sixteenth byte is left over and gives -w without padding, so this covers both
    // characters that differ from plain base64.
    EXPECT_EQ(pkce->state, u"-_v7-_v7-_v7-_v7-_v7-w");
}

TEST(PKCETest, RefusesTooFewBytes)
{
    // 31 and 15 are one byte under the smallest sizes accepted. 32 bytes are 256 bits, which take
    // 43 characters of six bits each.
    EXPECT_EQ(PKCEParameters::create(QByteArray(31, 'a'), QByteArray(16, 'b')).error(),
        VarnelAuthenticationError::invalidAuthorizationResponse());
    EXPECT_FALSE(PKCEParameters::create(QByteArray(32, 'a'), QByteArray(15, 'b')).ok());
    EXPECT_EQ(PKCEParameters::create(QByteArray(32, 'a'), QByteArray(16, 'b'))->verifier.size(), 43);
}

TEST(PKCETest, SessionSizedValuesFromTheSecureSourceAreUrlSafe)
{
    const auto verifierBytes = randomBytes(64);
    const auto stateBytes = randomBytes(32);
    ASSERT_TRUE(verifierBytes.ok());
    ASSERT_TRUE(stateBytes.ok());
    EXPECT_EQ(verifierBytes->size(), 64);
    // Two draws of 64 random bytes would agree by chance once in 2^512, so equality means the
    // source repeats itself.
    EXPECT_NE(*verifierBytes, *randomBytes(64));
    const auto pkce = PKCEParameters::create(*verifierBytes, *stateBytes);
    ASSERT_TRUE(pkce.ok());
    // 64 bytes are 512 bits, or 86 characters; padding would make it 88. The challenge stays at 43
    // because it encodes a 32-byte SHA-256 hash, whatever the verifier's length.
    EXPECT_EQ(pkce->verifier.size(), 86);
    EXPECT_EQ(pkce->state.size(), 43);
    EXPECT_EQ(pkce->challenge.size(), 43);
    for (const QString &text : {pkce->verifier, pkce->state, pkce->challenge})
        for (const QChar c : text)
            EXPECT_TRUE(c.isLetterOrNumber() || c == u'-' || c == u'_') << text.toStdString();
    // A negative size is an error, while zero is a valid request with an empty answer.
    EXPECT_FALSE(randomBytes(-1).ok());
    EXPECT_TRUE(randomBytes(0)->isEmpty());
}

TEST(FormEncodingTest, SortsNamesAndEncodesEveryReservedCharacter)
{
    EXPECT_EQ(formURLEncoded({}), QByteArray());
    const QByteArray body = formURLEncoded({{u"grant_type"_qs, u"refresh_token"_qs},
        {u"refresh_token"_qs, u"a+b/c=d&e f~g"_qs}, {u"client_id"_qs, u"varnel-ios"_qs}});
    // Names come out in alphabetical order, not in the order given. A space becomes %20 rather
    // than +, and the unreserved ~ stays as it is.
    EXPECT_EQ(body, "client_id=varnel-ios&grant_type=refresh_token&refresh_token=a%2Bb%2Fc%3Dd%26e%20f~g");
    EXPECT_EQ(formURLEncoded({{u"n\u00e4me"_qs, u"\u00fc"_qs}}), "n%C3%A4me=%C3%BC");
}

TEST(SecretMaskTest, MasksTokenShapedRunsAndKnownSecretsOnly)
{
    struct Case
    {
        const char *in;
        const char *out;
    };
    // The bytes e2 80 a6 are the UTF-8 form of the ellipsis that replaces a masked run. A token of
    // three dotted parts collapses into one ellipsis, while long words without digits and URLs
    // must stay readable.
    const Case cases[] = {
        {"grant request is invalid", "grant request is invalid"},
        {"PKCE verification failed", "PKCE verification failed"},
        {"token 413lArslnIEkZk5OHKruXF3Km_kNWUEoR9aZkD_xfUG not found", "token \xe2\x80\xa6 not found"},
        {"see https://127.0.0.1:35827/realms/VarnelC5/protocol",
            "see https://127.0.0.1:35827/realms/VarnelC5/protocol"},
        {"eyJhbGciOiJIUzI1NiJ9.eyJ4IjoxfQ.abc", "\xe2\x80\xa6"},
        {"internationalization-abbreviations", "internationalization-abbreviations"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(maskSecrets(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // This word passes as ordinary text and is masked only because the caller lists it.
    EXPECT_EQ(maskSecrets(u"code shortcode1 was used"_qs, {u"shortcode1"_qs}), QStringLiteral("code \u2026 was used"));
    // Being listed is not enough: a three-letter secret is left in place.
    EXPECT_EQ(maskSecrets(u"abc is fine"_qs, {u"abc"_qs}), u"abc is fine");
}

TEST(AuthorizationCallbackTest, ChecksStateThenErrorThenCode)
{
    const QString state = QStringLiteral("S1");
    using E = VarnelAuthenticationError;
    struct Case
    {
        const char *url;
        std::optional<QString> code;
        std::optional<E> error;
    };
    // State is judged first, so an error without a state still counts as a mismatch, and so does a
    // state given twice, even if both copies are right. An error's description falls back to its
    // code when it is absent or has no value. In the code, %2B is decoded but a literal + is kept,
    // not read as a space: a%2Bb+c gives a+b+c.
    const Case cases[] = {
        {"example.varnel.study:/oauth/callback?code=abc&state=S1", u"abc"_qs, std::nullopt},
        {"example.varnel.study:/oauth/callback?state=S1&code=a%2Bb+c&iss=x", u"a+b+c"_qs, std::nullopt},
        {"example.varnel.study:/oauth/callback?code=abc&state=S2", std::nullopt, E::stateMismatch()},
        {"example.varnel.study:/oauth/callback?code=abc&state=", std::nullopt, E::stateMismatch()},
        {"example.varnel.study:/oauth/callback?code=abc&state", std::nullopt, E::stateMismatch()},
        {"example.varnel.study:/oauth/callback?code=abc", std::nullopt, E::stateMismatch()},
        {"example.varnel.study:/oauth/callback", std::nullopt, E::stateMismatch()},
        {"example.varnel.study:/oauth/callback?error=access_denied", std::nullopt, E::stateMismatch()},
        {"example.varnel.study:/oauth/callback?state=S1&state=S1&code=abc", std::nullopt, E::stateMismatch()},
        {"example.varnel.study:/oauth/callback?state=S1&error=access_denied&error_description=User%20said%20no",
            std::nullopt, E::tokenExchangeFailed(u"User said no"_qs)},
        {"example.varnel.study:/oauth/callback?state=S1&error=access_denied", std::nullopt,
            E::tokenExchangeFailed(u"access_denied"_qs)},
        {"example.varnel.study:/oauth/callback?state=S1&error=access_denied&error_description", std::nullopt,
            E::tokenExchangeFailed(u"access_denied"_qs)},
        {"example.varnel.study:/oauth/callback?state=S1&code=", std::nullopt, E::invalidAuthorizationResponse()},
        {"example.varnel.study:/oauth/callback?state=S1", std::nullopt, E::invalidAuthorizationResponse()},
        {"example.varnel.study:/oauth/callback?state=S1&code=a&code=b", std::nullopt,
            E::invalidAuthorizationResponse()},
        {"example.varnel.study:/oauth/callback?state=S1&error=a&error=b", std::nullopt,
            E::invalidAuthorizationResponse()},
    };
    for (const Case &c : cases) {
        const auto result = authorizationCodeFromCallback(QUrl(QString::fromUtf8(c.url)), state);
        // A row sets either code or error, and the unset one must not be dereferenced.
        if (c.code) {
            ASSERT_TRUE(result.ok()) << c.url;
            EXPECT_EQ(*result, *c.code) << c.url;
        } else {
            ASSERT_FALSE(result.ok()) << c.url;
            EXPECT_EQ(result.error(), *c.error) << c.url;
        }
    }
    // State and code are both right here, so only the length of the whole URL can cause the
    // refusal.
    const QUrl huge(u"example.varnel.study:/oauth/callback?state=S1&code=abc&pad="_qs + QString(9000, u'x'));
    EXPECT_EQ(authorizationCodeFromCallback(huge, state).error(), E::invalidAuthorizationResponse());
}
