#pragma once

// AIResponseFormat: the form an answer must take. Thread: value type, any thread. In memory only.

#include <QString>

namespace ai {

struct AIResponseFormat
{
    enum class Case { text, jsonObject, jsonSchema };

    Case kind = Case::text;
    // jsonSchema only: the schema's name and the JSON Schema document as text.
    QString name;
    QString schema;

    static AIResponseFormat text() { return {}; }
    static AIResponseFormat jsonObject() { return {Case::jsonObject, {}, {}}; }
    static AIResponseFormat jsonSchema(QString name, QString schema)
    {
        return {Case::jsonSchema, std::move(name), std::move(schema)};
    }

    bool operator==(const AIResponseFormat &) const = default;
};

} // namespace ai
