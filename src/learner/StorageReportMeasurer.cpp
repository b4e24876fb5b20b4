/*
 * Starts each walk through core::offThread and brings its result back to finish(), which counts
 * running walks for the busy state and compares generations to decide whether to publish.
 */
#include "StorageReportMeasurer.h"

#include "core/DetachedTasks.h"
#include "core/OffThread.h"

namespace learner {

StorageReportMeasurer::StorageReportMeasurer(StorageLocations locations, QObject *parent)
    : StorageReportMeasurer(std::move(locations), &LocalStorageReport::measure, parent)
{ }

StorageReportMeasurer::StorageReportMeasurer(StorageLocations locations, Measure measure, QObject *parent)
    : QObject(parent), m_locations(std::move(locations)), m_measure(measure)
{ }

void StorageReportMeasurer::remeasure()
{
    const quint64 generation = ++m_generation;
    // Overlapping walks form one busy period: two calls take the count from 0 to 2 but emit only
    // once here, and finish() emits again when the count is back at 0.
    if (m_running++ == 0)
        Q_EMIT measuringChanged();
    core::startDetached(this, core::offThread(m_measure, m_locations),
        [generation](
            StorageReportMeasurer *self, const LocalStorageReport &report) { self->finish(generation, report); });
}

void StorageReportMeasurer::finish(quint64 generation, const LocalStorageReport &report)
{
    if (--m_running == 0)
        Q_EMIT measuringChanged();
    // A walk started before the latest one measured an older state of the folders.
    if (generation != m_generation)
        return;
    ++m_published;
    if (report != m_report) {
        m_report = report;
        Q_EMIT reportChanged();
    }
    Q_EMIT measured();
}

} // namespace learner
