#pragma once

// StorageReportMeasurer: measures LocalStorageReport off the GUI thread and publishes the result.
// Every call of remeasure() starts a new walk; only the result of the latest walk is published,
// so a slow earlier walk that ends late never overwrites a newer figure.
//
// Thread: GUI thread (the walks run on Qt's global thread pool with copies of the locations).
// Signals: reportChanged when a published report differs from the one before; measuringChanged.
// Destroying the measurer drops whatever result is still on its way.

#include "learner/LocalStorageReport.h"

#include <QObject>

namespace learner {

class StorageReportMeasurer : public QObject
{
    Q_OBJECT
public:
    using Measure = LocalStorageReport (*)(const StorageLocations &);

    explicit StorageReportMeasurer(StorageLocations locations, QObject *parent = nullptr);
    // Tests slow the walk down to show that a stale result is dropped.
    StorageReportMeasurer(StorageLocations locations, Measure measure, QObject *parent = nullptr);

    const StorageLocations &locations() const { return m_locations; }
    // All zeros until the first walk has ended.
    const LocalStorageReport &report() const { return m_report; }
    bool isMeasuring() const { return m_running > 0; }
    // How many walks have been published.
    int publishedCount() const { return m_published; }

    void remeasure();

Q_SIGNALS:
    void reportChanged();
    void measuringChanged();
    // After every published walk, changed or not.
    void measured();

private:
    void finish(quint64 generation, const LocalStorageReport &report);

    StorageLocations m_locations;
    Measure m_measure;
    LocalStorageReport m_report;
    quint64 m_generation = 0;
    int m_running = 0;
    int m_published = 0;
};

} // namespace learner
