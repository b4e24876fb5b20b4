#pragma once

// The build settings that name the sign-in side of the platform (CMake cache variables, checked
// when the build is configured):
//   VARNEL_SIGNIN_HOST  host[:port] of the OpenID Connect service (https implied);
//   VARNEL_APP_ID       the app's reverse-domain identifier (secure-store service prefix, the
//                       desktop entry's name and the local hand-over socket's name);
//   VARNEL_URL_SCHEME   the app's own URL scheme, which the sign-in service redirects to.
// The environment variable VARNEL_SIGNIN_HOST overrides the sign-in host, like VARNEL_PLATFORM_HOST
// does for the web host, so that the demo can point the app at a local server; tests build their
// configuration with OAuthConfiguration::forSignInHost instead.
//
// Thread: any; values are read once per process.

#include <QString>

namespace account {

// "host" or "host:port", never empty.
QString signInHost();
// Lower-case, reverse-domain, e.g. "example.varnel.study".
QString applicationIdentifier();
QString redirectUrlScheme();
// The app's client identifier at the sign-in service; also the account name of the saved token
// item, so both always agree.
QString oauthClientIdentifier();

// The platform's bare domain (the web host without a port), named in the access-denial hints.
QString platformDomain();
// The web host's port: the one it names, else 443.
int platformPort();

} // namespace account
