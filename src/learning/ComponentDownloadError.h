#pragma once

// ComponentDownloadError: why a component download failed or was refused, with the sentence the
// learner sees (message()). The platform's own cases carry fixed texts; a transport failure carries
// what happened in the learner's words with the network's reason on a second line, a file failure
// the system's description, and a missing token the account's sentence, shown unchanged. Plain value.

#include <QString>

namespace learning {

struct ComponentDownloadError
{
    enum class Kind {
        Server, // an HTTP status outside 200 to 299
        NoDownloadURL,
        UnsupportedURL, // not https, or no host
        HlsRequiresAssetDownload, // a streaming playlist
        InvalidResponse,
        EmptyFile,
        Transport, // the connection failed, timed out, dropped mid-body or was cancelled
        File, // a folder or file could not be made, written or moved
        Account, // no token could be had for the learner (signed out, or the session ended)
    };

    // Transport only: whether the line went quiet for the time-out (a caller with sentences of its
    // own tells the two apart without reading the system's text).
    enum class Transport { Failed, TimedOut };

    Kind kind = Kind::InvalidResponse;
    int status = 0; // Server only
    QString detail; // Transport, File and Account only: the text shown for them
    Transport transportKind = Transport::Failed;

    static ComponentDownloadError server(int status) { return {Kind::Server, status, {}}; }
    static ComponentDownloadError of(Kind kind) { return {kind, 0, {}}; }
    static ComponentDownloadError transport(QString message, Transport how = Transport::Failed)
    {
        return {Kind::Transport, 0, std::move(message), how};
    }
    static ComponentDownloadError file(QString message) { return {Kind::File, 0, std::move(message)}; }
    static ComponentDownloadError account(QString sentence) { return {Kind::Account, 0, std::move(sentence)}; }

    QString message() const;

    bool operator==(const ComponentDownloadError &) const = default;
};

} // namespace learning
