/*
 * Fixes the rules by which a typed base URL is accepted, tidied or refused, using tables of input
 * and exact result. validate() returns a normalised URL with its endpoint kind and perhaps a
 * notice, or an error whose wording is compared too. The kind follows the host rules that
 * classifyHost() is tested for, and it decides whether plain http is possible.
 * placeholderMessage() is a separate check that has to see the text as typed, since validation
 * lower-cases the host and so hides the placeholder.
 */
#include "ai/foundation/EndpointPolicy.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace ai;

namespace {

// One row of the table. A null url marks a refusal, and message then holds the error instead of
// the notice. For accepted rows errorCase is not compared, and for refused rows kind is not, so
// the defaults may stand there.
struct ValidateCase
{
    const char16_t *text;
    bool allowHttp;
    const char16_t *url; // the accepted URL, or nullptr on failure
    const char16_t *message; // the notice when accepted, the error message when refused
    EndpointKind kind = EndpointKind::cloud;
    AIError::Case errorCase = AIError::Case::invalidEndpoint;
};

// Maps nullptr to a null string. Other input must end in a zero, because no length is passed.
QString text(const char16_t *s)
{
    return s ? QString::fromUtf16(s) : QString();
}

} // namespace

TEST(EndpointPolicy, ValidateTable)
{
    using K = EndpointKind;
    const QString platform = u"An AI connection cannot point at " + EndpointPolicy::platformDomain()
        + u". Varnel sign-in and AI keys are kept separate.";
    const ValidateCase cases[] = {
        {u" \n\t ", false, nullptr, u"Enter a base URL."},
        {u"api.example.com:8443", false, u"https://api.example.com:8443", nullptr},
        {u"HTTP://LOCALHOST:11434/v1", true, u"http://localhost:11434/v1", nullptr, K::localLoopback},
        {u"https://api.example.com/v1/chat/completions/", false, u"https://api.example.com/v1",
            u"Using the base URL without \u201c/chat/completions\u201d \u2014 the app adds it."},
        {u"https://api.example.com/v1/messages", false, u"https://api.example.com",
            u"Using the base URL without \u201c/v1/messages\u201d \u2014 the app adds it."},
        {u"https://api.example.com/api/messages", false, u"https://api.example.com/api",
            u"Using the base URL without \u201c/messages\u201d \u2014 the app adds it."},
        {u"https://api.example.com/V1/Responses", false, u"https://api.example.com/V1",
            u"Using the base URL without \u201c/responses\u201d \u2014 the app adds it."},
        {u"https://api.example.com/", false, u"https://api.example.com", nullptr},
        {u"https://user@api.example.com/?q=1", false, nullptr,
            u"Remove the user name or password from the URL. Put the key in the API key field."},
        {u"https://:secret@api.example.com", false, nullptr,
            u"Remove the user name or password from the URL. Put the key in the API key field."},
        {u"https://api.example.com/v1?x=1", false, nullptr,
            u"Remove the query string from the base URL. Azure API versions have their own field."},
        {u"https://api.example.com/v1#top", false, nullptr,
            u"Remove the query string from the base URL. Azure API versions have their own field."},
        {u"http://api.example.com", true, nullptr,
            u"Cloud AI services must use https://. Plain http:// is allowed only for a local server.", K::cloud,
            AIError::Case::insecureEndpoint},
        {u"http://192.168.1.20:8080", false, nullptr,
            u"Turn on \u201cLocal server\u201d to use http:// with this address.", K::cloud,
            AIError::Case::insecureEndpoint},
        {u"http://192.168.1.20:8080", true, u"http://192.168.1.20:8080", nullptr, K::localNetwork},
        {u"https://127.0.0.1:1234", false, u"https://127.0.0.1:1234", nullptr, K::localLoopback},
        {u"ftp://files.example.com", false, nullptr, u"Use an https:// address."},
        {u"https://api example.com", false, nullptr, u"This is not a valid URL."},
        {u"https://", false, nullptr, u"This is not a valid URL."},
        {u"https://api.example.com:99999", false, nullptr, u"This is not a valid URL."},
        {u"http://[::1]:8080/v1", true, u"http://[::1]:8080/v1", nullptr, K::localLoopback},
        {u"https://[2001:db8::1]/v1", false, u"https://[2001:db8::1]/v1", nullptr, K::cloud},
        {u"https://b\u00fccher.example/v1", false, u"https://xn--bcher-kva.example/v1", nullptr, K::cloud},
        {u"https://api.example.com:65535/v1", false, u"https://api.example.com:65535/v1", nullptr, K::cloud},
        {u"https://api.example.com:abc", false, nullptr, u"This is not a valid URL."},
        {u"https://api.example.com:-1", false, nullptr, u"This is not a valid URL."},
        {u"https://api.example.com:/v1", false, u"https://api.example.com/v1", nullptr, K::cloud},
        {u"https://[::1", false, nullptr, u"This is not a valid URL."},
        {u"https://api%2Eexample.com", false, nullptr, u"This is not a valid URL."},
        {u"http://[fe80::1%25eth0]:11434", true, u"http://[fe80::1%25eth0]:11434", nullptr, K::localNetwork},
        {u"http://[fe80::1%25eth0]:11434thh0]:", true, nullptr, u"This is not a valid URL."},
        {u"http://[fe80::1%25]:11434", true, nullptr, u"This is not a valid URL."},
        {u"https://api.example.com/v1/chat/completions//chat/completions/", false,
            u"https://api.example.com/v1/chat/completions/",
            u"Using the base URL without \u201c/chat/completions\u201d \u2014 the app adds it."},
        {u"https://api.example.com/v1//chat/completions", false, u"https://api.example.com/v1/",
            u"Using the base URL without \u201c/chat/completions\u201d \u2014 the app adds it."},
        {u"https://api.example.com/responses/chat/completions", false, u"https://api.example.com/responses",
            u"Using the base URL without \u201c/chat/completions\u201d \u2014 the app adds it."},
        {u"https://api.example.com/v1/messages/messages//", false, u"https://api.example.com/v1/messages",
            u"Using the base URL without \u201c/messages\u201d \u2014 the app adds it."},
        {u"https://api.example.com/v1beta/interactions", false, u"https://api.example.com/v1beta",
            u"Using the base URL without \u201c/interactions\u201d \u2014 the app adds it."},
        {u"https://api.example.com//", false, u"https://api.example.com", nullptr},
        {u"  https://api.example.com/v1/  \n", false, u"https://api.example.com/v1", nullptr, K::cloud},
    };
    for (const ValidateCase &c : cases) {
        // Adds the typed text to a failure message, as the row cannot be told from the line number
        // inside a loop.
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        auto result = EndpointPolicy::validate(text(c.text), c.allowHttp);
        if (c.url) {
            // The streamed text is evaluated just when the assertion fails, that is when there is
            // an error to print. A failure here also ends the test, so later rows are not run.
            ASSERT_TRUE(result.ok()) << result.error().message().toStdString();
            // Compares the encoded form, so the international host must come out as
            // xn--bcher-kva.example and the IPv6 zone must keep its %25.
            EXPECT_EQ(result->url.toString(QUrl::FullyEncoded), text(c.url));
            EXPECT_EQ(result->kind, c.kind);
            // A row without a message demands that no notice exists; an empty notice would fail.
            EXPECT_EQ(result->normalisationNotice, c.message ? std::optional<QString>(text(c.message)) : std::nullopt);
        } else {
            ASSERT_FALSE(result.ok()) << result->url.toString().toStdString();
            EXPECT_EQ(result.error().errorCase(), c.errorCase);
            EXPECT_EQ(result.error().message(), text(c.message));
        }
    }
}

