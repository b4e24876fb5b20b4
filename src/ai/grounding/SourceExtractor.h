#pragma once

// SourceExtractor: the pages of one open PDF deck as plain text for the AI assistant. Each page's
// text layer is read once, tidied (hyphens joined across line ends, composed characters, blanks
// collapsed), stripped of the header and footer lines that repeat on most pages, labelled with the
// page's own printed label and graded; the extracts are kept in memory and in one cache file per
// document ("extracts/<fingerprint>.json" under the AI caches root), so a reopened deck and text
// recognised on the device come back without reading the PDF again.
//
// A fingerprint that is provisional ("unfingerprinted-…") or that could not name a file of its own
// keeps the extracts in memory only: no cache file is read or written under it.
//
// Thread: GUI thread only. Ownership: always held by a shared pointer (create()); the study
// context owns it, and a range extraction keeps its own reference (with the document) across its
// suspensions: a range that must first find the repeated lines reads its sample pages on the
// thread pool, then yields after every 20th page. Cancelling the token given to extractPages stops
// the run at its next yield; the pages read so far are returned and written to the cache file.

#include "ai/grounding/PageExtract.h"
#include "ai/grounding/PdfStructure.h"
#include "core/CancelToken.h"
#include "study/viewer/DocumentExtractor.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

class QPdfDocument;

namespace ai::grounding {

class SourceExtractor : public study::DocumentExtractor, public std::enable_shared_from_this<SourceExtractor>
{
public:
    // Pages are sampled for repeated lines from the start of the deck, never more than this.
    static constexpr int repeatedLineSamplePages = 60;
    // A range extraction yields after every page whose number is a multiple of this.
    static constexpr int pagesPerYield = 20;
    static constexpr qint64 cacheSchemaVersion = 1;

    // `structure` reads the page dictionaries (the image test); without one no page has images.
    // `cachesRoot` is the AI caches root (AIFileStore::cachesRoot() unless a test gives its own).
    // Loads the cache file when the fingerprint has one.
    static std::shared_ptr<SourceExtractor> create(std::shared_ptr<QPdfDocument> document, QString fingerprint,
        std::shared_ptr<PdfStructure> structure, QString cachesRoot);
    static std::shared_ptr<SourceExtractor> create(
        std::shared_ptr<QPdfDocument> document, QString fingerprint, std::shared_ptr<PdfStructure> structure);

    SourceExtractor(const SourceExtractor &) = delete;
    SourceExtractor &operator=(const SourceExtractor &) = delete;

    const std::shared_ptr<QPdfDocument> &document() const { return m_document; }
    const QString &fingerprint() const { return m_fingerprint; }
    // The page dictionaries of the document; none when the extractor was made without them.
    const std::shared_ptr<PdfStructure> &structure() const { return m_structure; }
    const std::optional<QSet<QString>> &repeatedLines() const { return m_repeatedLines; }
    // The cache file's path; empty when the extracts stay in memory only.
    const QString &cacheURL() const { return m_cachePath; }
    int pageCount() const;

    // One page (1-based); none for a page outside the deck. Kept in memory, not written.
    std::optional<PageExtract> extract(int pageNumber);
    // Pages first..last (clamped to the deck) in order; computes the repeated lines first for a deck
    // of 5 or more pages, writes the cache file at the end. An empty clamped range gives no pages
    // and writes nothing.
    QCoro::Task<QList<PageExtract>> extractPages(int first, int last, core::CancelToken cancel = {});
    // Replaces a page's extract with text recognised on the device and writes the cache file.
    void storeRecognizedText(const QString &text, int pageNumber);
    // Fills the repeated lines from the first pages and takes them out of the text-layer extracts
    // kept so far (as reading those pages again would); recognised text stays as it is.
    void computeRepeatedLines();
    // Writes the cache file; failures leave the previous file and are not reported.
    void saveCache() const;
    // A new document of copies of the given pages (1-based, in that order, repeats kept; pages the
    // deck does not have are left out), made on the thread pool from the page dictionaries. None
    // without page dictionaries, or when no page could be copied.
    QCoro::Task<std::optional<PdfStructure::PageSubset>> pagesPDF(QList<int> pageNumbers) const;

    // The text rules, free of any extractor.
    static QString normalize(const QString &text);
    static ExtractionQuality quality(const QString &text, bool hasImages);
    // The lines that occur on more than max(⌊0.6 N⌋, 2) of the N raw page texts.
    static QSet<QString> repeatedLinesIn(const QStringList &rawPageTexts);
    // A page (1-based) as a JPEG whose longer side is `longSide` pixels, the size taken from the
    // page's media box (small pages are enlarged): quality 0.8, then 0.65, 0.5 and 0.35, the first
    // within `maxBytes`. None for a page outside the deck, an empty box, a side over
    // `maximumImageSide` or no encoding that fits. Renders on the thread pool; the shared pointers
    // keep the document and structure alive until it is done.
    struct PageImage
    {
        QByteArray jpeg;
        int width = 0;
        int height = 0;

        friend bool operator==(const PageImage &, const PageImage &) = default;
    };
    static constexpr int maximumImageSide = 10000;
    static QCoro::Task<std::optional<PageImage>> pageJPEG(std::shared_ptr<QPdfDocument> document,
        std::shared_ptr<PdfStructure> structure, int pageNumber, qint64 maxBytes, double longSide);

    // Whether a fingerprint may name a cache file ("unfingerprinted-…" and unsafe names may not).
    static bool fingerprintHasCacheFile(const QString &fingerprint);

private:
    SourceExtractor(std::shared_ptr<QPdfDocument> document, QString fingerprint,
        std::shared_ptr<PdfStructure> structure, const QString &cachesRoot);

    // The text without blanks and line breaks at either end.
    static QString trimmedText(QStringView text);
    QString withoutRepeatedLines(const QString &normalized) const;
    // The raw text layers of the first `pageCount` pages. Any thread.
    static QStringList readSample(
        std::shared_ptr<QPdfDocument> document, std::shared_ptr<PdfStructure> structure, int pageCount);
    static QStringList readPageTexts(std::shared_ptr<QPdfDocument> document, QList<int> pageNumbers);
    void applyRepeatedLines(const QStringList &sample);
    // The pages of first..last neither kept nor read ahead yet.
    QList<int> pagesToRead(int first, int last) const;
    void takeReadTexts(const QList<int> &pages, const QStringList &texts);

    // Cache writes in the order they were made, from the GUI thread or the pool.
    struct CacheWrites
    {
        std::mutex mutex;
        quint64 landed = 0; // guarded by the mutex
        quint64 made = 0; // GUI thread
    };
    struct CacheWrite
    {
        std::shared_ptr<CacheWrites> writes;
        QString cachesRoot;
        QString path;
        QByteArray bytes;
        quint64 generation = 0;
    };
    std::optional<CacheWrite> encodeCache() const;
    static void writeCache(CacheWrite write);
    QString rawPageText(int pageNumber);
    std::optional<QString> printedLabel(int pageNumber) const;
    void loadCache();

    std::shared_ptr<QPdfDocument> m_document;
    QString m_fingerprint;
    std::shared_ptr<PdfStructure> m_structure;
    QString m_cachesRoot;
    QString m_cachePath;
    std::map<int, PageExtract> m_cache;
    std::optional<QSet<QString>> m_repeatedLines;
    // Raw texts read ahead on the pool (the repeated lines' sample, the next block of a range),
    // taken by the first extraction of each page.
    std::map<int, QString> m_sampledTexts;
    std::shared_ptr<CacheWrites> m_writes = std::make_shared<CacheWrites>();
};

} // namespace ai::grounding
