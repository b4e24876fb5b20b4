#pragma once

// findInDocument: every occurrence of a term in a PDF's text layer, ignoring case, in page order,
// with the rectangles (page points) that show each one. It runs on the thread pool: QtPdf's own
// search model looks at one page per 100 ms on the GUI thread, which takes most of a minute for a
// 500-page deck. The page texts come from the document's PageTextCache, so only the first search
// of a document reads them from QtPdf. A match that runs across a line end is not found.
//
// Thread: any; QtPdf's lock is taken per page, so the GUI thread renders in between. `cancelled`
// is checked between pages (a newer term or document makes the running search moot).

#include <QList>
#include <QRectF>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

namespace study {

class PageTextCache;

struct PdfSearchMatch
{
    int page = 0; // index from 0
    QList<QRectF> rectangles;
};

std::vector<PdfSearchMatch> findInDocument(
    std::shared_ptr<PageTextCache> texts, QString term, std::shared_ptr<std::atomic_bool> cancelled);

} // namespace study
