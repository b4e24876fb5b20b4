#pragma once

// LocalStorageReport: the five byte totals of the storage screen (learning files, downloaded files,
// saved Lernit details, caches, AI data) and how they are measured.
//
// measure() walks the folders of StorageLocations. Every file counts with the space it takes on
// disk (st_blocks × 512), else its logical size; hidden entries (names starting with a dot) are
// skipped and hidden folders not entered; links are neither counted nor followed, so a link loop
// cannot trap the walk; anything that cannot be read counts 0; a file that vanishes mid-walk is
// passed over. Names are handled as bytes, so names that are not valid UTF-8 count like any other.
//
// Thread: plain functions without shared state, any thread (the screen runs them off the GUI
// thread through StorageReportMeasurer). Never fails.

#include <QString>
#include <QtGlobal>

namespace learner {

// Where the measured data lives: the folders the stores themselves use.
struct StorageLocations
{
    QString learningFolder; // "VarnelLearning" of the application data folder
    QString offlineFolder; // "VarnelOffline" (holds the downloads folder)
    QString downloadsFolder; // "VarnelOffline/Components"
    QString cacheFolder; // the folder of the catalogue and featured cache files
    QString aiSupportRoot; // "VarnelAI" of the application data folder
    QString aiCachesRoot; // the AI cache root

    bool operator==(const StorageLocations &) const = default;
};

struct LocalStorageReport
{
    qint64 learningBytes = 0;
    qint64 downloadBytes = 0;
    qint64 savedDetailBytes = 0; // the offline folder without the downloads, never below 0
    qint64 cacheBytes = 0; // catalogue and featured cache files plus the AI cache root
    qint64 aiBytes = 0;

    qint64 total() const { return learningBytes + downloadBytes + savedDetailBytes + cacheBytes + aiBytes; }
    bool operator==(const LocalStorageReport &) const = default;

    static LocalStorageReport measure(const StorageLocations &locations);
    // One path: a folder's regular files below it, or a file itself; a missing path counts 0.
    static qint64 bytesOnDisk(const QString &path);
};

} // namespace learner