TEST(EndpointPolicy, PlatformDomainIsRefusedInEveryWriting)
{
    const QString domain = EndpointPolicy::platformDomain();
    // With an empty domain the addresses below would be refused merely as invalid URLs, so the
    // test stops here first.
    ASSERT_FALSE(domain.isEmpty());
    const QString message
        = u"An AI connection cannot point at " + domain + u". Varnel sign-in and AI keys are kept separate.";
    // Covers the plain name, upper case, the trailing dot of a fully qualified name, and
    // subdomains, the last with an explicit port. Each must give the platform message, not just
    // some refusal.
    for (const QString &typed : QStringList {u"https://" + domain, u"https://" + domain.toUpper() + u"/v1",
             u"https://" + domain + u"./v1", u"https://ai." + domain, u"https://AI." + domain.toUpper() + u".:443"}) {
        auto result = EndpointPolicy::validate(typed, false);
        ASSERT_FALSE(result.ok()) << typed.toStdString();
        EXPECT_EQ(result.error().message(), message) << typed.toStdString();
    }
    // The name ends in the same letters but is a different domain, so the comparison has to
    // respect the dot boundary and not use a bare suffix match.
    EXPECT_TRUE(EndpointPolicy::validate(u"https://not" + domain, false).ok());
    // A percent-encoded dot never slips past: either refused as the platform or as no valid URL.
    QString encoded = domain;
    encoded.replace(u'.', QStringLiteral("%2E"));
    EXPECT_FALSE(EndpointPolicy::validate(u"https://" + encoded, false).ok());
}

