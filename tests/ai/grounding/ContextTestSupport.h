#pragma once

// Study decks for the context-building tests: a real PDF written to a temporary folder, shown in a
// real study context whose extractor (with the page dictionaries) keeps its cache in that folder.

#include "ExtractionTestSupport.h"
#include "ai/grounding/SourceChunk.h"
#include "ai/grounding/StudyGrounding.h"
#include "study/viewer/AIStudyContext.h"

#include <QTemporaryDir>

#include <memory>

namespace context_test {

inline const QString deckFingerprint = QStringLiteral("00112233445566778899aabbccddeeff");

struct StudyDeck
{
    QTemporaryDir folder;
    extraction_test::OpenDeck deck;
    std::unique_ptr<study::AIStudyContext> context;

    std::shared_ptr<ai::grounding::SourceExtractor> extractor() const { return ai::grounding::extractorOf(*context); }
};

inline catalogue::LernitComponent deckComponent(qint64 id, const QString &title)
{
    catalogue::LernitComponent component;
    component.id = id;
    component.title = title;
    component.type = QStringLiteral("pdf");
    return component;
}

inline study::ComponentStudyContext lernitContext()
{
    study::ComponentStudyContext context;
    context.lernitID = 120;
    context.lernitTitle = QStringLiteral("Algorithms");
    context.courseID = 3;
    context.courseTitle = QStringLiteral("Computing");
    return context;
}

// Opens `pdf` as the document of a study context on component 7 titled `title`.
inline std::unique_ptr<StudyDeck> openStudyDeck(const test::TestPdf::Deck &pdf,
    const QString &title = QStringLiteral("Sorting"), const QString &fingerprint = deckFingerprint)
{
    auto deck = std::make_unique<StudyDeck>();
    deck->deck = extraction_test::writeDeck(deck->folder, QStringLiteral("deck.pdf"), pdf);
    deck->context = std::make_unique<study::AIStudyContext>(lernitContext(), deckComponent(7, title));
    const QString cachesRoot = deck->folder.filePath(QStringLiteral("caches"));
    const std::shared_ptr<ai::grounding::PdfStructure> structure = deck->deck.structure;
    deck->context->setExtractorFactory([structure, cachesRoot](std::shared_ptr<QPdfDocument> document,
                                           QString cacheKey) -> std::shared_ptr<study::DocumentExtractor> {
        return ai::grounding::SourceExtractor::create(std::move(document), std::move(cacheKey), structure, cachesRoot);
    });
    deck->context->setDocument(deck->deck.document, fingerprint);
    deck->context->setPageCount(deck->deck.document->pageCount());
    return deck;
}

// A page whose text layer reads as good text: a few full lines mentioning `word`.
inline QStringList goodLines(const QString &word)
{
    return {QStringLiteral("The %1 step splits the input in two halves").arg(word),
        QStringLiteral("and merges the sorted halves back into one list"),
        QStringLiteral("taking the smaller head element at every step.")};
}

// A page with next to no text: its text layer is graded empty.
inline QStringList sparseLines()
{
    return {QStringLiteral("Fig. 2")};
}

inline QStringList markersOf(const QList<ai::grounding::SourceChunk> &chunks)
{
    QStringList markers;
    for (const ai::grounding::SourceChunk &chunk : chunks)
        markers << chunk.marker;
    return markers;
}

} // namespace context_test
