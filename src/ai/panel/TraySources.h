#pragma once

// TraySources: the page and extra sources the next question carries, as the Ask-AI panel keeps
// them: whether the viewer's page follows along, the pinned page, and the sources the learner
// added. It derives the list the source tray shows, applies the tray's two actions (remove a chip,
// pin or unpin the page) and estimates what the list costs in tokens.
// Thread: GUI thread for the estimate (it reads the open document through its extractor);
// otherwise a plain value.

#include "ai/grounding/SourceAttachment.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace learning {
class LearningStore;
}

namespace study {
class AIStudyContext;
}

namespace ai::panel {

// The text of the open document's pages 1..count; pages outside it read as empty.
struct PageTexts
{
    std::function<QString(qint64 page)> text;
    qint64 count = 0;

    // The study context's extractor (its cache keeps each page once read); none without a PDF.
    static PageTexts of(const study::AIStudyContext &study);
};

struct TraySources
{
    bool followsPage = true;
    std::optional<qint64> pinnedPage;
    QList<grounding::SourceAttachment> extras;

    // The pinned page, else the viewer's, as the first source (PDF components only), then extras.
    QList<grounding::SourceAttachment> currentAttachments(std::optional<qint64> viewerPage, bool isPDF) const;
    // The page chip stops following the viewer and drops its pin; any other chip leaves with every
    // extra of the same id.
    void removeAttachment(const grounding::SourceAttachment &attachment);
    // Pins the viewer's page (nothing without one), or unpins.
    void togglePinnedPage(std::optional<qint64> viewerPage);
};

// The rough token cost of the attachments: each page's text plus 30 (a reversed range nothing),
// 1000 per page image, the code, the learner's note; selections, the whole deck, the Lernit
// description and automatic pages count 0 here. Saturates rather than overflow.
qint64 estimatedTokens(const QList<grounding::SourceAttachment> &attachments, const PageTexts &pages,
    const std::function<QString()> &noteText);
// The learner's typed note for the studied Lernit, the empty text without a record.
QString typedNoteOf(const study::AIStudyContext &study, const learning::LearningStore &store);

} // namespace ai::panel
