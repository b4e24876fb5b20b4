#pragma once

// Which addresses a component download may send the learner's bearer token to. The store asks the
// rule again for every redirect hop. By default it is the platform-host rule of the account
// subsystem (the platform's domain and its subdomains over https, never a signed storage address);
// tests and benchmarks pass the same rule for their own domain.

#include <QUrl>

#include <functional>

namespace learning {

using TokenRule = std::function<bool(const QUrl &)>;

} // namespace learning
