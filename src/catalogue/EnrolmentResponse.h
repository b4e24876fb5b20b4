#pragma once

// EnrolmentResponse<Row>: the list envelope of the enrolment and featured replies. Accepted
// shapes, first that reads wins (an empty array included): the bare array of rows, or the array
// under "data", "lernits" or "courses". An object with none of these gives an empty list; when
// the only arrays present hold a row that does not read, reading fails with that row's error
// rather than passing for an empty list. A bare array with a failing row fails too.
// Row is EnrolledLernit, EnrolledCourse, Lernit or VarnelCourse (anything with a static
// fromJson(const QJsonValue &)). Thread: a plain value.

#include "ListEnvelope.h"
#include "core/JsonRead.h"

#include <QJsonValue>
#include <QList>

namespace catalogue {

template <class Row> struct EnrolmentResponse
{
    QList<Row> rows; // in reply order

    static core::json::Read<EnrolmentResponse> fromJson(const QJsonValue &reply)
    {
        CORE_TRY_ASSIGN(QList<Row> rows,
            detail::readListEnvelope<Row>(reply, {{u"data"}, {u"lernits"}, {u"courses"}},
                [](const QJsonValue &row) { return Row::fromJson(row); }));
        return EnrolmentResponse {std::move(rows)};
    }

    bool operator==(const EnrolmentResponse &) const = default;
};

} // namespace catalogue
