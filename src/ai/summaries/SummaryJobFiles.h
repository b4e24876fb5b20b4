#pragma once

// SummaryJobFiles: where the job files of an account live and how they are written, read and
// listed. Layout: <account AI folder>/jobs/<conversation UPPER-UUID>/<job UPPER-UUID>.json.
//
// - save: the AI files' encoder and an atomic write (0600 file, 0700 folders). A "jobs" or
//   conversation folder that is a link or a file is never written through: the save is refused.
// - load: the AI files' versioned read; a file that does not decode is moved aside as the AI file
//   store does (".corrupt-<ms>.json"), a newer one is left alone; both give no job.
// - tidy: the temporary files of saves cut short (the app killed while writing) are removed from
//   every conversation's job folder; only our own temporary names, never through a link.
// - list: only entries named "<UPPER-UUID>.json" are read (never files set aside or temporary
//   files, else each listing would move them aside again), and only when the file's job and
//   conversation ids are the ones its name and folder give. A folder that is missing, a link or a
//   file lists nothing.
//
// Thread: any (callers serialise writes to one path); the runner encodes on the GUI thread and
// writes on its own writer thread.

#include "ai/foundation/AIFileStore.h"
#include "ai/summaries/SummaryJob.h"
#include "core/FileError.h"
#include "core/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace ai::summaries::jobfiles {

QString jobsFolder(const QString &directory);
QString conversationFolder(const QString &directory, const QUuid &conversationID);
QString jobFilePath(const QString &directory, const QUuid &conversationID, const QUuid &jobID);

core::Result<void, core::FileError> save(const QString &directory, const SummaryJob &job);
// The two halves of save: the file's bytes, and their atomic write to the job's path.
core::Result<QByteArray, core::FileError> encode(const SummaryJob &job);
core::Result<void, core::FileError> write(
    const QString &directory, const QUuid &conversationID, const QUuid &jobID, const QByteArray &bytes);

// The job in the file, any state; none when the file is not a loadable job of this version.
std::optional<SummaryJob> load(const QString &path, const AIFileStore::Clock &now = &QDateTime::currentDateTimeUtc);

// Whether `fileName` (no folder) names a job file: "<UPPER-UUID>.json".
bool isJobFileName(const QString &fileName);

// Removes what saves cut short left in the job folders of `directory`. Never while a save to
// them may be under way: it would take that save's temporary file.
void removeTemporaryFiles(const QString &directory);

// The conversations that have a job folder: real folders named "<UPPER-UUID>", in no particular
// order. None when "jobs" is missing, a link or a file.
QList<QUuid> conversationsWithJobs(const QString &directory);

// Moves a job's file to another conversation's folder: `bytes` (the job already re-addressed) are
// written there first, then the old file goes, and its folder when that leaves it empty. A kill in
// between leaves the job in both folders, never in neither; a failed write leaves the old file.
core::Result<void, core::FileError> move(const QString &directory, const QUuid &fromConversationID, const QUuid &jobID,
    const QUuid &toConversationID, const QByteArray &bytes);

// The job files of a conversation that load, in no particular order.
QList<SummaryJob> loadAll(const QString &directory, const QUuid &conversationID,
    const AIFileStore::Clock &now = &QDateTime::currentDateTimeUtc);

} // namespace ai::summaries::jobfiles
