/*
 * Translates practice sets and flashcard decks between their value types and JSON. Bytes are first
 * parsed into one root object, which the object readers take apart, sending each array element
 * through a record reader. A failure at any depth ends the read, so no half-filled set or deck
 * comes out. Writing runs the other way: a JSON tree is built from the value, then encoded to
 * bytes. Content is not judged here; PracticeParser checks that after decoding.
 */
#include "PracticeJson.h"

#include "ai/foundation/AIFileStore.h"
#include "ai/foundation/AIJson.h"
#include "core/JsonBounded.h"
#include "core/JsonRead.h"

#include <QJsonArray>

namespace ai::practice {

namespace {

using core::DecodeError;
template <class T> using Read = PracticeJson::Read<T>;

// A field with a default: absent and null both give the default; any other type than a string
// fails.
Read<QString> stringOr(const QJsonObject &object, const QString &key, const QString &fallback)
{
    // Only an absent value takes the fallback: an empty string in the JSON stays empty, so "type":
    // "" does not turn into "mcq" or "short".
    CORE_TRY_ASSIGN(auto text, core::json::optionalString(object, key));
    return text.value_or(fallback);
}

Read<qint64> integerOr(const QJsonObject &object, const QString &key, qint64 fallback)
{
    CORE_TRY_ASSIGN(auto number, core::json::optionalInteger(object, key));
    return number.value_or(fallback);
}

QJsonArray stringArray(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

// An empty list that is present is written as [], and only a missing one is left out, so reading
// back can still tell the two apart.
void putOptional(QJsonObject &object, const QString &key, const std::optional<QStringList> &list)
{
    if (list)
        object.insert(key, stringArray(*list));
}

// Errors from here are relative to the inner object; practiceSet adds the outer key to them.
Read<PracticeSet::GeneratedBy> generatedBy(const QJsonObject &object)
{
    PracticeSet::GeneratedBy by;
    by.connectionName = CORE_TRY_VALUE(core::json::requiredString(object, u"connectionName"));
    by.model = CORE_TRY_VALUE(core::json::requiredString(object, u"model"));
    return by;
}

// `options` first: the default of `type` depends on whether it is there.
Read<PracticeSet::Item> item(const QJsonObject &object)
{
    PracticeSet::Item item;
    item.options = CORE_TRY_VALUE(aijson::optionalStringArray(object, QStringLiteral("options")));
    const std::optional<QString> id = CORE_TRY_VALUE(core::json::optionalString(object, u"id"));
    // Only a missing or null id is replaced here. An empty or repeated one passes through, and
    // PracticeParser gives it a new id later.
    item.id = id ? *id : aijson::uuidText(QUuid::createUuid());
    // A type that is given wins over the options: {"type": "short", "options": ["a", "b"]} stays
    // "short". The text is not limited to the two known types at this point.
    item.type = CORE_TRY_VALUE(
        stringOr(object, QStringLiteral("type"), item.options ? QStringLiteral("mcq") : QStringLiteral("short")));
    item.question = CORE_TRY_VALUE(stringOr(object, QStringLiteral("question"), QString()));
    // The index is not compared with the options: 9 beside three options decodes, and
    // PracticeParser::validateItem drops that item afterwards.
    item.answerIndex = CORE_TRY_VALUE(core::json::optionalInteger(object, u"answerIndex"));
    item.referenceAnswer = CORE_TRY_VALUE(core::json::optionalString(object, u"referenceAnswer"));
    item.hint = CORE_TRY_VALUE(core::json::optionalString(object, u"hint"));
    item.explanation = CORE_TRY_VALUE(stringOr(object, QStringLiteral("explanation"), QString()));
    item.citations = CORE_TRY_VALUE(aijson::optionalStringArray(object, QStringLiteral("citations")));
    return item;
}

Read<Flashcards::Card> card(const QJsonObject &object)
{
    Flashcards::Card card;
    card.front = CORE_TRY_VALUE(core::json::requiredString(object, u"front"));
    card.back = CORE_TRY_VALUE(core::json::requiredString(object, u"back"));
    card.citations = CORE_TRY_VALUE(aijson::optionalStringArray(object, QStringLiteral("citations")));
    return card;
}

// Reads the required array under the key, turning each element into an object before handing it to
// the given reader. The element type cannot be deduced from the arguments, so callers name it.
template <class T, class F> Read<QList<T>> records(const QJsonObject &object, const QString &key, F &&read)
{
    CORE_TRY_ASSIGN(const QJsonArray array, core::json::requiredArray(object, key));
    auto list = core::json::readArray<T>(array, [&read](const QJsonValue &value) -> Read<T> {
        CORE_TRY_ASSIGN(const QJsonObject element, core::json::asObject(value));
        return read(element);
    });
    // Puts the array's key around an error that arose inside an element. A missing array or one of
    // the wrong type has already returned above and does not pass through here.
    if (!list)
        return core::fail(list.error().within(key));
    return list;
}

// Shared by both byte readers. A document such as [1, 2] can be valid JSON and is still refused,
// with an empty path because the fault is at the root.
Read<QJsonObject> documentObject(const QByteArray &bytes)
{
    CORE_TRY_ASSIGN(const QJsonValue value, core::json::parseBounded(bytes));
    if (!value.isObject())
        return core::fail(DecodeError::typeMismatch(QString(), QStringLiteral("an object")));
    return value.toObject();
}

QByteArray encodedObject(const QJsonObject &object)
{
    // Only strings, integers and Booleans: nothing the encoder can refuse.
    return AIFileStore::encode(object).valueOr(QByteArray());
}

} // namespace

QJsonObject PracticeJson::toJson(const PracticeSet &set)
{
    // The array is written even when the set has no items, because reading requires the key.
    QJsonArray items;
    for (const PracticeSet::Item &item : set.items) {
        QJsonObject object {{QStringLiteral("id"), item.id}, {QStringLiteral("type"), item.type},
            {QStringLiteral("question"), item.question}, {QStringLiteral("explanation"), item.explanation}};
        // The unqualified helper is the one above for string lists; the aijson one takes the
        // single values.
        putOptional(object, QStringLiteral("options"), item.options);
        aijson::putOptional(object, QStringLiteral("answerIndex"), item.answerIndex);
        aijson::putOptional(object, QStringLiteral("referenceAnswer"), item.referenceAnswer);
        aijson::putOptional(object, QStringLiteral("hint"), item.hint);
        putOptional(object, QStringLiteral("citations"), item.citations);
        items.append(object);
    }
    QJsonObject object {{QStringLiteral("schemaVersion"), set.schemaVersion}, {QStringLiteral("kind"), set.kind},
        {QStringLiteral("items"), items}};
    if (set.generatedBy)
        object.insert(QStringLiteral("generatedBy"),
            QJsonObject {{QStringLiteral("connectionName"), set.generatedBy->connectionName},
                {QStringLiteral("model"), set.generatedBy->model}});
    if (set.sourcePackID)
        object.insert(QStringLiteral("sourcePackID"), aijson::uuidText(*set.sourcePackID));
    return object;
}

QJsonObject PracticeJson::toJson(const Flashcards &deck)
{
    QJsonArray cards;
    for (const Flashcards::Card &card : deck.cards) {
        QJsonObject object {{QStringLiteral("front"), card.front}, {QStringLiteral("back"), card.back}};
        putOptional(object, QStringLiteral("citations"), card.citations);
        cards.append(object);
    }
    return QJsonObject {{QStringLiteral("schemaVersion"), deck.schemaVersion}, {QStringLiteral("kind"), deck.kind},
        {QStringLiteral("cards"), cards}};
}

PracticeJson::Read<PracticeSet> PracticeJson::practiceSet(const QJsonObject &object)
{
    PracticeSet set;
    // The version and kind are stored as found and not compared with anything: an object whose
    // kind is "flashcards" still reads as a practice set if its items do.
    set.schemaVersion = CORE_TRY_VALUE(integerOr(object, QStringLiteral("schemaVersion"), 1));
    set.kind = CORE_TRY_VALUE(stringOr(object, QStringLiteral("kind"), QStringLiteral("practiceSet")));
    // Absent and null have to be sorted out first, since the required read below is for a value
    // that must be there. An empty object counts as present and fails for its missing members.
    if (!core::json::isAbsentOrNull(object, u"generatedBy")) {
        CORE_TRY_ASSIGN(const QJsonObject by, core::json::requiredObject(object, u"generatedBy"));
        auto read = generatedBy(by);
        if (!read)
            return core::fail(read.error().within(QStringLiteral("generatedBy")));
        set.generatedBy = *read;
    }
    set.sourcePackID = CORE_TRY_VALUE(aijson::optionalUuid(object, QStringLiteral("sourcePackID")));
    // Passes the file's own item function as the element reader, so one malformed item fails the
    // whole set; dropping single items is possible only after decoding succeeds.
    set.items = CORE_TRY_VALUE(records<PracticeSet::Item>(object, QStringLiteral("items"), &item));
    return set;
}

PracticeJson::Read<Flashcards> PracticeJson::flashcards(const QJsonObject &object)
{
    Flashcards deck;
    deck.schemaVersion = CORE_TRY_VALUE(integerOr(object, QStringLiteral("schemaVersion"), 1));
    deck.kind = CORE_TRY_VALUE(stringOr(object, QStringLiteral("kind"), QStringLiteral("flashcards")));
    // A card without a front or back fails the deck here, whereas one with a blank side decodes
    // and is left out later by PracticeParser.
    deck.cards = CORE_TRY_VALUE(records<Flashcards::Card>(object, QStringLiteral("cards"), &card));
    return deck;
}

PracticeJson::Read<PracticeSet> PracticeJson::practiceSet(const QByteArray &bytes)
{
    CORE_TRY_ASSIGN(const QJsonObject object, documentObject(bytes));
    // The argument is now a QJsonObject, so this picks the object overload and does not call
    // itself again.
    return practiceSet(object);
}

PracticeJson::Read<Flashcards> PracticeJson::flashcards(const QByteArray &bytes)
{
    CORE_TRY_ASSIGN(const QJsonObject object, documentObject(bytes));
    return flashcards(object);
}

QByteArray PracticeJson::encoded(const PracticeSet &set)
{
    // The overload of toJson follows the argument's type, so sets and decks share the encoding
    // step.
    return encodedObject(toJson(set));
}

QByteArray PracticeJson::encoded(const Flashcards &deck)
{
    return encodedObject(toJson(deck));
}

} // namespace ai::practice
