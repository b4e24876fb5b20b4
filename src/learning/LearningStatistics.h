#pragma once

namespace learning {

// Counts over all learning records.
struct LearningStatistics
{
    int recordCount = 0;
    int bookmarkedCount = 0;
    int notStartedCount = 0;
    int inProgressCount = 0;
    int completedCount = 0;
    int openedCount = 0; // with a last opening
    int typedNoteCount = 0; // typed note not empty after trimming white space and line breaks
    int drawingCount = 0; // drawing bytes present and not empty
    int noteCount = 0; // either of the two, each record once

    bool operator==(const LearningStatistics &) const = default;
};

} // namespace learning
