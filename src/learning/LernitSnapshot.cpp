/*
 * Copies a Lernit's catalogue fields into a snapshot and back, and carries the snapshot through
 * JSON. Writing and reading share the same key names, so a key changed on one side alone makes
 * stored snapshots unreadable or loses an optional field. Reading stops at the first bad field and
 * returns its error, so a half-filled snapshot never leaves fromJson.
 */
#include "LernitSnapshot.h"

#include "LearningJson.h"
#include "core/UrlReference.h"

namespace learning {

using core::json::Read;

LernitSnapshot LernitSnapshot::of(const catalogue::Lernit &lernit)
{
    // Filled by position, so the order must follow the member declarations. Title, summary and
    // description are all strings: swapping two of them would still compile.
    return {lernit.id(), lernit.title(), lernit.summary(), lernit.description(), lernit.image(), lernit.imageURL(),
        lernit.isLernit(), lernit.instructorName()};
}

catalogue::Lernit LernitSnapshot::toLernit() const
{
    catalogue::Lernit::Fields fields;
    fields.id = id;
    fields.title = title;
    fields.summary = summary;
    fields.description = description;
    fields.image = image;
    fields.imageURL = imageURL;
    fields.isLernit = isLernit;
    fields.instructorName = instructorName;
    return catalogue::Lernit(std::move(fields));
}

QJsonObject LernitSnapshot::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), QJsonValue(id));
    o.insert(QStringLiteral("title"), title);
    o.insert(QStringLiteral("summary"), summary);
    o.insert(QStringLiteral("description"), description);
    json::insertString(o, QStringLiteral("image"), image);
    // Without a URL the key is left out, and fromJson then leaves imageURL unset.
    if (imageURL)
        o.insert(QStringLiteral("imageURL"), core::urlText(*imageURL));
    o.insert(QStringLiteral("isLernit"), isLernit);
    json::insertString(o, QStringLiteral("instructorName"), instructorName);
    return o;
}

Read<LernitSnapshot> LernitSnapshot::fromJson(const QJsonValue &value)
{
    CORE_TRY_ASSIGN(QJsonObject object, core::json::asObject(value));
    const QJsonObject &o = object;
    LernitSnapshot s;
    s.id = CORE_TRY_VALUE(core::json::requiredInteger(o, u"id"));
    s.title = CORE_TRY_VALUE(core::json::requiredString(o, u"title"));
    s.summary = CORE_TRY_VALUE(core::json::requiredString(o, u"summary"));
    s.description = CORE_TRY_VALUE(core::json::requiredString(o, u"description"));
    s.image = CORE_TRY_VALUE(core::json::optionalString(o, u"image"));
    {
        std::optional<QString> text;
        text = CORE_TRY_VALUE(core::json::optionalString(o, u"imageURL"));
        if (text) {
            // A text that is present but does not parse fails the whole snapshot; it is not read
            // as "no image".
            s.imageURL = core::parseUrlReference(*text);
            if (!s.imageURL)
                return core::fail(core::DecodeError::dataCorrupted(
                    QStringLiteral("imageURL"), QStringLiteral("Invalid URL string.")));
        }
    }
    s.isLernit = CORE_TRY_VALUE(core::json::requiredBool(o, u"isLernit"));
    s.instructorName = CORE_TRY_VALUE(core::json::optionalString(o, u"instructorName"));
    return s;
}

} // namespace learning
