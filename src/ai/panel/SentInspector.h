#pragma once

// SentInspector: the sheet "What was sent": exactly what left the computer with one question —
// the question as sent, every attached source with how its text was obtained (and the page image
// that went with it), the pack's token estimate and the pack's notes. It reads values only.
//
// Identifiers: "ai-sent" (the sheet), "ai-sent-done", "ai-sent-message", "ai-sent-chunk" (each
// source row; its lines "ai-sent-chunk-title" and "ai-sent-chunk-provenance"),
// "ai-sent-footer", "ai-sent-notice".
// Thread: GUI thread. Ownership: window-modal over its presenter, opened with open(); deletes
// itself once closed. Done and Escape close it.

#include "ai/conversations/AIMessage.h"
#include "ai/grounding/SourcePack.h"

#include <QDialog>

#include <optional>

namespace ai::panel {

class SentInspector : public QDialog
{
    Q_OBJECT
public:
    SentInspector(
        const conversations::AIMessage &message, const std::optional<grounding::SourcePack> &pack, QWidget *presenter);

    // "1,234 characters · text layer · page image 1600×1200": the parts joined by " · ".
    static QString provenance(const grounding::SourceChunk &chunk);
    static QString footer(qint64 estimatedTokens);
};

} // namespace ai::panel
