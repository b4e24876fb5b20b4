/*
 * Reads the four paging numbers through one loop that pairs each key with its field; the first
 * number that fails ends the read, so no partly filled value is returned.
 */
#include "PaginationMetadata.h"

namespace catalogue {

namespace json = core::json;

json::Read<PaginationMetadata> PaginationMetadata::fromJson(const QJsonValue &value)
{
    CORE_TRY_ASSIGN(QJsonObject object, json::asObject(value));
    PaginationMetadata meta;
    for (auto [key, target] : {std::pair {u"current_page", &meta.currentPage}, std::pair {u"last_page", &meta.lastPage},
             std::pair {u"per_page", &meta.perPage}, std::pair {u"total", &meta.total}}) {
        CORE_TRY_ASSIGN(qint64 number, json::requiredInteger(object, key));
        *target = number;
    }
    return meta;
}

} // namespace catalogue
