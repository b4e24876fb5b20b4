/*
 * Brings up the peers a sign-in test needs one after another: the sign-in server, the keyring, the
 * demo platform and the relay that passes callbacks on. The constructor stops at the first one
 * that fails and leaves the reason in whyNot, so `platform` may still be null and ready() has to
 * be checked before the other methods are used. Stores made by one session share its HTTP client
 * and one keyring item under a random service name, which lets a later store find what an earlier
 * one saved.
 */
#include "DemoSession.h"

#include "ScriptedBrowser.h"
#include "account/VarnelWebAuthenticationSession.h"
#include "support/Await.h"
#include "support/TestCertificates.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QUuid>

namespace accounttest {

namespace {

const QString demoSessionScheme = QStringLiteral("example.varnel.study");

} // namespace

DemoSession::DemoSession()
    : m_service(QStringLiteral("varnel-demo-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    const QString secretPath = m_folder.filePath(QStringLiteral("introspection-secret"));
    QFile secret(secretPath);
    QByteArray bytes(32, '\0');
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    // 32 random bytes give 64 hex digits, hence the 64. The flush gets them into the file before
    // the sign-in server is handed its path; the platform later receives the same hex text as its
    // client secret.
    if (!secret.open(QIODevice::WriteOnly) || secret.write(bytes.toHex()) != 64 || !secret.flush()) {
        whyNot = QStringLiteral("cannot write the introspection secret");
        return;
    }
    secret.close();
    m_oidc = OidcTestServer::start(demoSessionScheme + QStringLiteral(":/oauth/callback"), &whyNot, secretPath);
    if (!m_oidc)
        return;
    // Loading an item that does not exist succeeds with an empty result, so an error here points
    // at the keyring itself.
    account::KeychainTokenStore probe(QStringLiteral("varnel-probe"), QStringLiteral("probe"));
    if (!test::await(probe.load()).ok()) {
        whyNot = QStringLiteral("no Secret Service here (run under tools/with-test-session.sh)");
        return;
    }
    demo::DemoCatalogueSettings settings;
    settings.lernitCount = 40;
    settings.courseCount = 4;
    demo::DemoSignInService signIn;
    signIn.host = m_oidc->hostAndPort();
    signIn.authorityPath = test::TestCertificates::instance().authorityPath();
    signIn.clientSecret = QString::fromLatin1(bytes.toHex());
    platform = std::make_unique<demo::DemoPlatformServer>(
        m_folder.filePath(QStringLiteral("demo-ca")), settings, demo::DemoFaults {}, 0, signIn);
    if (!platform->isListening()) {
        whyNot = QStringLiteral("the demo platform did not start: ") + platform->errorString();
        return;
    }
    http.addTrustedAuthorities(
        test::TestCertificates::instance().authorities() + QSslCertificate::fromPath(platform->authorityPath()));
    m_relay = std::make_unique<account::SignInCallbackRelay>(m_folder.filePath(QStringLiteral("signin")));
    if (!m_relay->listen())
        whyNot = QStringLiteral("the sign-in relay cannot listen");
}

DemoSession::~DemoSession() = default;

QUrl DemoSession::apiRoot() const
{
    return QUrl(platform->origin() + QStringLiteral("/api/v1"));
}

account::AuthenticatedAPIClient DemoSession::apiClient()
{
    return account::AuthenticatedAPIClient(apiRoot(), &http);
}

account::KeychainTokenStore DemoSession::item() const
{
    return account::KeychainTokenStore(m_service, QStringLiteral("varnel-ios"));
}

std::unique_ptr<account::AuthenticationStore> DemoSession::store(Browser browser)
{
    std::unique_ptr<account::VarnelWebAuthenticationSession> web;
    if (browser == Browser::SignsIn) {
        web = std::make_unique<account::VarnelWebAuthenticationSession>(
            std::make_unique<ScriptedBrowser>(demoSessionScheme, m_relay->socketPath()));
        // The web session is the receiver, so Qt drops this connection when the store that owns it
        // is destroyed, and the relay can serve the next store.
        QObject::connect(m_relay.get(), &account::SignInCallbackRelay::callbackReceived, web.get(),
            &account::VarnelWebAuthenticationSession::deliverCallback);
    } else {
        web = std::make_unique<account::VarnelWebAuthenticationSession>();
    }
    return std::make_unique<account::AuthenticationStore>(
        std::make_unique<account::KeychainTokenStore>(m_service, QStringLiteral("varnel-ios")),
        account::VarnelOAuthHTTPClient(
            account::OAuthConfiguration::forSignInHost(m_oidc->hostAndPort(), demoSessionScheme), &http),
        apiClient(), std::move(web));
}

void DemoSession::stopPlatform()
{
    http.manager()->clearConnectionCache();
    platform->stop();
}

std::optional<account::OAuthTokenSet> DemoSession::saved(account::AuthenticationStore *store)
{
    // This load goes through the store's own token store and so queues behind its pending keyring
    // work. The separate reader below would not wait for that.
    if (store)
        core::discardResult(test::await(store->tokenStore()->load()), "this load only waits for the queued removal");
    account::KeychainTokenStore reader = item();
    auto loaded = test::await(reader.load());
    // A failed load and an absent item both come back as nullopt.
    return loaded.ok() ? loaded.value() : std::nullopt;
}

} // namespace accounttest
