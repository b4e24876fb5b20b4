#pragma once

// PageTextCache: the text layer of each page of one PDF document, read from the document once and
// kept, so that a search (and any later reader of page text) scans memory instead of asking QtPdf
// to lay the page's text out again. Texts are as QtPdf gives them ("\r\n" line ends, U+FFFE for a
// hyphen at a line break); offsets into them are QtPdf's character indices.
//
// Thread: any; page reads take QtPdf's lock one page at a time, so two readers of pages not yet
// kept may both read a page (the first kept text wins). Ownership: shared by whoever searches the
// document; it keeps the document alive. Kept text is bounded by `maximumKeptCharacters`: past it,
// further pages are read again on every request instead of being kept.

#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QPdfDocument;

namespace study {

class PageTextCache
{
public:
    // About 128 MB of UTF-16: a thousand pages of dense text is a few megabytes, so only a hostile
    // or generated document meets it.
    static constexpr qsizetype maximumKeptCharacters = qsizetype(64) << 20;

    explicit PageTextCache(std::shared_ptr<QPdfDocument> document);

    const std::shared_ptr<QPdfDocument> &document() const { return m_document; }
    int pageCount() const { return int(m_pages.size()); }
    // The text layer of a page (index from 0); empty for a page without text or outside the document.
    QString pageText(int pageIndex);

private:
    std::shared_ptr<QPdfDocument> m_document;
    std::mutex m_mutex;
    std::vector<std::optional<QString>> m_pages;
    qsizetype m_keptCharacters = 0;
};

} // namespace study
