/*
 * Chooses the sentence shown for a failed download: a fixed translated text for most kinds, or the
 * text carried in detail.
 */
#include "ComponentDownloadError.h"

#include <QCoreApplication>

namespace learning {

QString ComponentDownloadError::message() const
{
    switch (kind) {
    case Kind::Server:
        // Only this text has a placeholder: status 404 gives "The download returned HTTP 404."
        return QCoreApplication::translate("ComponentDownloadError", "The download returned HTTP %1.")
            .arg(QString::number(status));
    case Kind::NoDownloadURL:
        return QCoreApplication::translate(
            "ComponentDownloadError", "Varnel did not provide a download URL for this item.");
    case Kind::UnsupportedURL:
        return QCoreApplication::translate(
            "ComponentDownloadError", "This item does not have a secure HTTPS download URL.");
    case Kind::HlsRequiresAssetDownload:
        return QCoreApplication::translate(
            "ComponentDownloadError", "This streamed video is not currently available as an offline file.");
    case Kind::InvalidResponse:
        return QCoreApplication::translate("ComponentDownloadError", "The download returned an invalid response.");
    case Kind::EmptyFile:
        return QCoreApplication::translate("ComponentDownloadError", "Varnel returned an empty file.");
    // These kinds have no fixed sentence, so they leave the switch and return detail, which is
    // empty if the error was built with of().
    case Kind::Transport:
    case Kind::File:
    case Kind::Account:
        break;
    }
    return detail;
}

} // namespace learning
