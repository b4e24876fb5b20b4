#pragma once

#include <QString>

namespace core {

// A failed file operation: which file and the system's reason (for a developer; subsystems turn
// it into their own user-facing sentence). `kind` lets a reader tell "no file yet" from a file
// that is there but damaged (a link, a FIFO, a folder, too large to be one of ours).
struct FileError
{
    enum class Kind {
        Io, // the system refused or failed (full disk, no rights, I/O error)
        Missing, // nothing at the path
        NotRegularFile, // a link, FIFO, socket, device or folder in the place of a file
        TooLarge, // larger than the reader's cap
    };

    QString path;
    QString reason;
    Kind kind = Kind::Io;

    QString toString() const { return path + QStringLiteral(": ") + reason; }
    // Something is at the path but it cannot be one of our files: callers treat it as damaged.
    bool isDamage() const { return kind == Kind::NotRegularFile || kind == Kind::TooLarge; }
    bool operator==(const FileError &) const = default;
};

} // namespace core
