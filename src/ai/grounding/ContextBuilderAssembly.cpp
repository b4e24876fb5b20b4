/*
 * Turns the gathered sources into the request parts and the pack. assemble() sorts the chunks once
 * and uses that one list for both: the parts, where a PDF may stand in for some chunks, and the
 * pack, which keeps them all. The page listing, cost and sorting helpers also serve the gathering
 * steps, so both sides count and order sources alike.
 */
#include "ContextBuilder.h"
#include "ai/grounding/ContextTexts.h"
#include "ai/grounding/TokenEstimate.h"

#include <QDateTime>
#include <QUuid>

#include <algorithm>
#include <limits>

namespace ai::grounding::ContextBuilder {

namespace {

// Decides sorting, page listing and the text for empty pages, so a new locator kind with a page
// has to be added here.
bool isPageLocated(const SourceChunk &chunk)
{
    switch (chunk.ref.locator.kind()) {
    case SourceLocator::Kind::Page:
    case SourceLocator::Kind::PageRange:
    case SourceLocator::Kind::Selection:
        return true;
    default:
        return false;
    }
}

// Sources without a page get the largest key and so sort last.
qint64 orderKey(const SourceChunk &chunk)
{
    // page(): the page, a range's first page, a selection's page.
    return isPageLocated(chunk) ? chunk.ref.locator.page() : std::numeric_limits<qint64>::max();
}

AIContentPart sourcePart(const SourceChunk &chunk, const QString &text, SourceParts form)
{
    if (form == SourceParts::SourceDocuments)
        return AIContentPart::sourceDocument(chunk.marker, chunk.title, text);
    return AIContentPart::text(sourceBlock(chunk.marker, chunk.title, text));
}

QString packScopeDescription(const Gathered &gathered, bool hasChunks)
{
    if (gathered.labels.isEmpty()) {
        return contextText::localised(
            hasChunks ? "Earlier sources of this conversation" : "No course material attached");
    }
    // Two labels and a title read, for example, page 4 + your note of “Algebra”.
    QString description = gathered.labels.join(QStringLiteral(" + "));
    if (!gathered.deckTitle.isEmpty())
        description += QStringLiteral(" of \u201c") + gathered.deckTitle + QStringLiteral("\u201d");
    return description;
}

} // namespace

QList<int> chunkPages(const QList<SourceChunk> &chunks)
{
    QList<int> pages;
    for (const SourceChunk &chunk : chunks) {
        if (isPageLocated(chunk))
            pages << int(chunk.ref.locator.page());
    }
    return pages;
}

qint64 totalTokens(const QList<PageExtract> &extracts)
{
    qint64 total = 0;
    // Texts estimated at 100 and 20 tokens give 130 + 50 = 180.
    for (const PageExtract &extract : extracts)
        total += qint64(estimateTokens(extract.text)) + pageOverheadTokens;
    return total;
}

void sortChunks(QList<SourceChunk> &chunks)
{
    // Stability matters because sources without a page share one key: code1, p7, note, p2 becomes
    // p2, p7, code1, note.
    std::stable_sort(chunks.begin(), chunks.end(),
        [](const SourceChunk &a, const SourceChunk &b) { return orderKey(a) < orderKey(b); });
}

QString sourceBlock(const QString &marker, const QString &title, const QString &text)
{
    return QStringLiteral("SOURCE [") + marker + QStringLiteral("] \u2014 ") + title + QStringLiteral("\n<<<\n") + text
        + QStringLiteral("\n>>>");
}

Built assemble(Gathered gathered, SourceParts form, const std::optional<PagesDocument> &pagesDocument)
{
    QList<SourceChunk> chunks = std::move(gathered.state.chunks);
    sortChunks(chunks);

    Built built;
    if (pagesDocument)
        built.parts << AIContentPart::pdf(pagesDocument->data, gathered.deckTitle);
    for (const SourceChunk &chunk : chunks) {
        // The PDF already shows this page; the chunk still goes into the pack, so a later question
        // can carry it forward.
        if (pagesDocument && pagesDocument->markers.contains(chunk.marker))
            continue;
        // Sent, never stored: the pack keeps the page's empty text.
        const bool substitute = chunk.text.isEmpty() && (!pagesDocument || isPageLocated(chunk));
        // With a PDF, only page chunks get the substitute; an empty source of another kind goes as
        // it is.
        built.parts << sourcePart(
            chunk, substitute ? contextText::localised("(no readable text on this page)") : chunk.text, form);
    }
    built.parts << gathered.state.imageParts;

    // Two images and one chunk of 100 tokens give 2000 + 130 = 2130. Chunks sent within the PDF
    // are counted by their text too.
    qint64 tokens = gathered.state.imagesSent * imageTokens;
    for (const SourceChunk &chunk : chunks)
        tokens += qint64(estimateTokens(chunk.text)) + pageOverheadTokens;

    SourcePack &pack = built.pack;
    pack.id = QUuid::createUuid();
    pack.createdAt = QDateTime::currentDateTimeUtc();
    // The description and the selection mode both test the chunks, so they must be set before the
    // list is moved into the pack.
    pack.scopeDescription = packScopeDescription(gathered, !chunks.isEmpty());
    pack.selection = chunks.isEmpty() ? SelectionMode::none() : gathered.selection;
    pack.chunks = std::move(chunks);
    pack.estimatedTokens = tokens;
    if (gathered.deckPageCount)
        pack.deckPageCount = *gathered.deckPageCount;
    pack.includesImages = gathered.state.imagesSent > 0;
    pack.notices = std::move(gathered.notices);

    built.needsImageConsent = gathered.state.needsImageConsent;
    built.needsNoteConsent = gathered.needsNoteConsent;
    built.unreadablePages = std::move(gathered.state.unreadablePages);
    return built;
}

} // namespace ai::grounding::ContextBuilder
