#pragma once

// The one place where the app touches its own files on disk. Every store (learning files, caches,
// settings, downloads, notes) reads and writes through these helpers:
//
// - writeFileAtomically: whole-file replacement. The bytes go to a temporary file of ours in the
//   same folder (created 0600, never through a link), every write and the flush to disk are
//   checked (a full disk is a failure, never an empty file), then the temporary file is renamed over
//   the target and the folder is synced so that the rename survives a power cut. A link, FIFO or
//   other non-regular entry in the target's place is replaced, its target left untouched; a
//   folder in the way is an error. On any failure the previous file is left as it was.
// - copyFileAtomically: the same landing for a copy of a file of any size: the source (a regular
//   file, never read through a link) is streamed into a temporary file of ours beside the target,
//   flushed to disk, then renamed over the target. The target's folder must exist. On any failure
//   the temporary file is removed and whatever was at the target is left as it was.
// - readWholeFile: reads a regular file only (a link, FIFO, device or folder is
//   FileError::Kind::NotRegularFile), opened without blocking, never more than `maxBytes`
//   (FileError::Kind::TooLarge, without reading it).
// - ensurePrivateDirectory: creates each missing folder of the path 0700; a folder that already
//   exists keeps the rights its owner gave it.
// - sweepTemporaryFiles: removes the temporary files a killed write left in one of our folders
//   (only our own temporary names; call it when a store first opens its folder).
//
// Thread-safe for different paths; callers serialise writes to one path.

#include "FileError.h"
#include "Result.h"

#include <QByteArray>
#include <QString>

namespace core {

// The cap of a read that names none: larger than any file of ours, far below what would hurt.
inline constexpr qint64 defaultReadLimit = 64 * 1024 * 1024;

Result<void, FileError> ensurePrivateDirectory(const QString &directory);

// Creates missing parent folders (0700). On failure the previous file is left as it was.
Result<void, FileError> writeFileAtomically(const QString &path, const QByteArray &data);

// Copies `source` to `target`; never creates folders. A source that is not a regular file is
// Kind::NotRegularFile (a missing one Kind::Missing). Blocks for as long as the copy takes: run it
// off the GUI thread.
Result<void, FileError> copyFileAtomically(const QString &source, const QString &target);

// Reads a whole regular file of at most `maxBytes`. A missing file is Kind::Missing.
Result<QByteArray, FileError> readWholeFile(const QString &path, qint64 maxBytes = defaultReadLimit);

// What is at `path`, without following a link.
enum class FileEntry {
    Missing,
    RegularFile,
    Directory,
    Other, // a link, FIFO, socket or device
};
FileEntry fileEntryAt(const QString &path);

// Restricts an existing regular file of ours to its owner (0600); links are left alone.
void makeFilePrivate(const QString &path);

// Whether `fileName` (no folder) is one of writeFileAtomically's temporary names.
bool isTemporaryFileName(const QString &fileName);

// Removes the regular files with our temporary names directly in `directory`; returns how many.
int sweepTemporaryFiles(const QString &directory);

} // namespace core
