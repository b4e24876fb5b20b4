/*
 * Decides whether a URL names a playable video from the URL itself and, for a local one, from the
 * file's metadata; nothing is opened or fetched.
 */
#include "VideoSource.h"

#include <QFileInfo>

namespace study {

VideoSourceKind classifyVideoSource(const QUrl &url)
{
    if (!url.isValid() || url.isRelative())
        return VideoSourceKind::Unsupported;
    // A file address is settled here and never reaches the https test.
    if (url.isLocalFile()) {
        const QFileInfo info(url.toLocalFile());
        if (info.isAbsolute() && !info.isSymLink() && info.isFile() && info.isReadable())
            return VideoSourceKind::LocalFile;
        return VideoSourceKind::Unsupported;
    }
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && !url.host().isEmpty())
        return VideoSourceKind::HttpsStream;
    return VideoSourceKind::Unsupported;
}

} // namespace study
