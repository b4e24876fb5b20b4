/*
 * Turns positions, fractions and counts into the Home page's translated wording, and keeps no
 * state between calls. Each function picks a complete phrase for its case and fills in the numbers
 * afterwards. The spoken percentage goes through the same rounding as the plain one, so the two
 * cannot disagree.
 */
#include "HomeTexts.h"

#include "learning/PlaybackTime.h"

#include <QCoreApplication>

#include <cmath>

namespace screens {

namespace {

// Qt finds a translation by context and source text together; with another context here the
// lookups would fall back to the English source.
QString homeTr(const char *text)
{
    return QCoreApplication::translate("screens::HomeView", text);
}

} // namespace

QString homeResumeText(const learning::ComponentLearningPosition &position)
{
    using learning::LearningPositionKind;
    // Page 1 and a missing page fall through to the general line below.
    if (position.kind == LearningPositionKind::Document && position.documentPage && *position.documentPage >= 2) {
        if (position.documentPageCount) {
            return homeTr("Resume on page %1 of %2")
                .arg(QString::number(*position.documentPage), QString::number(*position.documentPageCount));
        }
        return homeTr("Resume on page %1").arg(QString::number(*position.documentPage));
    }
    if (position.kind == LearningPositionKind::Video && position.videoResumeSeconds
        && *position.videoResumeSeconds > 1.0) {
        return homeTr("Resume at %1").arg(learning::formatPlaybackTime(*position.videoResumeSeconds));
    }
    return homeTr("Pick up where you left off");
}

int homeProgressPercent(double fraction)
{
    // This comes before the clamp because NaN would pass through it, and converting NaN to int is
    // undefined. Infinity gives 0 too, not 100.
    if (!std::isfinite(fraction))
        return 0;
    return static_cast<int>(std::trunc(std::clamp(fraction, 0.0, 1.0) * 100.0));
}

QString homeProgressAccessibleValue(double fraction)
{
    return homeTr("%1 percent").arg(homeProgressPercent(fraction));
}

std::optional<QString> homeProgressText(const QList<learning::ComponentLearningPosition> &positions)
{
    if (positions.isEmpty())
        return std::nullopt;
    qsizetype complete = 0;
    for (const learning::ComponentLearningPosition &position : positions) {
        if (position.isComplete())
            ++complete;
    }
    // Five positions with two complete give "2/5"; with none complete they give "In progress".
    if (complete > 0)
        return QString::number(complete) + QLatin1Char('/') + QString::number(positions.size());
    return homeTr("In progress");
}

QString homeCourseBadgeText(qint64 chapters)
{
    if (chapters == 1)
        return homeTr("COURSE · 1 CHAPTER");
    return homeTr("COURSE · %1 CHAPTERS").arg(chapters);
}

QString homeCourseAccessibleName(const QString &title, qint64 chapters)
{
    return homeTr("Course: %1. %2 chapters").arg(title).arg(chapters);
}

QString homeViewAllText(qsizetype count)
{
    return homeTr("View all (%1)").arg(count);
}

QString homeCatalogueSummary(qsizetype lernits, qsizetype courses)
{
    // Zero Lernits reads as still loading, even if Courses are already there.
    if (lernits <= 0)
        return homeTr("Loading the public catalogue…");
    if (courses > 0)
        return homeTr("%1 Lernits and %2 Courses are available to browse without signing in.")
            .arg(lernits)
            .arg(courses);
    return homeTr("%1 Lernits are available to browse without signing in.").arg(lernits);
}

} // namespace screens
