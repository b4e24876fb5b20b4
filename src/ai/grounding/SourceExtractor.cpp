#include "SourceExtractor.h"

#include "ai/foundation/AIFileStore.h"
#include "ai/grounding/PageExtractJson.h"
#include "ai/grounding/PdfStructure.h"
#include "core/AtomicFile.h"
#include "core/JsonRead.h"
#include "core/OffThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPdfDocument>
#include <QPdfSelection>

#include <coroutine>

namespace ai::grounding {

namespace {

constexpr char kExtractorUnfingerprintedPrefix[] = "unfingerprinted-";

// Resumes the coroutine from the event loop, after the work already queued there.
struct ExtractorYield
{
    bool await_ready() const noexcept { return QCoreApplication::instance() == nullptr; }
    void await_suspend(std::coroutine_handle<> waiter) const
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept { }
};

// The whole cache map from the file's "pages" object. A key that is not a decimal integer fails
// the file; an entry filed under another page than its own is dropped, so a page is never given
// the text of another.
core::Result<std::map<int, PageExtract>, core::DecodeError> extractorReadPages(const QJsonObject &file)
{
    const QJsonObject pages = CORE_TRY_VALUE(core::json::requiredObject(file, u"pages"));
    std::map<int, PageExtract> cache;
    for (auto it = pages.constBegin(); it != pages.constEnd(); ++it) {
        const std::optional<qint64> key = core::json::parseDecimalInteger(it.key());
        if (!key)
            return core::fail(core::DecodeError::dataCorrupted(it.key(), QStringLiteral("not a page number")));
        auto entry = core::json::asObject(it.value());
        if (!entry)
            return core::fail(entry.error().within(it.key()));
        auto extract = pageExtractFromJson(*entry);
        if (!extract)
            return core::fail(extract.error().within(it.key()));
        if (extract->pageIndex != *key || *key < 1)
            continue;
        cache.insert_or_assign(int(*key), std::move(extract).value());
    }
    return cache;
}

} // namespace

std::shared_ptr<SourceExtractor> SourceExtractor::create(std::shared_ptr<QPdfDocument> document, QString fingerprint,
    std::shared_ptr<PdfStructure> structure, QString cachesRoot)
{
    return std::shared_ptr<SourceExtractor>(
        new SourceExtractor(std::move(document), std::move(fingerprint), std::move(structure), cachesRoot));
}

std::shared_ptr<SourceExtractor> SourceExtractor::create(
    std::shared_ptr<QPdfDocument> document, QString fingerprint, std::shared_ptr<PdfStructure> structure)
{
    return create(std::move(document), std::move(fingerprint), std::move(structure), AIFileStore::cachesRoot());
}

SourceExtractor::SourceExtractor(std::shared_ptr<QPdfDocument> document, QString fingerprint,
    std::shared_ptr<PdfStructure> structure, const QString &cachesRoot)
    : m_document(std::move(document)), m_fingerprint(std::move(fingerprint)), m_structure(std::move(structure)),
      m_cachesRoot(cachesRoot)
{
    if (fingerprintHasCacheFile(m_fingerprint)) {
        m_cachePath
            = QDir(m_cachesRoot).filePath(QStringLiteral("extracts/") + m_fingerprint + QStringLiteral(".json"));
        loadCache();
    }
}

bool SourceExtractor::fingerprintHasCacheFile(const QString &fingerprint)
{
    // A provisional key names no content: the next version of the component would find this
    // one's text. Anything but a plain name could also point the file outside its folder.
    if (fingerprint.isEmpty() || fingerprint.size() > 128
        || fingerprint.startsWith(QLatin1String(kExtractorUnfingerprintedPrefix)))
        return false;
    return std::all_of(fingerprint.cbegin(), fingerprint.cend(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('-') || c == QLatin1Char('_');
    });
}

int SourceExtractor::pageCount() const
{
    return m_document ? std::max(0, m_document->pageCount()) : 0;
}

void SourceExtractor::loadCache()
{
    AIFileLoadResult<std::map<int, PageExtract>> loaded
        = AIFileStore::load<std::map<int, PageExtract>>(m_cachePath, cacheSchemaVersion, &extractorReadPages);
    if (loaded.outcome == AIFileLoadResult<std::map<int, PageExtract>>::Case::loaded && loaded.content)
        m_cache = std::move(*loaded.content);
}

QString SourceExtractor::rawPageText(int pageNumber)
{
    if (auto sampled = m_sampledTexts.find(pageNumber); sampled != m_sampledTexts.end()) {
        QString text = std::move(sampled->second);
        m_sampledTexts.erase(sampled);
        return text;
    }
    return m_document->getAllText(pageNumber - 1).text();
}

std::optional<QString> SourceExtractor::printedLabel(int pageNumber) const
{
    const QString label = m_document->pageLabel(pageNumber - 1);
    if (label.isEmpty() || label == QString::number(pageNumber))
        return std::nullopt;
    return label;
}

namespace {

std::optional<PdfStructure::PageSubset> extractorPagesPDF(
    std::shared_ptr<PdfStructure> structure, QList<int> pageNumbers)
{
    return structure->pagesPDF(pageNumbers);
}

} // namespace

QCoro::Task<std::optional<PdfStructure::PageSubset>> SourceExtractor::pagesPDF(QList<int> pageNumbers) const
{
    // The structure is held by the work itself: the extractor may go while the copy is made.
    std::shared_ptr<PdfStructure> structure = m_structure;
    if (!structure || pageNumbers.isEmpty())
        co_return std::nullopt;
    co_return co_await core::offThread(&extractorPagesPDF, std::move(structure), std::move(pageNumbers));
}

std::optional<PageExtract> SourceExtractor::extract(int pageNumber)
{
    if (pageNumber < 1 || pageNumber > pageCount())
        return std::nullopt;
    if (auto cached = m_cache.find(pageNumber); cached != m_cache.end())
        return cached->second;

    PageExtract extract;
    extract.pageIndex = pageNumber;
    extract.hasImages = m_structure && m_structure->pageHasImages(pageNumber);
    extract.text = withoutRepeatedLines(normalize(rawPageText(pageNumber)));
    extract.printedLabel = printedLabel(pageNumber);
    extract.quality = quality(extract.text, extract.hasImages);
    extract.method = ExtractionMethod::TextLayer;
    m_cache.insert_or_assign(pageNumber, extract);
    return extract;
}

QStringList SourceExtractor::readSample(
    std::shared_ptr<QPdfDocument> document, std::shared_ptr<PdfStructure> structure, int pageCount)
{
    // The page tree is parsed here too, so the first image test of the range finds it ready.
    if (structure)
        structure->pageCount();
    QList<int> pages;
    for (int page = 1; page <= pageCount; ++page)
        pages << page;
    return readPageTexts(std::move(document), pages);
}

QStringList SourceExtractor::readPageTexts(std::shared_ptr<QPdfDocument> document, QList<int> pageNumbers)
{
    QStringList texts;
    for (int page : pageNumbers)
        texts << document->getAllText(page - 1).text();
    return texts;
}

QList<int> SourceExtractor::pagesToRead(int first, int last) const
{
    QList<int> pages;
    for (int page = first; page <= last; ++page) {
        if (!m_cache.contains(page) && !m_sampledTexts.contains(page))
            pages << page;
    }
    return pages;
}

void SourceExtractor::takeReadTexts(const QList<int> &pages, const QStringList &texts)
{
    for (qsizetype i = 0; i < pages.size() && i < texts.size(); ++i)
        m_sampledTexts.emplace(pages[i], texts[i]);
}

void SourceExtractor::computeRepeatedLines()
{
    applyRepeatedLines(readSample(m_document, nullptr, std::min(pageCount(), repeatedLineSamplePages)));
}

void SourceExtractor::applyRepeatedLines(const QStringList &sample)
{
    m_sampledTexts.clear();
    for (qsizetype i = 0; i < sample.size(); ++i)
        m_sampledTexts.emplace(int(i) + 1, sample[i]);
    m_repeatedLines = repeatedLinesIn(sample);
    // Recognised text came from the page's picture and holds no text-layer lines to remove; it
    // stays, or the learner's recognition would be lost. A kept text-layer extract is the page's
    // normalised text, with or without these very lines (the fingerprint names the content), so
    // filtering it gives what reading the page again would, without reading a reopened deck twice.
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        PageExtract &kept = it->second;
        if (kept.method == ExtractionMethod::Ocr) {
            ++it;
        } else if (kept.method == ExtractionMethod::TextLayer) {
            kept.text = withoutRepeatedLines(kept.text);
            kept.quality = quality(kept.text, kept.hasImages);
            ++it;
        } else {
            it = m_cache.erase(it);
        }
    }
}

