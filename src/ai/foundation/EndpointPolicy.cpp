/*
 * Turns the text typed as a base URL into a checked QUrl with its endpoint kind, or into the error
 * of the first check that fails. validate() parses the text, compares its host with the platform's
 * domain, lets classifyHost() decide whether plain http is possible, then trims the path and
 * rebuilds the URL. typedHost() and placeholderMessage() work on the raw text instead, because
 * QUrl lower-cases the host. No state is kept between calls, and validate() does not look for
 * placeholders, so a caller has to ask for that separately.
 */
#include "EndpointPolicy.h"

#include "core/PlatformHost.h"

#include <QCoreApplication>
#include <QStringList>

namespace ai {

namespace {

QString policyText(const char *english)
{
    return QCoreApplication::translate("EndpointPolicy", english);
}

core::Failure<AIError> invalid(const char *english)
{
    return core::fail(AIError::invalidEndpoint(policyText(english)));
}

const QStringList &endpointSuffixes()
{
    // The first match wins, so "/v1/messages" has to stand before "/messages":
    // "/proxy/v1/messages" is cut to "/proxy", while the shorter suffix would leave "/proxy/v1".
    static const QStringList suffixes {QStringLiteral("/chat/completions"), QStringLiteral("/responses"),
        QStringLiteral("/v1/messages"), QStringLiteral("/messages"), QStringLiteral("/interactions")};
    return suffixes;
}

std::optional<int> ipv4Octet(const QString &piece)
{
    // The three-character limit keeps toInt() far from overflow, and an empty piece is no number.
    // The range test below accepts ASCII digits only, whereas QChar::isDigit() would take digits
    // of other scripts too.
    if (piece.isEmpty() || piece.size() > 3)
        return std::nullopt;
    for (QChar c : piece)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int value = piece.toInt();
    // "255" gives 255; "256" gives no value, which makes classifyHost() treat the whole host as
    // something other than an IPv4 address.
    return value <= 255 ? std::optional<int>(value) : std::nullopt;
}

// A link-local address may carry a zone ("fe80::1%25eth0"); its name is unreserved characters
// only. QUrl accepts any text after the "%25" up to the last bracket, so a host such as
// "fe80::1%25eth0]:1thh0" would otherwise pass and print as a different address.
bool zoneIsPlain(const QString &encodedHost)
{
    const qsizetype percent = encodedHost.indexOf(QLatin1String("%25"));
    if (percent < 0)
        return true;
    const QString zone = encodedHost.mid(percent + 3);
    if (zone.isEmpty())
        return false;
    for (QChar c : zone) {
        const bool unreserved = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
            || c == u'-' || c == u'.' || c == u'_' || c == u'~';
        if (!unreserved)
            return false;
    }
    return true;
}

} // namespace

QString EndpointPolicy::normalisedHost(const QString &host)
{
    // toAce() returns an empty result for a name it cannot convert. The host then goes on as
    // given, so the lower-casing and dot removal still apply: "Example.COM." becomes "example.com"
    // either way.
    QString ascii = QString::fromLatin1(QUrl::toAce(host));
    if (ascii.isEmpty())
        ascii = host;
    ascii = ascii.toLower();
    while (ascii.endsWith(u'.'))
        ascii.chop(1);
    return ascii;
}

QString EndpointPolicy::platformDomain()
{
    QString host = core::platformWebHost();
    const int colon = host.lastIndexOf(u':');
    // "host.test:8443" is cut to "host.test". The bracket test keeps the colons inside an IPv6
    // address from being taken for a port separator.
    if (colon > 0 && !host.contains(u']'))
        host.truncate(colon);
    return normalisedHost(host);
}

core::Result<EndpointPolicy::Validated, AIError> EndpointPolicy::validate(
    const QString &typed, bool allowsInsecureLocalHTTP)
{
    QString text = typed.trimmed();
    if (text.isEmpty())
        return invalid("Enter a base URL.");
    // Without a scheme, "localhost:8080" would be parsed with "localhost" as the scheme, so https
    // is put in front before QUrl sees the text.
    if (!text.contains(QStringLiteral("://")))
        text.prepend(QStringLiteral("https://"));

    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return invalid("This is not a valid URL.");
    const QString scheme = url.scheme().toLower();
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    if (!zoneIsPlain(host))
        return invalid("This is not a valid URL.");

    // The userInfo() test catches a lone ":" before the "@", where user name and password are both
    // empty.
    if (!url.userName().isEmpty() || !url.password().isEmpty() || url.userInfo().contains(u':'))
        return invalid("Remove the user name or password from the URL. Put the key in the API key field.");
    if (url.hasQuery() || url.hasFragment())
        return invalid("Remove the query string from the base URL. Azure API versions have their own field.");

    const QString domain = platformDomain();
    const QString normalised = normalisedHost(url.host(QUrl::FullyDecoded));
    // The added dot limits the match to the domain and its subdomains: for "host.test",
    // "a.host.test" is refused and "myhost.test" is not. An empty platform domain switches the
    // check off.
    if (!domain.isEmpty() && (normalised == domain || normalised.endsWith(u'.' + domain)))
        return core::fail(AIError::invalidEndpoint(QCoreApplication::translate(
            "EndpointPolicy", "An AI connection cannot point at %1. Varnel sign-in and AI keys are kept separate.")
                                                       .arg(domain)));

    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return invalid("Use an https:// address.");

    const EndpointKind kind = classifyHost(host);
    if (scheme == QLatin1String("http")) {
        // A cloud host over http is refused whatever the flag says; the flag matters only for
        // loopback and local-network hosts. An https address never reaches these tests, so a local
        // server with https needs no flag.
        if (kind == EndpointKind::cloud)
            return core::fail(AIError::insecureEndpoint(
                policyText("Cloud AI services must use https://. Plain http:// is allowed only for a local server.")));
        if (!allowsInsecureLocalHTTP)
            return core::fail(AIError::insecureEndpoint(
                policyText("Turn on \u201cLocal server\u201d to use http:// with this address.")));
    }

    // Trailing slashes go first so that a copied "/v1/chat/completions/" still ends in a known
    // suffix; cutting its 17 characters leaves "/v1". The encoded path is pure ASCII, so
    // lower-casing keeps its length and the chop below removes exactly the matched part.
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(u'/'))
        path.chop(1);
    // Only the one request path the learner copied is cut; whatever stands before it (a slash,
    // another protocol path) is part of the base the learner typed and is kept.
    std::optional<QString> notice;
    const QString lowered = path.toLower();
    for (const QString &suffix : endpointSuffixes()) {
        if (lowered.endsWith(suffix)) {
            path.chop(suffix.size());
            notice = QCoreApplication::translate(
                "EndpointPolicy", "Using the base URL without \u201c%1\u201d \u2014 the app adds it.")
                         .arg(suffix);
            break;
        }
    }

