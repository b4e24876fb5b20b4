#pragma once

// Whether a request may carry the learner's bearer token. Component downloads, the study viewer's
// document loader and the learner API ask this before they attach the token to a request, and again
// at every redirect hop, since a platform address may redirect to a storage host.
//
// Thread: pure functions, any thread.

#include <QString>
#include <QStringView>
#include <QUrl>

namespace account {

// True when the URL is https, its host is the platform's domain or one of its subdomains (any
// letter case; "evilvarnel.example" does not qualify for "varnel.example"), its port is the
// platform's (443 for an address without one, on either side) and its query carries no signed-URL
// item. A URL without a host never gets the token.
bool shouldSendBearerToken(const QUrl &url);
// The same rule for a given platform domain and port (tests, and callers that already hold them).
bool shouldSendBearerToken(const QUrl &url, QStringView platformDomain, int platformPort);

// True when a query item's name (compared whole, without regard to case) is one that pre-signed
// storage addresses carry: X-Amz-Signature, X-Amz-Credential, X-Amz-Security-Token, Signature,
// AWSAccessKeyId, token, sig. Values are not looked at.
bool hasSignedQueryItem(const QUrl &url);

} // namespace account
