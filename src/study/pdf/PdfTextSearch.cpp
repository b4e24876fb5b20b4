#include "PdfTextSearch.h"

#include "PageTextCache.h"

#include <QPdfDocument>
#include <QPdfSelection>
#include <QStringMatcher>

namespace study {

std::vector<PdfSearchMatch> findInDocument(
    std::shared_ptr<PageTextCache> texts, QString term, std::shared_ptr<std::atomic_bool> cancelled)
{
    std::vector<PdfSearchMatch> matches;
    if (!texts || !texts->document() || term.isEmpty())
        return matches;
    QPdfDocument &document = *texts->document();
    const int pages = texts->pageCount();
    // Prepared once for every page: a search again over kept text is mostly this scan.
    const QStringMatcher matcher(term, Qt::CaseInsensitive);
    for (int page = 0; page < pages; ++page) {
        if (cancelled && cancelled->load())
            return {};
        // The text's UTF-16 offsets are the text layer's character indices (line ends included).
        const QString text = texts->pageText(page);
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = matcher.indexIn(text, from);
            if (at < 0)
                break;
            PdfSearchMatch match;
            match.page = page;
            const QPdfSelection found = document.getSelectionAtIndex(page, int(at), int(term.size()));
            for (const QPolygonF &bound : found.bounds())
                match.rectangles.append(bound.boundingRect());
            matches.push_back(std::move(match));
            from = at + term.size();
        }
    }
    return matches;
}

} // namespace study