QString SourceExtractor::withoutRepeatedLines(const QString &normalized) const
{
    if (!m_repeatedLines || m_repeatedLines->isEmpty())
        return normalized;
    // Normalised lines are trimmed of blanks already.
    QStringList kept = normalized.split(QLatin1Char('\n'));
    kept.removeIf([this](const QString &line) { return m_repeatedLines->contains(line); });
    return trimmedText(kept.join(QLatin1Char('\n')));
}

QCoro::Task<QList<PageExtract>> SourceExtractor::extractPages(int first, int last, core::CancelToken cancel)
{
    // The study context may drop this extractor (and its document) while the run waits at a yield.
    const std::shared_ptr<SourceExtractor> self = shared_from_this();
    QList<PageExtract> extracts;
    const int to = std::min(std::max(last, 1), pageCount());
    const int from = std::max(first, 1);
    if (from > to)
        co_return extracts;
    if (!m_repeatedLines && pageCount() >= 5) {
        // Reading the sample (and parsing the page tree) is the long part of a range's start; it
        // runs on the pool, holding its own references to the document and structure.
        const int sampled = std::min(pageCount(), repeatedLineSamplePages);
        // The page tree is parsed with it when the range holds a page still to read.
        bool toRead = false;
        for (int page = from; page <= to && !toRead; ++page)
            toRead = !m_cache.contains(page);
        std::shared_ptr<PdfStructure> structure = toRead ? m_structure : nullptr;
        const QStringList sample
            = co_await core::offThread(&SourceExtractor::readSample, m_document, std::move(structure), sampled);
        // Another range may have computed them meanwhile: they are computed once.
        if (!m_repeatedLines)
            applyRepeatedLines(sample);
    }
    // The first block's text layers are read on the pool as well (the later ones at the yields).
    const int firstBlockEnd = std::min(to, (from + pagesPerYield - 1) / pagesPerYield * pagesPerYield);
    if (const QList<int> ahead = pagesToRead(from, firstBlockEnd); !ahead.isEmpty()) {
        const QStringList texts = co_await core::offThread(&SourceExtractor::readPageTexts, m_document, ahead);
        takeReadTexts(ahead, texts);
    }
    for (int page = from; page <= to; ++page) {
        if (std::optional<PageExtract> extract = self->extract(page))
            extracts << std::move(*extract);
        if (page % pagesPerYield == 0) {
            // The yield reads the next block's text layers on the pool, so the GUI thread's share
            // of a page is the tidying alone.
            const QList<int> ahead = pagesToRead(page + 1, std::min(to, page + pagesPerYield));
            if (ahead.isEmpty()) {
                co_await ExtractorYield {};
            } else {
                const QStringList texts = co_await core::offThread(&SourceExtractor::readPageTexts, m_document, ahead);
                takeReadTexts(ahead, texts);
            }
            if (cancel.isCancelled())
                break;
        }
    }
    m_sampledTexts.clear();
    // The file is flushed to disk on the pool: the fsync alone can take longer than a frame.
    if (std::optional<CacheWrite> write = encodeCache())
        co_await core::offThread(&SourceExtractor::writeCache, std::move(*write));
    co_return extracts;
}

