#pragma once

// TestPdf: real PDF files made at test time, with a text layer that QtPdf, pdftotext and the
// loader read back. Page n (counted from 1) carries the lines of pageLines(n) (or of the caller's
// own page text, Latin-1 only) in 18-point Helvetica from 72 points below the top edge, 30 points
// apart, and a framed box under them; every page is A4 portrait (595 x 842 points).
//
// locked(): a copy locked with a user password by `qpdf --encrypt` (AES-256), when qpdf is
// installed; a test that needs it and finds no qpdf skips (fails under CI=true) through
// VARNEL_MISSING_PEER. Thread: any; one call at a time per path.

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace test {

class TestPdf
{
public:
    using PageText = std::function<QStringList(int page)>;

    // The default text of page `page`: "Varnel test page <page>", a sentence with the marker
    // "marker<page>x" (unique per page, for search tests) and a line with the word "photosynthesis"
    // on every third page.
    static QStringList pageLines(int page);

    // Writes `pageCount` pages (at least 1) to `path`; false when the file cannot be written.
    static bool write(const QString &path, int pageCount, const PageText &text = {});
    // The same document as bytes.
    static QByteArray bytes(int pageCount, const PageText &text = {});

    // A deck page by page: each page with its own lines (Latin-1; a line may end in "-" for a word
    // broken across lines), its media box, optionally a small picture (an image XObject in the
    // page's own /Resources, drawn under the text), and optionally lines printed into a picture
    // that fills the page's width below the text: words that only text recognition can read, as
    // on a scanned page (drawn in DejaVu Sans; needs the application object; left out with
    // `imageInPageTree`, whose pages have no resources of their own).
    struct DeckPage
    {
        QStringList lines;
        QSizeF mediaBox {595, 842};
        bool image = false;
        QStringList printedLines;
    };
    struct Deck
    {
        QList<DeckPage> pages; // at least one is written
        // An image XObject in the page tree's /Resources that every page inherits (pages then have
        // no /Resources of their own, fonts included; a page's own `image` is then left out).
        bool imageInPageTree = false;
        // The body of the /PageLabels number tree's /Nums array, e.g. "0 << /S /r >> 4 << /S /D /St 5 >>".
        QByteArray pageLabels;
    };
    static QByteArray deckBytes(const Deck &deck);
    static bool writeDeck(const QString &path, const Deck &deck);

    // A well-formed PDF whose page tree is empty (QPdfWriter cannot write one).
    static QByteArray zeroPageBytes();

    // Whether `qpdf` is on the PATH.
    static bool qpdfAvailable();
    // Locks `input` into `output` with the user password `password`; false when qpdf is missing or
    // failed (the reason in `error`).
    static bool lock(const QString &input, const QString &output, const QString &password, QString *error = nullptr);
};

} // namespace test
