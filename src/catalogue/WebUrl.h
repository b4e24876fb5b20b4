#pragma once

// Web addresses sent by the platform. The platform is loose about them (blanks around, stray
// characters inside, the odd relative reference or foreign scheme); only http and https
// addresses with a host are ever kept, so nothing else reaches a browser or a download.
// Thread: pure functions.

#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

namespace catalogue {

// Trimmed of white space and line breaks, parsed (and, when refused, parsed again with every
// character not allowed in a query percent-encoded), then kept only when isWebURL holds.
std::optional<QUrl> parseWebURL(QStringView text);

// The scheme, in any letter case, is "http" or "https", and the URL has a host.
bool isWebURL(const QUrl &url);

} // namespace catalogue
