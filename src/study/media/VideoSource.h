#pragma once

// What the video player accepts as input: a downloaded file (a local, existing regular file, not
// a link) or a stream over https with a host. Anything else (plain http, other schemes, a missing
// file, a relative address) is unsupported and the player shows its notice instead of trying.
// Any thread; classify() reads the file's metadata.

#include <QUrl>

namespace study {

enum class VideoSourceKind {
    LocalFile,
    HttpsStream,
    Unsupported,
};

VideoSourceKind classifyVideoSource(const QUrl &url);

} // namespace study