TEST(EndpointPolicy, ClassifyHostTable)
{
    using K = EndpointKind;
    const std::pair<const char16_t *, K> cases[] = {
        {u"172.15.0.1", K::cloud},
        {u"172.32.0.1", K::cloud},
        {u"172.16.0.1", K::localNetwork},
        {u"172.31.255.255", K::localNetwork},
        {u"169.254.1.1", K::localNetwork},
        {u"127.0.0.2", K::localLoopback},
        {u"10.0.0.1", K::localNetwork},
        {u"0.0.0.0", K::cloud},
        {u"1.2.3.4.5", K::cloud},
        {u"1.2.3.4.local", K::localNetwork},
        {u"[::1]", K::localLoopback},
        {u"[fd12::1]", K::localNetwork},
        {u"[fe80::1]", K::localNetwork},
        {u"[2001:db8::1]", K::cloud},
        {u"printer.local", K::localNetwork},
        {u"app.localhost", K::localLoopback},
        {u"LOCALHOST", K::localLoopback},
        {u"", K::cloud},
        {u"256.1.1.1", K::cloud},
    };
    // Hosts go in directly, without validate() lower-casing them first, so classifyHost() itself
    // has to cope with "LOCALHOST" and with bracketed IPv6 addresses.
    for (const auto &[host, kind] : cases)
        EXPECT_EQ(EndpointPolicy::classifyHost(QString::fromUtf16(host)), kind)
            << QString::fromUtf16(host).toStdString();
}

TEST(EndpointPolicy, PlaceholderGuardLooksAtTheHostAsTyped)
{
    const QString message
        = QStringLiteral("Replace the placeholder in the base URL with your own resource or workspace name.");
    EXPECT_EQ(
        EndpointPolicy::placeholderMessage(QStringLiteral("https://RESOURCE.openai.azure.com/openai/v1")), message);
    // Works without a scheme too, since the guard receives whatever was typed.
    EXPECT_EQ(EndpointPolicy::placeholderMessage(QStringLiteral("WORKSPACE-ID.example.com")), message);
    // The user name and port around the host do not hide the placeholder.
    EXPECT_EQ(EndpointPolicy::placeholderMessage(QStringLiteral("https://u@WORKSPACE-ID.example.com:443/x")), message);
    // Upper case is what marks the placeholder: a lower-case "resource" may be someone's real
    // name. In the next check the word is in the path, which the guard ignores.
    EXPECT_FALSE(EndpointPolicy::placeholderMessage(QStringLiteral("https://resource.openai.azure.com")));
    EXPECT_FALSE(EndpointPolicy::placeholderMessage(QStringLiteral("https://mine.example.com/RESOURCE")));
    // The validated URL lower-cases the host, which is why the guard must see the typed text.
    auto validated = EndpointPolicy::validate(QStringLiteral("https://RESOURCE.openai.azure.com"), false);
    // Validation accepts the placeholder as a well-formed host, so it cannot replace the guard.
    // Both checks are needed, the guard on the typed text.
    ASSERT_TRUE(validated.ok());
    EXPECT_FALSE(EndpointPolicy::placeholderMessage(validated->url.toString()));
}
