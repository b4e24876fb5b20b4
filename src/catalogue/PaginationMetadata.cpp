#include "PaginationMetadata.h"

namespace catalogue {

namespace json = core::json;

json::Read<PaginationMetadata> PaginationMetadata::fromJson(const QJsonValue &value)
{
    json::Read<QJsonObject> object = json::asObject(value);
    if (!object)
        return object.failure();
    PaginationMetadata meta;
    for (auto [key, target] : {std::pair {u"current_page", &meta.currentPage}, std::pair {u"last_page", &meta.lastPage},
             std::pair {u"per_page", &meta.perPage}, std::pair {u"total", &meta.total}}) {
        json::Read<qint64> number = json::requiredInteger(*object, key);
        if (!number)
            return number.failure();
        *target = *number;
    }
    return meta;
}

} // namespace catalogue
