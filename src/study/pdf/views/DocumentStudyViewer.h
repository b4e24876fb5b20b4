#pragma once

// DocumentStudyViewer: the page view of a PDF component. One page at a time, fitted to the view
// and kept fitted through resizes unless the learner zoomed (zoom 0.4 x fit .. 6, double-click 2.5 x
// around the clicked spot and back); under it an optional strip of page thumbnails ("pdf-thumbnails")
// and a page bar: "pdf-previous-page", "Page 3 of 12" ("pdf-page-indicator"), "pdf-next-page", with
// the zoom controls and level at its end ("pdf-zoom-out", "pdf-zoom-level", "pdf-zoom-in").
// Left/Page Up and Right/Page Down turn pages; Ctrl+plus/minus zoom, Ctrl+0 fits the page. Search highlights every
// match of a term and steps through them (the whole deck is searched on the thread pool); a drag selects text (reported
// cleaned, at most 4,000 characters).
//
// Thread: GUI thread; pages and thumbnails are rendered on the thread pool and painted on white.
// Ownership: a QWidget; the document is shared with the loader that opened it.
// Signals: pageChanged(page from 1, page count) whenever the shown page is set or changes (repeats
// are harmless); selectionChanged(text, page from 1) after every selection change, with an empty
// text and page 0 when nothing usable is selected; searchChanged when the term, the matches or
// the current match change (the matches arrive shortly after the term).

#include <QWidget>

#include <memory>
#include <optional>

class QPdfDocument;

namespace study {

class FittingPDFView;
class PdfThumbnailStrip;
class PdfPageBar;

class DocumentStudyViewer : public QWidget
{
    Q_OBJECT
public:
    enum class Thumbnails { Hidden, Shown };

    explicit DocumentStudyViewer(QWidget *parent = nullptr);
    ~DocumentStudyViewer() override;

    // Shows `document` at `startPage` (from 1; none, 0 or less: page 1; past the end: the last
    // page). The same object again changes nothing; another object resets fit, page and search
    // (the current term is searched afresh in it). A document without pages shows no page.
    void setDocument(std::shared_ptr<QPdfDocument> document, std::optional<int> startPage = std::nullopt);
    const std::shared_ptr<QPdfDocument> &document() const;

    void setThumbnails(Thumbnails thumbnails);
    Thumbnails thumbnails() const;
    // Points by which the page bar's centre moves right of the view's centre.
    void setPageControlsOffset(int points);

    // A navigation request: shows `page` (from 1); a page outside 1..page count moves nowhere.
    void goToPage(int page);
    int currentPage() const; // from 1; 0 without a page
    int pageCount() const;

    // Search: the term trimmed; the same trimmed term again searches nothing; empty clears.
    void setSearchTerm(const QString &term);
    QString searchTerm() const;
    int searchMatchCount() const;
    int currentSearchMatch() const; // from 1; 0 without matches
    // "3 of 5" for the current match; empty without matches.
    QString searchPositionText() const;
    // Steps through the matches; both stop at the ends (no wrap).
    void showNextMatch();
    void showPreviousMatch();
    bool hasNextMatch() const;
    bool hasPreviousMatch() const;

    // Whether a search runs on the thread pool or its matches are not yet taken; for tests.
    bool isSearching() const;
    // Whether a search or a render (page or thumbnail) runs on the thread pool or its result is
    // not yet taken; for tests and the bench. A paint still due may start another render: the view
    // has settled once this stays false across a whole turn of the event loop.
    bool isBusy() const;

    // The scale of the page (1 = 72 dpi at one pixel a point) and its fitted value.
    double scale() const;
    double fittedScale() const;

Q_SIGNALS:
    void pageChanged(int page, int pageCount);
    void selectionChanged(const QString &text, int page);
    void searchChanged();

private:
    void showMatch(int index);
    void searchFinished();
    void showHighlights();
    void showZoom();

    class Private;
    std::unique_ptr<Private> d;
};

} // namespace study
