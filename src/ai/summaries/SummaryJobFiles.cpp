/*
 * Maps jobs to files below an account's folder and writes, lists, moves and reads them there.
 * Saving runs in two steps, encode and then write, so that the bytes can be made on one thread and
 * written on another. Paths are built from ids through one text form, and listing accepts only
 * names in that form. Folders are tested with core::fileEntryAt before they are entered, so that a
 * link put in place of one is not followed.
 */
#include "SummaryJobFiles.h"

#include "ai/foundation/AIJson.h"
#include "core/AtomicFile.h"

#include <QDir>
#include <QRegularExpression>

namespace ai::summaries::jobfiles {

namespace {

// A folder we may go into: a real folder, or nothing yet (it is made then).
bool mayHoldFiles(const QString &folder)
{
    const core::FileEntry entry = core::fileEntryAt(folder);
    return entry == core::FileEntry::Directory || entry == core::FileEntry::Missing;
}

// The names the files and folders of jobs have: the canonical upper-case UUID text.
bool isUpperUuid(const QString &name)
{
    // \A and \z tie the match to the whole name, whereas $ would also accept a trailing newline.
    // Lower-case names are refused because paths are built in upper case.
    static const QRegularExpression pattern(
        QStringLiteral("\\A[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\z"));
    return pattern.match(name).hasMatch();
}

} // namespace

QString jobsFolder(const QString &directory)
{
    return QDir(directory).filePath(QStringLiteral("jobs"));
}

QString conversationFolder(const QString &directory, const QUuid &conversationID)
{
    return jobsFolder(directory) + QLatin1Char('/') + aijson::uuidText(conversationID);
}

QString jobFilePath(const QString &directory, const QUuid &conversationID, const QUuid &jobID)
{
    return conversationFolder(directory, conversationID) + QLatin1Char('/') + aijson::uuidText(jobID)
        + QStringLiteral(".json");
}

core::Result<QByteArray, core::FileError> encode(const SummaryJob &job)
{
    const auto object = job.toFileJson();
    // No path is known at this stage, so the error names the job by its id.
    if (!object)
        return core::fail(core::FileError {aijson::uuidText(job.id), object.error().description});
    auto bytes = AIFileStore::encode(*object);
    if (!bytes)
        return core::fail(core::FileError {aijson::uuidText(job.id), bytes.error().description});
    return std::move(bytes).value();
}

core::Result<void, core::FileError> write(
    const QString &directory, const QUuid &conversationID, const QUuid &jobID, const QByteArray &bytes)
{
    // The atomic write never replaces a link's target, but it would go through a linked folder.
    for (const QString &step : {jobsFolder(directory), conversationFolder(directory, conversationID)}) {
        // "jobs" is tested before the folder inside it: if "jobs" were a link, the second path
        // would already lead elsewhere.
        if (!mayHoldFiles(step))
            return core::fail(core::FileError {
                step, QStringLiteral("Not a folder of this app."), core::FileError::Kind::NotRegularFile});
    }
    return core::writeFileAtomically(jobFilePath(directory, conversationID, jobID), bytes);
}

core::Result<void, core::FileError> save(const QString &directory, const SummaryJob &job)
{
    CORE_TRY_ASSIGN(const QByteArray bytes, encode(job));
    return write(directory, job.conversationID, job.id, bytes);
}

std::optional<SummaryJob> load(const QString &path, const AIFileStore::Clock &now)
{
    // Two versions are checked: the wrapper's by the file store during the load, and the job's own
    // below, once it has decoded.
    const AIFileLoadResult<SummaryJob> loaded = AIFileStore::load<SummaryJob>(
        path, SummaryJob::currentSchemaVersion, AIFileStore::Decoder<SummaryJob>(&SummaryJob::fromFileJson), now);
    if (loaded.outcome != AIFileLoadResult<SummaryJob>::Case::loaded)
        return std::nullopt;
    // A job written by a newer app inside an older wrapper is left alone like a newer file.
    if (loaded.content->schemaVersion > SummaryJob::currentSchemaVersion)
        return std::nullopt;
    return loaded.content;
}

void removeTemporaryFiles(const QString &directory)
{
    const QString jobs = jobsFolder(directory);
    if (core::fileEntryAt(jobs) != core::FileEntry::Directory)
        return;
    const QStringList names = QDir(jobs).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QString folder = jobs + QLatin1Char('/') + name;
        // QDir::Dirs also lists links to folders, so each entry is tested itself before it is
        // swept.
        if (core::fileEntryAt(folder) == core::FileEntry::Directory)
            core::sweepTemporaryFiles(folder);
    }
}

QList<QUuid> conversationsWithJobs(const QString &directory)
{
    QList<QUuid> ids;
    const QString jobs = jobsFolder(directory);
    if (core::fileEntryAt(jobs) != core::FileEntry::Directory)
        return ids;
    const QStringList names = QDir(jobs).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (isUpperUuid(name) && core::fileEntryAt(jobs + QLatin1Char('/') + name) == core::FileEntry::Directory)
            ids << QUuid::fromString(name);
    }
    return ids;
}

core::Result<void, core::FileError> move(const QString &directory, const QUuid &fromConversationID, const QUuid &jobID,
    const QUuid &toConversationID, const QByteArray &bytes)
{
    // A failed write returns here, before the old file is touched. The two conversation ids must
    // differ: with the same id, the file just written would be the one removed below.
    CORE_TRY(write(directory, toConversationID, jobID, bytes));
    const QString folder = conversationFolder(directory, fromConversationID);
    // An old folder that is missing or is no real folder leaves nothing to remove, and the move
    // still counts as done.
    if (core::fileEntryAt(folder) != core::FileEntry::Directory)
        return {};
    // The results of the removals are not looked at, since the job already stands in its new
    // place.
    QDir(folder).remove(aijson::uuidText(jobID) + QStringLiteral(".json"));
    // rmdir refuses a folder that still holds anything.
    QDir(jobsFolder(directory)).rmdir(aijson::uuidText(fromConversationID));
    return {};
}

bool isJobFileName(const QString &fileName)
{
    const QLatin1String suffix(".json");
    // A name ending in ".corrupt-5.json" has the suffix, but what is left after chopping is no
    // bare UUID, so it is refused. So is ".json" alone, which leaves an empty name.
    return fileName.endsWith(suffix) && isUpperUuid(fileName.chopped(suffix.size()));
}

QList<SummaryJob> loadAll(const QString &directory, const QUuid &conversationID, const AIFileStore::Clock &now)
{
    const QString folder = conversationFolder(directory, conversationID);
    QList<SummaryJob> jobs;
    if (core::fileEntryAt(jobsFolder(directory)) != core::FileEntry::Directory
        || core::fileEntryAt(folder) != core::FileEntry::Directory)
        return jobs;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        if (!isJobFileName(name))
            continue;
        std::optional<SummaryJob> job = load(folder + QLatin1Char('/') + name, now);
        // A file copied into another conversation's folder, or renamed to another id, decodes well
        // but is left out here, so one job is not listed under two addresses.
        if (job && job->conversationID == conversationID && aijson::uuidText(job->id) + QStringLiteral(".json") == name)
            jobs << std::move(*job);
    }
    return jobs;
}

} // namespace ai::summaries::jobfiles
