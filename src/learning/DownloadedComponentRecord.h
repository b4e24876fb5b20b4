#pragma once

// DownloadedComponentRecord: one downloaded component file as downloads.json keeps it. Its id,
// "<lernitID>-<componentID>", is also the key of a running download and of its failure.
// Plain value; copy and read it from any thread.

#include "catalogue/LernitComponent.h"
#include "core/JsonRead.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace learning {

struct DownloadedComponentRecord
{
    qint64 lernitID = 0;
    QString lernitTitle;
    catalogue::LernitComponent component;
    QString localFilename; // the file's name inside the folder "Files"
    qint64 byteCount = 0;
    QDateTime downloadedAt;

    QString id() const { return key(lernitID, component.id); }
    static QString key(qint64 lernitID, qint64 componentID)
    {
        return QString::number(lernitID) + QLatin1Char('-') + QString::number(componentID);
    }

    // All six keys are required; dates are internet date-times in whole seconds. A local file
    // name that is not a plain name inside the folder is refused.
    static core::json::Read<DownloadedComponentRecord> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    bool operator==(const DownloadedComponentRecord &) const = default;
};

// Whether a name read from the list may be used inside the folder "Files": one path component,
// no NUL, not "." or "..", and at most 255 bytes.
bool isPlainFileName(const QString &name);

} // namespace learning
