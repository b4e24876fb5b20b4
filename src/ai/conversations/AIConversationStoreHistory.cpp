/*
 * Works out how much of a conversation goes along with a new question and how long the answer may
 * be. historyTurns turns stored messages into turns a model can be sent, and trimHistory drops the
 * oldest pairs until the rest fits a budget. That budget comes from historyBudget, fed with the
 * window from contextWindow and the output limit. Token counts are estimates from the text, and
 * none of these functions touches the store's members.
 */
#include "AIConversationStore.h"
#include "ai/foundation/AIContentPart.h"
#include "ai/grounding/TokenEstimate.h"

#include <algorithm>
#include <vector>

namespace ai::conversations {

namespace {

// Practice sets, flashcards and summaries are cut off mid-JSON or mid-summary by small limits.
bool needsLongOutput(AITask::Case task)
{
    switch (task) {
    case AITask::Case::practice:
    case AITask::Case::flashcards:
    case AITask::Case::deckReduce:
    case AITask::Case::summariseSlide:
    case AITask::Case::summariseRange:
        return true;
    default:
        return false;
    }
}

// Smallest output limit asked for in long tasks, unless the model itself allows less.
constexpr qint64 longOutputFloor = 4096;
constexpr qint64 unknownContextWindow = 32000;
constexpr qint64 windowHeadroom = 2000;
// historyBudget reckons with at least this much room, however small the window is.
constexpr qint64 smallestWorkingWindow = 4000;

AITurn textTurn(AIRole role, QString text)
{
    AITurn turn;
    turn.role = role;
    turn.parts = {AIContentPart::text(std::move(text))};
    return turn;
}

} // namespace

AIParameters AIConversationStore::requestParameters(
    AIParameters parameters, const AITask &task, const AIModelCapabilities &capabilities, AIModelTier tier)
{
    // Raises a low limit and leaves a higher one alone: 1024 becomes 4096, 8000 stays.
    if (needsLongOutput(task.kind()) && parameters.maxOutputTokens < longOutputFloor + 1)
        parameters.maxOutputTokens = longOutputFloor;
    // Comes after the floor so that the model's own maximum has the last word: with a maximum of
    // 2048, a long task gets 2048, not 4096.
    if (capabilities.maxOutputTokens && *capabilities.maxOutputTokens < parameters.maxOutputTokens)
        parameters.maxOutputTokens = *capabilities.maxOutputTokens;
    if (tier == AIModelTier::complex)
        parameters.thinkingEnabled.reset();
    return parameters;
}

qint64 AIConversationStore::contextWindow(const AIModelCapabilities &capabilities)
{
    return capabilities.contextWindowTokens.value_or(unknownContextWindow);
}

// History may take a quarter of what is left after the output and the headroom. A window of 32000
// with 4096 for output leaves 25904, so the budget is 6476. A window of 8000 leaves only 1904,
// which is lifted to 4000, giving 1000.
qint64 AIConversationStore::historyBudget(qint64 contextWindow, qint64 outputTokens)
{
    const qint64 left = contextWindow - outputTokens - windowHeadroom;
    return std::max(left, smallestWorkingWindow) / 4;
}

// Builds the turns from user and assistant messages, leaving out notices, system messages, failed
// or empty answers and the questions those answers belonged to.
QList<AITurn> AIConversationStore::historyTurns(
    const AIConversation &conversation, const AIConnection &connection, const QString &model)
{
    QList<AITurn> turns;
    const auto dropTrailingQuestion = [&turns] {
        if (!turns.isEmpty() && turns.last().role == AIRole::user)
            turns.removeLast();
    };
    for (const AIMessage &message : conversation.messages) {
        switch (message.role) {
        case AIRole::user:
            // The prompt really sent is preferred over the displayed text, which can differ from
            // it.
            turns.append(textTurn(AIRole::user, message.promptText.value_or(message.text)));
            break;
        case AIRole::assistant: {
            if (message.text.isEmpty() || message.state == AIMessageState::Failed) {
                // A question whose answer failed is not replayed.
                dropTrailingQuestion();
                break;
            }
            AITurn turn = textTurn(AIRole::assistant, message.text);
            // Replay items and echoed reasoning go back only to the same connection and model that
            // produced them; others get the plain text.
            const bool sameProducer
                = message.connectionID == connection.id && message.requestedModel && *message.requestedModel == model;
            if (sameProducer) {
                turn.replayItems = message.replayItems.value_or(QList<QByteArray> {});
                turn.reasoningEcho = message.reasoningEcho;
            }
            turns.append(std::move(turn));
            break;
        }
        case AIRole::system:
        case AIRole::notice:
            break;
        }
    }
    // A question still waiting for its answer at the end is left out too.
    dropTrailingQuestion();
    return turns;
}

// Each turn is estimated once and the dropped pairs are taken off the sum, so trimming a long
// history costs one pass over its text, not one per dropped pair.
QList<AITurn> AIConversationStore::trimHistory(QList<AITurn> turns, qint64 budget)
{
    std::vector<qint64> perTurn;
    perTurn.reserve(size_t(turns.size()));
    qint64 tokens = 0;
    for (const AITurn &turn : std::as_const(turns)) {
        perTurn.push_back(turnTokens(turn));
        tokens += perTurn.back();
    }
    qsizetype dropped = 0;
    // Turns go in pairs so that an answer does not stay without its question. With turns of 500,
    // 700, 300 and 400 tokens and a budget of 1000, the first two go and 700 tokens remain.
    while (budget < tokens && turns.size() - dropped >= 2) {
        tokens -= perTurn[size_t(dropped)] + perTurn[size_t(dropped + 1)];
        dropped += 2;
    }
    // Reached when fewer than two turns are left and they still exceed the budget: no history is
    // sent then.
    if (budget < tokens)
        return {};
    turns.remove(0, dropped);
    return turns;
}

// Only the text of the parts is estimated; replay items and echoed reasoning are not counted.
qint64 AIConversationStore::turnTokens(const AITurn &turn)
{
    return grounding::estimateTokens(plainText(turn.parts));
}

qint64 AIConversationStore::historyTokens(const QList<AITurn> &turns)
{
    qint64 total = 0;
    for (const AITurn &turn : turns)
        total += turnTokens(turn);
    return total;
}

} // namespace ai::conversations
