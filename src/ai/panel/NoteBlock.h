#pragma once

// NoteBlock: what "Save to notes" writes for an answer: the block's title by the message's kind
// ("AI summary", "AI answer", "AI practice", "AI flashcards"), the source line (the pack's scope
// when it holds chunks), the model the server reported (else the one asked for), the connection's
// name, and the body: the note form of a practice set or flashcard deck when the message's
// structured payload decodes as one, else the message's text.
// Thread: GUI thread (titles are translated there). Pure.

#include "ai/conversations/AIMessage.h"
#include "ai/grounding/SourcePack.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace ai::panel {

struct NoteBlock
{
    QString title;
    std::optional<QString> source;
    std::optional<QString> model;
    std::optional<QString> connection;
    QString body;

    static NoteBlock of(const conversations::AIMessage &message, const std::optional<grounding::SourcePack> &pack);
    // The dated block as the note receives it.
    QString text(const QDateTime &date) const;
};

} // namespace ai::panel
