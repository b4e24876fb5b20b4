/*
 * Turns an answer into the fields of a note block, then into its dated text. of() picks the title,
 * body, source and model from the message and pack; text() works from those fields alone and
 * leaves the layout to StudyNoteAppender::makeBlock.
 */
#include "ai/panel/NoteBlock.h"

#include "ai/panel/AskAIPanelTexts.h"
#include "ai/practice/PracticeJson.h"
#include "notes/StudyNoteAppender.h"

namespace ai::panel {

using conversations::MessageKind;

NoteBlock NoteBlock::of(const conversations::AIMessage &message, const std::optional<grounding::SourcePack> &pack)
{
    NoteBlock block;
    // The fallback is set first: a practice set or deck replaces it only when its payload is
    // present and decodes, so a failed decode still saves the answer's text.
    block.body = message.text;
    switch (message.kind.kind()) {
    case MessageKind::Case::Summary:
        block.title = panelTexts::aiSummary();
        break;
    case MessageKind::Case::Chat:
    case MessageKind::Case::Notice:
        block.title = panelTexts::aiAnswer();
        break;
    case MessageKind::Case::PracticeSet:
        block.title = panelTexts::aiPractice();
        if (message.structured) {
            if (auto set = practice::PracticeJson::practiceSet(*message.structured); set.ok())
                block.body = notes::StudyNoteAppender::practiceNoteText(*set);
        }
        break;
    case MessageKind::Case::Flashcards:
        block.title = panelTexts::aiFlashcards();
        if (message.structured) {
            if (auto deck = practice::PracticeJson::flashcards(*message.structured); deck.ok())
                block.body = notes::StudyNoteAppender::flashcardsNoteText(deck->cards);
        }
        break;
    }
    if (pack && !pack->chunks.isEmpty())
        block.source = pack->scopeDescription;
    // Presence decides, not content: a reported model that is an empty string still wins over the
    // requested one.
    block.model = message.serverModel ? message.serverModel : message.requestedModel;
    block.connection = message.connectionName;
    return block;
}

QString NoteBlock::text(const QDateTime &date) const
{
    return notes::StudyNoteAppender::makeBlock(title, source, model, connection, body, date);
}

} // namespace ai::panel
