#pragma once

// The texts of the Home page and its cards that depend on numbers: the resume line of the
// continue card, its percentage, the progress text of a Lernit row, the chapter badge of a Course
// card, the "View all" count and the catalogue summary of the Explore card.
// Thread: any; plain functions over values.

#include "learning/ComponentLearningPosition.h"

#include <QList>
#include <QString>

#include <optional>

namespace screens {

// "Resume on page 3 of 12", "Resume on page 3", "Resume at 1:02:05" or "Pick up where you left off".
QString homeResumeText(const learning::ComponentLearningPosition &position);
// The progress fraction as a whole percentage, truncated toward zero (0.999 gives 99).
int homeProgressPercent(double fraction);
// "45 percent": the accessibility value of the resume card's progress bar.
QString homeProgressAccessibleValue(double fraction);
// For the positions of one Lernit outside any course: none without positions, "2/5" when some are
// complete, else "In progress".
std::optional<QString> homeProgressText(const QList<learning::ComponentLearningPosition> &positions);
// "COURSE · 1 CHAPTER" or "COURSE · %1 CHAPTERS" (also for 0).
QString homeCourseBadgeText(qint64 chapters);
// "Course: <title>. %1 chapters".
QString homeCourseAccessibleName(const QString &title, qint64 chapters);
// "View all (7)".
QString homeViewAllText(qsizetype count);
// The Explore card's summary from the Lernits and Courses the stores hold.
QString homeCatalogueSummary(qsizetype lernits, qsizetype courses);

} // namespace screens
