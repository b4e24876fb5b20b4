#pragma once

// Decks and extractors for the extraction tests: real PDFs written to a temporary folder, opened
// with QtPdf (text, labels) and libqpdf (page dictionaries), with the cache under a folder of the
// test's own.

#include "ai/grounding/PdfStructure.h"
#include "ai/grounding/SourceExtractor.h"
#include "support/TestPdf.h"

#include <QPdfDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Texts print as text in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace extraction_test {

inline std::shared_ptr<QPdfDocument> openPdf(const QString &path, const QString &password = {})
{
    auto document = std::make_shared<QPdfDocument>();
    if (!password.isEmpty())
        document->setPassword(password);
    document->load(path);
    return document;
}

struct OpenDeck
{
    QString path;
    std::shared_ptr<QPdfDocument> document;
    std::shared_ptr<ai::grounding::PdfStructure> structure;
};

inline OpenDeck openDeck(const QString &path, const QString &password = {})
{
    return {path, openPdf(path, password), ai::grounding::PdfStructure::fromFile(path, password)};
}

// Writes a deck into `folder` under `name` and opens it.
inline OpenDeck writeDeck(const QTemporaryDir &folder, const QString &name, const test::TestPdf::Deck &deck)
{
    const QString path = folder.filePath(name);
    EXPECT_TRUE(test::TestPdf::writeDeck(path, deck));
    return openDeck(path);
}

inline test::TestPdf::Deck linesDeck(int pageCount, const std::function<QStringList(int)> &lines)
{
    test::TestPdf::Deck deck;
    for (int page = 1; page <= pageCount; ++page)
        deck.pages << test::TestPdf::DeckPage {lines(page)};
    return deck;
}

inline std::shared_ptr<ai::grounding::SourceExtractor> extractorFor(
    const OpenDeck &deck, const QString &fingerprint, const QTemporaryDir &cachesRoot)
{
    return ai::grounding::SourceExtractor::create(deck.document, fingerprint, deck.structure, cachesRoot.path());
}

} // namespace extraction_test
