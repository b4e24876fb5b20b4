#pragma once

// ListPage<Row>: one page of a paged list reply: "data" (the rows, read by Row's own rules, in
// reply order) and "meta" (PaginationMetadata). Both keys are required; one row that does not
// read fails the whole page, and so do more than maximumRows rows (a real page holds 20).
// LernitPage and CoursePage are the two pages the client reads.
// Thread: a plain value.

#include "Lernit.h"
#include "PaginationMetadata.h"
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

    static core::json::Read<ListPage> fromJson(const QJsonValue &value)
    {
        namespace json = core::json;
        CORE_TRY_ASSIGN(QJsonObject object, json::asObject(value));
        CORE_TRY_ASSIGN(QJsonArray rows, json::requiredArray(object, u"data"));
        if (rows.size() > maximumRows)
            return core::fail(
                core::DecodeError::notJson(QStringLiteral("The page holds more than %1 records.").arg(maximumRows))
                    .within(QStringLiteral("data")));
        json::Read<QList<Row>> data
            = json::readArray<Row>(rows, [](const QJsonValue &row) { return Row::fromJson(row); });
        if (!data)
            return core::fail(data.error().within(QStringLiteral("data")));
        CORE_TRY_ASSIGN(QJsonObject metaObject, json::requiredObject(object, u"meta"));
        json::Read<PaginationMetadata> meta = PaginationMetadata::fromJson(metaObject);
        if (!meta)
            return core::fail(meta.error().within(QStringLiteral("meta")));
        return ListPage {std::move(data).value(), *meta};
    }

    bool operator==(const ListPage &) const = default;
};

using LernitPage = ListPage<Lernit>;
using CoursePage = ListPage<VarnelCourse>;

} // namespace catalogue
