/*
 * Converts one chapter between its JSON object and the value type, and hashes it. Reading stops at
 * the first strict member that fails and returns that error, so a half-filled chapter never gets
 * out. Writing uses the same keys as reading, so a key changed on one side must change on the
 * other.
 */
#include "LinkedLernit.h"

#include "RecordFields.h"
#include "core/UrlReference.h"

namespace catalogue {

namespace json = core::json;

json::Read<LinkedLernit> LinkedLernit::fromJson(const QJsonValue &value)
{
    CORE_TRY_ASSIGN(QJsonObject object, json::asObject(value));
    const QJsonObject &o = object;
    LinkedLernit chapter;

    chapter.id = CORE_TRY_VALUE(json::requiredInteger(o, u"id"));

    chapter.chapterID = CORE_TRY_VALUE(json::optionalInteger(o, u"chapter_id"));

    CORE_TRY_ASSIGN(std::optional<QString> title, json::optionalString(o, u"title"));
    chapter.title = title.value_or(QString());

    // Each pointer names a field of the local chapter, so one loop applies the same strict rule to
    // three numbers.
    for (auto [key, target] :
        {std::pair {u"position", &chapter.position}, std::pair {u"duration_minutes", &chapter.durationMinutes},
            std::pair {u"component_count", &chapter.componentCount}}) {
        CORE_TRY_ASSIGN(std::optional<qint64> number, json::optionalInteger(o, key));
        *target = number;
    }
    chapter.webURL = fields::firstWebAddress(o, {u"web_url"});
    return chapter;
}

QJsonObject LinkedLernit::toJson() const
{
    QJsonObject o;
    o.insert(u"id", id);
    o.insert(u"title", title);
    // An empty optional writes no key at all, here and below, instead of a null or a made-up 0.
    if (position)
        o.insert(u"position", *position);
    if (chapterID)
        o.insert(u"chapter_id", *chapterID);
    if (durationMinutes)
        o.insert(u"duration_minutes", *durationMinutes);
    if (componentCount)
        o.insert(u"component_count", *componentCount);
    if (webURL)
        o.insert(u"web_url", core::urlText(*webURL));
    return o;
}

size_t qHash(const LinkedLernit &c, size_t seed)
{
    seed = qHashMulti(seed, c.id, c.title);
    seed = fields::hashOptional(c.chapterID, seed);
    seed = fields::hashOptional(c.position, seed);
    seed = fields::hashOptional(c.durationMinutes, seed);
    seed = fields::hashOptional(c.componentCount, seed);
    return fields::hashOptional(c.webURL, seed);
}

} // namespace catalogue
