#pragma once

// PracticeJson: the JSON form of practice sets and flashcard decks, as the model writes them and
// as a message's `structured` field keeps them. Keys are the field names. Reading is strict about
// types and tolerant about presence: unknown keys are ignored, a missing key and null are the
// same for every field that has a default or is optional, and a missing required key (`items`,
// `cards`, a card's `front` and `back`, both members of `generatedBy`) or a value of the wrong
// JSON type anywhere fails the whole value. Defaults: `schemaVersion` 1, `kind` "practiceSet" or
// "flashcards", an item's `id` a new upper-case UUID (different on every read), its `type` "mcq"
// when `options` is there (even empty) else "short", `question` and `explanation` empty.
// Writing leaves optional fields out when absent and writes UUIDs in upper case.
// Thread: any. Pure functions.

#include "Flashcards.h"
#include "PracticeSet.h"
#include "core/DecodeError.h"
#include "core/Result.h"

#include <QByteArray>
#include <QJsonObject>

namespace ai::practice {

class PracticeJson
{
public:
    template <class T> using Read = core::Result<T, core::DecodeError>;

    static QJsonObject toJson(const PracticeSet &set);
    static QJsonObject toJson(const Flashcards &deck);
    static Read<PracticeSet> practiceSet(const QJsonObject &object);
    static Read<Flashcards> flashcards(const QJsonObject &object);
    // From the bytes of one JSON document (a message's `structured` value, a model's reply).
    static Read<PracticeSet> practiceSet(const QByteArray &bytes);
    static Read<Flashcards> flashcards(const QByteArray &bytes);
    // Compact, keys sorted: the form a message's `structured` field keeps.
    static QByteArray encoded(const PracticeSet &set);
    static QByteArray encoded(const Flashcards &deck);
};

} // namespace ai::practice
