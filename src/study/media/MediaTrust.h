#pragma once

// The media engine's own trust. GStreamer fetches https videos itself, through GIO's TLS, which
// knows nothing of the authorities the app's HTTP client was told to trust (--trust-authority).
// trustForMediaPlayback hands those authorities to it as well, beside the system's, for this
// process only: the combined list lives in a private temporary file (0600) that goes with the
// process. No authorities: nothing changes.
//
// Thread: main thread, before the first video is opened. Fails with a sentence for the terminal
// when GIO has no TLS backend or the list cannot be written or read back.

#include "core/Result.h"

#include <QList>
#include <QSslCertificate>
#include <QString>

namespace study {

core::Result<void, QString> trustForMediaPlayback(const QList<QSslCertificate> &authorities);

} // namespace study
