#pragma once

// Whole-file replacement: the new content goes to a temporary file in the same folder, is flushed
// and then renamed over the target, so a reader (or a crash) sees either the old or the new file,
// never half of one. App folders are created 0700 and files written 0600: they hold the learner's
// own data.
//
// Thread-safe for different paths; callers serialise writes to one path.

#include "FileError.h"
#include "Result.h"

#include <QByteArray>
#include <QString>

namespace core {

Result<void, FileError> ensurePrivateDirectory(const QString &directory);

// Creates missing parent folders (0700). On failure the previous file is left as it was.
Result<void, FileError> writeFileAtomically(const QString &path, const QByteArray &data);

// Reads a whole file; a missing file and an unreadable one are both errors (callers that need to
// tell them apart check QFileInfo::exists first).
Result<QByteArray, FileError> readWholeFile(const QString &path);

} // namespace core
