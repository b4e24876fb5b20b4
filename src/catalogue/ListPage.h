#pragma once

// ListPage<Row>: one page of a paged list reply: "data" (the rows, read by Row's own rules, in
// reply order) and "meta" (PaginationMetadata). Both keys are required; one row that does not
// read fails the whole page, and so do more than maximumRows rows (a real page holds 20). A row
// over the record caps (RecordCaps.h) is dropped and counted in droppedRows instead: it tells
// nothing about the rest of the page.
// LernitPage and CoursePage are the two pages the client reads.
// Thread: a plain value.

#include "Lernit.h"
#include "PaginationMetadata.h"
#include "RecordCaps.h"
#include "VarnelCourse.h"
#include "core/JsonRead.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

namespace catalogue {

template <class Row> struct ListPage
{
    static constexpr qsizetype maximumRows = 1000;

    QList<Row> data;
    PaginationMetadata meta;
    qsizetype droppedRows = 0;

    static core::json::Read<ListPage> fromJson(const QJsonValue &value)
    {
        namespace json = core::json;
        CORE_TRY_ASSIGN(QJsonObject object, json::asObject(value));
        CORE_TRY_ASSIGN(QJsonArray rows, json::requiredArray(object, u"data"));
        if (rows.size() > maximumRows)
            return core::fail(
                core::DecodeError::notJson(QStringLiteral("The page holds more than %1 records.").arg(maximumRows))
                    .within(QStringLiteral("data")));
        QList<Row> data;
        data.reserve(rows.size());
        qsizetype dropped = 0;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QJsonValue row = rows.at(i);
            if (caps::exceedsRecordCaps(row)) {
                ++dropped;
                continue;
            }
            json::Read<Row> read = Row::fromJson(row);
            if (!read)
                return core::fail(read.error().within(i).within(QStringLiteral("data")));
            data.push_back(std::move(read).value());
        }
        CORE_TRY_ASSIGN(QJsonObject metaObject, json::requiredObject(object, u"meta"));
        json::Read<PaginationMetadata> meta = PaginationMetadata::fromJson(metaObject);
        if (!meta)
            return core::fail(meta.error().within(QStringLiteral("meta")));
        return ListPage {std::move(data), *meta, dropped};
    }

    bool operator==(const ListPage &) const = default;
};

using LernitPage = ListPage<Lernit>;
using CoursePage = ListPage<VarnelCourse>;

} // namespace catalogue
