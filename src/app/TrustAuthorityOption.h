#pragma once

// The app's "--trust-authority <file>" option: certificate authorities (PEM) that this run trusts
// beside the system's, for a local platform with an authority of its own (the demo command passes
// the demo platform's). Nothing is changed outside the process; a later start without the option
// trusts the system store only.
//
// Thread: any; reads the file once.

#include "core/Result.h"

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

namespace app {

inline constexpr const char *trustAuthorityOption = "--trust-authority";

// The authorities named by the option in `arguments` (the program name first), none without it.
// Fails with a sentence for the terminal when the value is missing, the file cannot be read, holds
// no certificate, or a certificate is not an authority's.
core::Result<QList<QSslCertificate>, QString> trustedAuthoritiesFromArguments(const QStringList &arguments);

} // namespace app
