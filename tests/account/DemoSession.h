#pragma once

// DemoSession: the session a newcomer signs in to on the demo platform, for one test: the OpenID
// Connect server of tools/oidc issues the tokens, the demo platform (its catalogue and learner API)
// accepts only tokens that server still holds active (asked by token introspection), and the
// tokens live in a fresh item of the real keyring. `whyNot` says which peer is missing when it
// could not start (no Node.js or packages, no Secret Service, the platform did not come up);
// VARNEL_REQUIRE_DEMO_SESSION turns that into a skip, or a failure under CI=true.
//
// Thread: GUI thread. Lifetime: the servers stop and the relay closes with this object; stores it
// made must go first.

#include "OidcTestServer.h"
#include "account/AuthenticatedAPIClient.h"
#include "account/AuthenticationStore.h"
#include "account/KeychainTokenStore.h"
#include "account/SignInCallbackRelay.h"
#include "core/HttpClient.h"
#include "demo-platform/DemoPlatformServer.h"
#include "support/MissingPeer.h"

#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <optional>

namespace accounttest {

class DemoSession
{
public:
    DemoSession();
    ~DemoSession();

    bool ready() const { return whyNot.isEmpty(); }
    QUrl apiRoot() const;
    account::AuthenticatedAPIClient apiClient();
    OidcTestServer &oidc() { return *m_oidc; }
    account::KeychainTokenStore item() const;

    enum class Browser {
        None, // a start that only restores
        SignsIn, // the learner completes the sign-in pages when asked
    };
    // A store as the app builds it after each start.
    std::unique_ptr<account::AuthenticationStore> store(Browser browser);

    // The platform goes away as the network would: the connections this session keeps alive are
    // closed first, so the platform's stop does not wait for them to time out.
    void stopPlatform();

    // The saved token set, after the store's queued keyring operations have run.
    std::optional<account::OAuthTokenSet> saved(account::AuthenticationStore *store = nullptr);

    QString whyNot;
    std::unique_ptr<demo::DemoPlatformServer> platform;
    core::HttpClient http;

private:
    QTemporaryDir m_folder;
    std::unique_ptr<OidcTestServer> m_oidc;
    std::unique_ptr<account::SignInCallbackRelay> m_relay;
    QString m_service;
};

} // namespace accounttest

#define VARNEL_REQUIRE_DEMO_SESSION(session)                                                                           \
    do {                                                                                                               \
        if (!(session).ready())                                                                                        \
            VARNEL_MISSING_PEER((session).whyNot.toStdString());                                                       \
    } while (false)
