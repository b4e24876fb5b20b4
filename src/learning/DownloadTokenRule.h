#pragma once

// Whether a component download may carry the learner's bearer token: only to the platform's own
// domain and its subdomains, never with a signed query (a pre-signed storage address). Asked
// again for every redirect hop. Pure function; any thread.

#include <QUrl>

#include <functional>

namespace learning {

using TokenRule = std::function<bool(const QUrl &)>;

// The platform-host rule for the platform domain of this build (or its test override).
bool downloadMayCarryToken(const QUrl &url);

// The same rule for an explicit platform domain (a host without port).
bool urlMayCarryToken(const QUrl &url, const QString &platformDomain);

} // namespace learning
