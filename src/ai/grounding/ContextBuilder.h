#pragma once

// ContextBuilder: what goes with one question to the model. build() reads the attached pages
// through the study context's extractor, lets retrieval choose pages where a range or the whole
// deck does not fit the token budget, adds page images where the model can see them, carries the
// sources of the previous pack forward, and gives the source pack with the request parts that
// carry it. The smaller steps are public so that each can be checked on its own.
//
// Thread: GUI thread (the study context's). Nothing here fails: missing pieces make a step add
// nothing. A build holds its own references to the extractor and document it reads while it is
// suspended (range reading, page rendering); pages read from a document the context no longer
// shows are left out. Cancelling the token ends a range reading early; the build then completes
// with the pages read so far.

#include "ai/foundation/AIContentPart.h"
#include "ai/foundation/AIModelCapabilities.h"
#include "ai/grounding/PageExtract.h"
#include "ai/grounding/SelectionMode.h"
#include "ai/grounding/SourceAttachment.h"
#include "ai/grounding/SourceChunk.h"
#include "ai/grounding/SourcePack.h"
#include "core/CancelToken.h"
#include "study/viewer/AIStudyContext.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

namespace ai::grounding {

class SourceExtractor;

namespace ContextBuilder {

// A page's text is charged at its estimate plus this (every page but the current one in selection).
inline constexpr qint64 pageOverheadTokens = 30;
inline constexpr qint64 imageTokens = 1000;
inline constexpr double candidateScoreFloor = 0.2;
inline constexpr int maximumSelectedPages = 12;
inline constexpr int imageLongSide = 1568;
inline constexpr qint64 imageMaxBytes = 1'500'000;
// The page images of one request when the model does not say how many it takes.
inline constexpr qint64 defaultImagesPerRequest = 8;

// The running state of one build, updated by each source it adds.
struct BuildState
{
    QList<SourceChunk> chunks;
    QList<AIContentPart> imageParts;
    qint64 imagesSent = 0;
    bool needsImageConsent = false;
    // Lowered by every source; may fall below zero.
    qint64 budget = 0;
    // Pages that go without readable text and without an image, in the order met.
    QList<int> unreadablePages;
};

// What a page part reads of the open deck.
struct Deck
{
    QPointer<study::AIStudyContext> context;
    // Held for the whole page part, so a document switch cannot free it under a render.
    std::shared_ptr<SourceExtractor> extractor;
    QString title;
    std::optional<int> pageCount;
};

enum class PageImage { WhenUnreadable, Always };

// The pages to send for `query`: the current page (whatever its score and the budget, at its bare
// estimate), then the candidates scoring above the floor, best first, each at its estimate plus
// the page overhead while it fits; at most twelve in all, in page order.
QList<PageExtract> selectPages(
    QStringView query, const QList<PageExtract> &extracts, std::optional<int> currentPage, qint64 budget);

// Adds page `extract` as chunk "p<N>" (nothing when that marker is already there), with a page
// image when asked or when its text is poor and the model can take one more. Charges the budget.
QCoro::Task<> makePagePart(
    PageExtract extract, PageImage image, Deck deck, AIModelCapabilities capabilities, BuildState &state);

// The result of one build: the pack the conversation keeps, the source parts of the user turn
// (chunk parts, then page images), the two consents the sources need, and the pages that went
// without readable text or image (in the order met, repeats kept).
struct Built
{
    SourcePack pack;
    QList<AIContentPart> parts;
    bool needsImageConsent = false;
    bool needsNoteConsent = false;
    QList<int> unreadablePages;
};

// Everything a build has gathered when its sources are complete.
struct Gathered
{
    BuildState state;
    // One short text per attachment that yields one, joined into the scope description.
    QStringList labels;
    QStringList notices;
    SelectionMode selection = SelectionMode::explicitPages();
    bool needsNoteConsent = false;
    QString deckTitle;
    std::optional<int> deckPageCount;
};

enum class SourceParts { TextBlocks, SourceDocuments };

// The page of every page, range (its first page) and selection chunk, in list order, repeats kept.
QList<int> chunkPages(const QList<SourceChunk> &chunks);
// The estimate of every extract's text plus the page overhead each; 0 for none.
qint64 totalTokens(const QList<PageExtract> &extracts);
// The chunks in the order the model reads them: page-located ones by page, then the rest, each
// group in the order it was made.
void sortChunks(QList<SourceChunk> &chunks);
// "SOURCE [m] — title", the text between "<<<" and ">>>" lines.
QString sourceBlock(const QString &marker, const QString &title, const QString &text);
// One PDF of pages sent in place of the text of the chunks named by `markers`.
struct PagesDocument
{
    QByteArray data;
    QSet<QString> markers;
};

// The closing steps: sorts the chunks, makes the parts and fills the pack. With `pagesDocument`
// it goes first (titled with the deck title), the chunks it does not carry follow as their parts
// and page chunks keep no empty text in their place; without it every chunk goes as its part, an
// empty text replaced by a note that the page has none. Page images come last.
Built assemble(Gathered gathered, SourceParts form, const std::optional<PagesDocument> &pagesDocument);

enum class PageForm { Text, PdfWhereAccepted };

// What one question brings to its build.
struct Request
{
    // Handled strictly in this order.
    QList<SourceAttachment> attachments;
    // Only ranks pages.
    QString question;
    QPointer<study::AIStudyContext> studyContext;
    AIModelCapabilities capabilities;
    qint64 contextWindow = 32000;
    qint64 maxOutputTokens = 0;
    qint64 systemTokens = 0;
    // The question's estimate plus its own reserve.
    qint64 questionTokens = 0;
    qint64 historyTokens = 0;
    // The learner's study note, when it is attached.
    std::optional<QString> noteText;
    // The pack of the conversation's latest user message that has one.
    std::optional<SourcePack> previousPack;
    SourceParts sourceParts = SourceParts::TextBlocks;
    PageForm pageForm = PageForm::Text;
};

// Tokens free for sources: what the window leaves beside the answer (at least 4000 after a 2000
// reserve) less the system text, question and history, never below 1000.
qint64 sourceBudget(
    qint64 contextWindow, qint64 maxOutputTokens, qint64 systemTokens, qint64 questionTokens, qint64 historyTokens);

// Gathers the sources of `request` and assembles them. Never fails; cancelling `cancel` only
// shortens the reading of a range or the whole deck.
QCoro::Task<Built> build(Request request, core::CancelToken cancel = {});

} // namespace ContextBuilder

} // namespace ai::grounding