void SourceExtractor::storeRecognizedText(const QString &text, int pageNumber)
{
    const std::optional<PageExtract> current = extract(pageNumber);
    if (!current)
        return;
    PageExtract recognised = *current;
    recognised.text = normalize(text);
    recognised.method = ExtractionMethod::Ocr;
    recognised.quality = quality(recognised.text, recognised.hasImages) == ExtractionQuality::Empty
        ? ExtractionQuality::Empty
        : ExtractionQuality::Good;
    m_cache.insert_or_assign(pageNumber, recognised);
    saveCache();
}

std::optional<SourceExtractor::CacheWrite> SourceExtractor::encodeCache() const
{
    if (m_cachePath.isEmpty())
        return std::nullopt;
    QJsonObject pages;
    for (const auto &[page, extract] : m_cache)
        pages.insert(QString::number(page), pageExtractToJson(extract));
    QJsonObject file;
    file.insert(QStringLiteral("pages"), pages);
    file.insert(QStringLiteral("schemaVersion"), cacheSchemaVersion);
    auto bytes = AIFileStore::encode(file);
    if (!bytes)
        return std::nullopt;
    return CacheWrite {m_writes, m_cachesRoot, m_cachePath, std::move(bytes).value(), ++m_writes->made};
}

void SourceExtractor::writeCache(CacheWrite write)
{
    // Writes land one at a time, and one made before the last that landed is left out: a write
    // finishing late on the pool never puts back an older cache.
    const std::lock_guard lock(write.writes->mutex);
    if (write.generation <= write.writes->landed)
        return;
    AIFileStore::ensureDirectory(write.cachesRoot);
    if (!core::ensurePrivateDirectory(QFileInfo(write.path).path()))
        return;
    if (core::writeFileAtomically(write.path, write.bytes))
        write.writes->landed = write.generation;
}

void SourceExtractor::saveCache() const
{
    if (std::optional<CacheWrite> write = encodeCache())
        writeCache(std::move(*write));
}

} // namespace ai::grounding
