// The JSON form of practice sets and flashcard decks: what a message's `structured` field keeps.

#include "ai/practice/PracticeJson.h"

#include <QJsonDocument>
#include <QUuid>

#include <gtest/gtest.h>

using ai::practice::Flashcards;
using ai::practice::PracticeJson;
using ai::practice::PracticeSet;

namespace {

// Between them the two items cover each optional member both set and unset: the first has no
// referenceAnswer, the second has no options, answerIndex, hint or citations. A round trip
// therefore shows that values survive and that absent ones stay absent.
PracticeSet fullSet()
{
    PracticeSet set;
    set.schemaVersion = 1;
    set.generatedBy = PracticeSet::GeneratedBy {QStringLiteral("Work / lab"), QStringLiteral("m-large")};
    // Given in lower case on purpose: the writing test expects the same id in upper case and
    // without braces.
    set.sourcePackID = QUuid(QStringLiteral("6f1c2a8e-0b5d-4c4e-9a51-3d2b7e8f9a01"));
    PracticeSet::Item choice;
    choice.id = QStringLiteral("q1");
    choice.type = QStringLiteral("mcq");
    choice.question = QStringLiteral("Which pivot?");
    choice.options = QStringList {QStringLiteral("first"), QStringLiteral("median")};
    choice.answerIndex = 1;
    choice.hint = QStringLiteral("Balance.");
    choice.explanation = QStringLiteral("Median halves the work.");
    choice.citations = QStringList {QStringLiteral("p3")};
    PracticeSet::Item open;
    open.id = QStringLiteral("q2");
    open.type = QStringLiteral("short");
    open.question = QStringLiteral("Cost?");
    open.referenceAnswer = QStringLiteral("n log n");
    open.explanation = QStringLiteral("Halving.");
    set.items = {choice, open};
    return set;
}

TEST(PracticeJson, ASetAndADeckReadBackEqual)
{
    const PracticeSet set = fullSet();
    const auto read = PracticeJson::practiceSet(PracticeJson::encoded(set));
    // Reading gives a value or an error. The error text is printed on failure, and the ASSERT
    // keeps the next line from using a value that is not there.
    ASSERT_TRUE(read.ok()) << read.error().toString().toStdString();
    EXPECT_EQ(*read, set);

    Flashcards deck;
    // One card with citations and one without, so both states of the optional go through the round
    // trip.
    deck.cards = {{QStringLiteral("Term"), QStringLiteral("Meaning"), QStringList {QStringLiteral("p4")}},
        {QStringLiteral("F"), QStringLiteral("B"), std::nullopt}};
    const auto readDeck = PracticeJson::flashcards(PracticeJson::encoded(deck));
    ASSERT_TRUE(readDeck.ok());
    EXPECT_EQ(*readDeck, deck);
}

TEST(PracticeJson, WritesRequiredMembersAlwaysAndOptionalOnesOnlyWhenSet)
{
    const QByteArray bytes = PracticeJson::encoded(fullSet());
    EXPECT_TRUE(bytes.contains("\"sourcePackID\":\"6F1C2A8E-0B5D-4C4E-9A51-3D2B7E8F9A01\"")) << bytes.toStdString();
    EXPECT_TRUE(bytes.startsWith("{\"generatedBy\":{\"connectionName\":")) << "keys sorted";
    // Index 1 is the short question. Its keys are read from the written bytes, and the members it
    // leaves unset must be missing altogether, not written as null.
    const QJsonObject open = QJsonDocument::fromJson(bytes).object().value(u"items").toArray().at(1).toObject();
    EXPECT_EQ(open.keys(),
        QStringList({QStringLiteral("explanation"), QStringLiteral("id"), QStringLiteral("question"),
            QStringLiteral("referenceAnswer"), QStringLiteral("type")}));

    PracticeSet bare;
    // Nothing is filled in here, so the keys that remain are those written for every set: items,
    // kind and schemaVersion.
    bare.items = {PracticeSet::Item {}};
    const QJsonObject object = PracticeJson::toJson(bare);
    EXPECT_EQ(
        object.keys(), QStringList({QStringLiteral("items"), QStringLiteral("kind"), QStringLiteral("schemaVersion")}));
    EXPECT_EQ(object.value(u"kind").toString(), QStringLiteral("practiceSet"));
    EXPECT_EQ(PracticeJson::toJson(Flashcards {}).value(u"kind").toString(), QStringLiteral("flashcards"));
}

TEST(PracticeJson, RefusesWhatTheFormDoesNotAllow)
{
    // Each entry breaks the form in its own way: a generatedBy without its connection name, a
    // string where an object belongs, text that is no UUID, a null list, a boolean hint, an array
    // at the root, and no bytes at all.
    const QList<QByteArray> sets = {
        R"({"generatedBy":{"model":"m"},"items":[]})",
        R"({"generatedBy":"m","items":[]})",
        R"({"sourcePackID":"not-a-uuid","items":[]})",
        R"({"items":null})",
        R"({"items":[{"hint":false}]})",
        R"([{"items":[]}])",
        "",
    };
    for (const QByteArray &bytes : sets)
        EXPECT_FALSE(PracticeJson::practiceSet(bytes).ok()) << bytes.toStdString();
    // For cards, null is refused both for the required back and inside the citations list, and
    // kind must be a string.
    const QList<QByteArray> decks = {
        R"({"cards":[{"front":"f","back":null}]})",
        R"({"cards":[{"front":"f","back":"b","citations":[null]}]})",
        R"({"kind":3,"cards":[]})",
    };
    for (const QByteArray &bytes : decks)
        EXPECT_FALSE(PracticeJson::flashcards(bytes).ok()) << bytes.toStdString();
    // The counterpart to the refusals: null is fine for an optional member and reads as absent. An
    // empty items list is valid too, and schemaVersion and kind may be left out.
    const auto empty = PracticeJson::practiceSet(QByteArray(R"({"generatedBy":null,"items":[]})"));
    ASSERT_TRUE(empty.ok());
    EXPECT_FALSE(empty->generatedBy.has_value());
}

} // namespace