    url.setScheme(scheme);
    url.setHost(host, QUrl::StrictMode);
    // The path was read fully encoded, so it is set in a mode that understands percent sequences;
    // DecodedMode would encode each "%" a second time. A part that strict parsing refuses makes
    // the URL invalid, hence the second isValid() test.
    url.setPath(path, QUrl::StrictMode);
    if (!url.isValid())
        return invalid("This is not a valid URL.");
    // What is stored is the printed address; it must read back as the same one.
    const QUrl reread(url.toString(QUrl::FullyEncoded), QUrl::StrictMode);
    if (reread != url)
        return invalid("This is not a valid URL.");
    return Validated {url, kind, notice};
}

EndpointKind EndpointPolicy::classifyHost(const QString &rawHost)
{
    QString host = rawHost.toLower();
    // Brackets are stripped so that "[::1]" and "::1" are classified alike.
    while (host.startsWith(u'['))
        host.remove(0, 1);
    while (host.endsWith(u']'))
        host.chop(1);

    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost"))
        || host == QLatin1String("::1"))
        return EndpointKind::localLoopback;

    // Empty parts are dropped, so a dotted address with a trailing dot still yields four pieces.
    const QStringList pieces = host.split(u'.', Qt::SkipEmptyParts);
    if (pieces.size() == 4) {
        std::optional<int> octets[4];
        bool allNumbers = true;
        for (int i = 0; i < 4; ++i) {
            octets[i] = ipv4Octet(pieces.at(i));
            allNumbers = allNumbers && octets[i].has_value();
        }
        if (allNumbers) {
            const int a = *octets[0];
            const int b = *octets[1];
            if (a == 127)
                return EndpointKind::localLoopback;
            // The private and link-local IPv4 ranges. For a first octet of 172 only second octets
            // 16 to 31 count, so 172 followed by 20 is local and 172 followed by 32 is cloud.
            if (a == 10 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168) || (a == 169 && b == 254))
                return EndpointKind::localNetwork;
            return EndpointKind::cloud;
        }
    }
    // Names leave here, before the IPv6 prefixes are tried; otherwise a name such as
    // "fd-server.test" would count as a local address.
    if (!host.contains(u':'))
        return host.endsWith(QLatin1String(".local")) ? EndpointKind::localNetwork : EndpointKind::cloud;
    if (host.startsWith(QLatin1String("fe80:")) || host.startsWith(QLatin1String("fc"))
        || host.startsWith(QLatin1String("fd")))
        return EndpointKind::localNetwork;
    return EndpointKind::cloud;
}

QString EndpointPolicy::typedHost(const QString &typedText)
{
    QString text = typedText.trimmed();
    const qsizetype schemeEnd = text.indexOf(QStringLiteral("://"));
    if (schemeEnd >= 0)
        text = text.mid(schemeEnd + 3);
    qsizetype end = text.size();
    for (QChar stop : {u'/', u'?', u'#', u'\\'}) {
        const qsizetype at = text.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    QString authority = text.left(end);
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0)
        authority = authority.mid(at + 1);
    // An IPv6 literal keeps its brackets, and its inner colons must not be read as the start of a
    // port. Without a closing bracket the whole remainder is returned.
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        return close >= 0 ? authority.left(close + 1) : authority;
    }
    const qsizetype colon = authority.indexOf(u':');
    return colon >= 0 ? authority.left(colon) : authority;
}

std::optional<QString> EndpointPolicy::placeholderMessage(const QString &typedText)
{
    const QString host = typedHost(typedText);
    if (host.contains(QLatin1String("RESOURCE")) || host.contains(QLatin1String("WORKSPACE-ID")))
        return QCoreApplication::translate(
            "EndpointPolicy", "Replace the placeholder in the base URL with your own resource or workspace name.");
    return std::nullopt;
}

} // namespace ai
