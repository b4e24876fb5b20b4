#pragma once

// PdfStructure: what the page tree of a PDF says beyond its text and pictures, read with libqpdf
// from the same file, open file or bytes the viewer shows: whether a page's own resources hold an image, a
// page's media box, and new documents made of some of its pages.
//
// The file is parsed lazily, once, on the first question; a file that libqpdf cannot open (damaged
// beyond repair, locked with another password, a link, FIFO or other non-regular file) answers
// "no images", no media box and no subset.
// Thread: any; calls are serialised by the object's own lock. Ownership: shared by the extractor
// and whoever builds page subsets; it keeps the bytes it was given.

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class QPDF;

namespace ai::grounding {

class PdfStructure
{
public:
    struct PageSubset
    {
        QByteArray data;
        QList<int> pageNumbers; // 1-based, in the order they were put in, repeats kept
    };

    static std::shared_ptr<PdfStructure> fromFile(const QString &path, const QString &password = {});
    static std::shared_ptr<PdfStructure> fromBytes(const QByteArray &bytes, const QString &password = {});
    // The regular file open at `descriptor`, which the caller keeps open only for this call: the
    // structure takes a handle of its own to that very file (still readable once its path is gone)
    // and reads with its own file offset, so the caller's descriptor is never moved.
    static std::shared_ptr<PdfStructure> fromDescriptor(int descriptor, const QString &password = {});
    ~PdfStructure();

    // Whether the page (1-based) has an image XObject directly in its own /Resources /XObject;
    // resources inherited from the page tree and the inside of form XObjects are not looked at.
    bool pageHasImages(int pageNumber);
    // The page's /MediaBox in points (inherited from the page tree when the page has none).
    std::optional<QRectF> mediaBox(int pageNumber);
    int pageCount();
    // A new unlocked document with copies of the given pages in the given order; numbers outside
    // the document are skipped, a page asked twice is there twice. None when no page was copied
    // or the document cannot be written.
    std::optional<PageSubset> pagesPDF(const QList<int> &pageNumbers);

private:
    PdfStructure(QString path, QByteArray bytes, QString password, int descriptor = -1);
    std::unique_ptr<QPDF> open() const;
    QPDF *parsed();

    QString m_path;
    QByteArray m_bytes;
    QString m_password;
    int m_descriptor = -1; // owned; each parse reads through a handle of its own
    std::mutex m_mutex;
    bool m_triedParse = false;
    std::unique_ptr<QPDF> m_pdf;
};

} // namespace ai::grounding
