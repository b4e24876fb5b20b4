#pragma once

// JobState: where a whole summary job stands; written to job files as the case names.
// Thread: any. Plain value.

#include <QString>

#include <optional>

namespace ai::summaries {

enum class JobState {
    planned, // by planning
    running, // by start
    paused, // by pause, and by loading a job saved while running or reducing
    reducing, // the map phase ended with at least one note
    complete, // finished with no page pending or failed
    partial, // finished with pages pending or failed, or the final request failed
    cancelled, // files may hold it; nothing here sets it
    failed, // no page gave a note, or the document changed since planning
};

QString rawValue(JobState state);
std::optional<JobState> jobStateFromRaw(const QString &raw);

} // namespace ai::summaries
