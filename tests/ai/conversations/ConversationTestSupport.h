/*
 * Builds sample conversations in layers: ids and dates from a small number, then packs and
 * messages, then whole conversations. The same number gives the same value each time, so a test
 * can build its expectation anew instead of keeping a copy. The bare builders leave optional
 * fields at their defaults, and the full ones fill them so that encoding and comparison have
 * something to lose. Ids of different kinds come from one function, so a message and a pack of the
 * same number share an id.
 */
#pragma once

// Conversations and their parts as the tests build them: fixed ids and whole-millisecond dates,
// so a value read back from its file equals the value written.

#include "ai/conversations/AIConversation.h"
#include "ai/grounding/SourcePack.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QTimeZone>
#include <QUuid>

namespace conversationtest {

// UTC keeps the result independent of the machine's time zone.
inline QDateTime at(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc());
}

inline QUuid uuid(int n)
{
    // The number is padded to two decimal digits, so 3 ends in 03 and 12 ends in 12. Values from 0
    // to 99 fit the last group; a third digit would make it too long.
    return QUuid(QStringLiteral("6F1C2A8E-0B5D-4C4E-9A51-3D2B7E8F9A%1").arg(n, 2, 10, QLatin1Char('0')));
}

inline ai::grounding::SourcePack pack(int n)
{
    using namespace ai::grounding;
    SourceRef ref;
    ref.lernitID = 42;
    ref.componentID = 7;
    ref.contentFingerprint = QStringLiteral("0123456789abcdef0123456789abcdef");
    ref.locator = SourceLocator::page(3);
    SourcePack result;
    result.id = uuid(n);
    // The extra 250 milliseconds give the date a fraction of a second, which a format that rounds
    // to seconds would lose: pack(3) is at .253.
    result.createdAt = at(1700000000250 + n);
    result.scopeDescription = QStringLiteral("Sorting \u2014 page 3");
    result.chunks = {SourceChunk::make(QStringLiteral("p3"), ref, QStringLiteral("Sorting, page 3 of 20"),
        QStringLiteral("Quicksort picks a pivot."), ExtractionMethod::TextLayer, ExtractionQuality::Good)};
    result.selection = SelectionMode::retrieved(12);
    result.estimatedTokens = 321;
    result.deckPageCount = 20;
    result.notices = {QStringLiteral("Some pages had no readable text.")};
    return result;
}

// A message with only its required fields set.
inline ai::conversations::AIMessage bareMessage(int n, ai::AIRole role = ai::AIRole::user)
{
    // The text and date follow from n as well, so messages with different numbers differ in more
    // than their id.
    ai::conversations::AIMessage message;
    message.id = uuid(n);
    message.role = role;
    message.text = QStringLiteral("message %1").arg(n);
    message.createdAt = at(1700000001000 + n);
    return message;
}

// An answer with every optional field set.
inline ai::conversations::AIMessage fullAnswer(int n, const QUuid &packID)
{
    using namespace ai::conversations;
    AIMessage message = bareMessage(n, ai::AIRole::assistant);
    message.text = QStringLiteral("Quicksort partitions around a pivot [p3]. a/b");
    message.state = AIMessageState::Truncated;
    message.kind = MessageKind::summary(uuid(90));
    // The id is taken as given. A conversation that is to be read back must hold a pack under it,
    // since the store treats a reference without a pack as damage.
    message.sourcePackID = packID;
    message.connectionID = uuid(80);
    message.connectionName = QStringLiteral("Work");
    message.endpointHost = QStringLiteral("api.example.com");
    message.requestedModel = QStringLiteral("m-large");
    message.serverModel = QStringLiteral("m-large-2025");
    message.grounding = ai::grounding::GroundingBadge::CourseMaterial;
    ai::grounding::Citation citation;
    citation.marker = QStringLiteral("p3");
    // Packs differ by id and date alone, so the reference of pack 0 equals the one in the pack the
    // answer names.
    citation.ref = pack(0).chunks.first().ref;
    citation.strength = ai::grounding::CitationStrength::Unchecked;
    citation.snippet = QStringLiteral("pivot");
    message.citations = {citation};
    message.removedCitationCount = 2;
    ai::AIUsage usage;
    usage.inputTokens = 1200;
    usage.outputTokens = 300;
    // A quarter has an exact binary form, so comparing the cost for equality holds.
    usage.costUSD = 0.25;
    usage.source = ai::AIUsage::Source::reported;
    usage.requestCount = 1;
    message.usage = usage;
    // The length is given because the data contains a NUL: twelve bytes of JSON and two more make
    // 14. The last byte isn't valid UTF-8, so storing the field as plain text would change it.
    message.structured = QByteArray("{\"items\":[]}\x00\xff", 14);
    message.replayItems = QList<QByteArray> {QByteArray("item-1"), QByteArray("\x01\x02", 2)};
    message.reasoningEcho = QStringLiteral("thinking");
    message.error = ai::AIErrorSummary {QStringLiteral("network"), QStringLiteral("Lost."), QStringLiteral("reset")};
    // Two different entries, so that a change of their order can be noticed.
    message.adaptationNotes = {QStringLiteral("first"), QStringLiteral("second")};
    message.promptVersion = 1;
    message.attachmentLabels = {QStringLiteral("Sorting \u2014 page 3")};
    message.task = QStringLiteral("explainCode");
    message.promptText = QStringLiteral("Explain.");
    return message;
}

inline ai::conversations::AIConversation conversation(int n)
{
    using namespace ai::conversations;
    AIConversation result;
    result.id = uuid(n);
    result.title = QStringLiteral("Sorting");
    result.scope.lernitID = 42;
    result.scope.lernitTitle = QStringLiteral("Sorting");
    // One second apart per number: conversation(2) is created two seconds after the base time.
    result.createdAt = at(1700000000000 + n * 1000);
    result.updatedAt = result.createdAt;
    return result;
}

// A conversation with a question, a full answer, a notice, two packs, a destination change and
// an attempt.
inline ai::conversations::AIConversation fullConversation(int n)
{
    using namespace ai::conversations;
    AIConversation result = conversation(n);
    result.scope.courseID = 9;
    result.scope.componentID = 7;
    result.scope.courseTitle = QStringLiteral("Algorithms");
    // Present but empty, which is not the same as a missing title and must stay distinct from it.
    result.scope.componentTitle = QString();
    result.sourcePacks.insert(uuid(1), pack(1));
    // No message refers to this second pack; the question and the answer both use pack 1.
    result.sourcePacks.insert(uuid(2), pack(2));
    AIMessage question = bareMessage(10);
    question.sourcePackID = uuid(1);
    AIMessage notice = bareMessage(12, ai::AIRole::notice);
    notice.kind = MessageKind::notice();
    result.messages = {question, fullAnswer(11, uuid(1)), notice};
    result.destinations = {DestinationChange {2, uuid(81), QStringLiteral("Home"), QStringLiteral("llm.local"), true}};
    ai::practice::PracticeAttempt attempt;
    attempt.chosenIndex = 2;
    attempt.checked = true;
    attempt.correct = false;
    attempt.feedback = QStringLiteral("Close.");
    // The key joins the answer's id and the question's name through the model's own function, so
    // its form, upper case included, matches what reading expects.
    result.practiceAttempts.insert(AIConversation::practiceAttemptKey(uuid(11), QStringLiteral("q1")), attempt);
    // Later than createdAt for numbers up to 9, and with half a second in it.
    result.updatedAt = at(1700000009500);
    return result;
}

} // namespace conversationtest
