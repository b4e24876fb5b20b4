#include "OfflineLibrary.h"

#include "LearningFolder.h"
#include "core/Rfc3339.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace learning {

namespace {

// A list that does not decode in full counts as empty.
QList<OfflineRecord> readList(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QList<OfflineRecord> records;
    for (const QJsonValue &entry : document.array()) {
        if (!entry.isObject())
            return {};
        const QJsonObject object = entry.toObject();
        const QJsonValue savedAt = object.value(QLatin1String("savedAt"));
        if (!object.contains(QLatin1String("lernit")) || !savedAt.isString())
            return {};
        auto lernit = catalogue::Lernit::fromJson(object.value(QLatin1String("lernit")));
        const std::optional<QDateTime> date
            = core::parseRfc3339(savedAt.toString(), core::FractionalSeconds::Forbidden);
        if (!lernit.ok() || !date)
            return {};
        records.append({std::move(lernit.value()), *date});
    }
    return records;
}

} // namespace

OfflineLibrary::OfflineLibrary(core::HttpClient *session, const std::optional<QString> &baseDirectory, QObject *parent)
    : QObject(parent), m_session(session),
      m_rootDirectory(baseDirectory.value_or(defaultLearningBaseDirectory()) + QStringLiteral("/VarnelOffline"))
{
    load();
}

void OfflineLibrary::load()
{
    m_records = readList(m_rootDirectory + QStringLiteral("/library.json"));
    for (const OfflineRecord &record : std::as_const(m_records)) {
        const QFileInfo cover(coverURL(record.lernit.id()).toLocalFile());
        if (cover.isFile() && cover.size() > 0)
            m_coverIDs.insert(record.lernit.id());
    }
}

bool OfflineLibrary::isSaved(qint64 lernitID) const
{
    return record(lernitID).has_value();
}

std::optional<OfflineRecord> OfflineLibrary::record(qint64 lernitID) const
{
    for (const OfflineRecord &record : m_records) {
        if (record.lernit.id() == lernitID)
            return record;
    }
    return std::nullopt;
}

QUrl OfflineLibrary::coverURL(qint64 lernitID) const
{
    return QUrl::fromLocalFile(
        m_rootDirectory + QLatin1Char('/') + QString::number(lernitID) + QStringLiteral("-cover"));
}

} // namespace learning
