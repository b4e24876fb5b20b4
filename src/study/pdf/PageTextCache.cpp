/*
 * Serves page texts from one slot per page, filled on first request. The mutex guards the slots
 * and the running total, while the slow read from the document happens between two short locked
 * sections.
 */
#include "PageTextCache.h"

#include <QPdfDocument>
#include <QPdfSelection>

namespace study {

PageTextCache::PageTextCache(std::shared_ptr<QPdfDocument> document)
    : m_document(std::move(document)), m_pages(size_t(m_document ? std::max(0, m_document->pageCount()) : 0))
{ }

QString PageTextCache::pageText(int pageIndex)
{
    if (pageIndex < 0 || pageIndex >= pageCount())
        return {};
    {
        const std::lock_guard lock(m_mutex);
        if (const std::optional<QString> &kept = m_pages[size_t(pageIndex)])
            return *kept;
    }
    // Read outside our lock: QtPdf has its own, and a renderer waits on it between pages.
    QString text = m_document->getAllText(pageIndex).text();
    const std::lock_guard lock(m_mutex);
    std::optional<QString> &kept = m_pages[size_t(pageIndex)];
    // Another thread may have filled the slot meanwhile; returning its text keeps the page from
    // being counted twice.
    if (kept)
        return *kept;
    if (m_keptCharacters + text.size() <= maximumKeptCharacters) {
        m_keptCharacters += text.size();
        kept = text;
    }
    return text;
}

} // namespace study
