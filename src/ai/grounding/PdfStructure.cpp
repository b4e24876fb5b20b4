#include "PdfStructure.h"

#include <QFile>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace ai::grounding {

namespace {

// The page at a 1-based number, or a null handle.
QPDFObjectHandle pdfStructurePage(QPDF &pdf, int pageNumber)
{
    const std::vector<QPDFObjectHandle> &pages = pdf.getAllPages();
    if (pageNumber < 1 || size_t(pageNumber) > pages.size())
        return QPDFObjectHandle::newNull();
    return pages[size_t(pageNumber - 1)];
}

// A regular file opened for reading, never through a link and never waiting on a FIFO; null for
// anything else. The FILE owns the descriptor.
std::FILE *pdfStructureOpenRegular(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    std::FILE *file = ::fdopen(fd, "rb");
    if (!file)
        ::close(fd);
    return file;
}

// A handle of our own (own file offset) to the regular file open at `descriptor`, checked to be
// that very file; -1 when there is none. The process's link to its own descriptor is the only
// link followed.
int pdfStructureReopen(int descriptor)
{
    struct stat original
    {
    };
    if (descriptor < 0 || ::fstat(descriptor, &original) != 0 || !S_ISREG(original.st_mode))
        return -1;
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(descriptor);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat reopened
    {
    };
    if (::fstat(fd, &reopened) != 0 || reopened.st_dev != original.st_dev || reopened.st_ino != original.st_ino) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::FILE *pdfStructureOpenDescriptor(int descriptor)
{
    const int fd = pdfStructureReopen(descriptor);
    if (fd < 0)
        return nullptr;
    std::FILE *file = ::fdopen(fd, "rb");
    if (!file)
        ::close(fd);
    return file;
}

} // namespace

std::shared_ptr<PdfStructure> PdfStructure::fromDescriptor(int descriptor, const QString &password)
{
    // Without a handle of its own the structure reads nothing, like a file that cannot be opened.
    return std::shared_ptr<PdfStructure>(new PdfStructure({}, {}, password, pdfStructureReopen(descriptor)));
}

std::shared_ptr<PdfStructure> PdfStructure::fromFile(const QString &path, const QString &password)
{
    return std::shared_ptr<PdfStructure>(new PdfStructure(path, {}, password));
}

std::shared_ptr<PdfStructure> PdfStructure::fromBytes(const QByteArray &bytes, const QString &password)
{
    return std::shared_ptr<PdfStructure>(new PdfStructure({}, bytes, password));
}

PdfStructure::PdfStructure(QString path, QByteArray bytes, QString password, int descriptor)
    : m_path(std::move(path)), m_bytes(std::move(bytes)), m_password(std::move(password)), m_descriptor(descriptor)
{ }

PdfStructure::~PdfStructure()
{
    m_pdf.reset();
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

std::unique_ptr<QPDF> PdfStructure::open() const
{
    // libqpdf reports damage by exceptions, and repairs what it can with warnings on stderr.
    try {
        auto pdf = std::make_unique<QPDF>();
        pdf->setSuppressWarnings(true);
        const QByteArray password = m_password.toUtf8();
        const char *passwordText = password.isEmpty() ? nullptr : password.constData();
        if (m_descriptor >= 0 || !m_path.isEmpty()) {
            std::FILE *file
                = m_descriptor >= 0 ? pdfStructureOpenDescriptor(m_descriptor) : pdfStructureOpenRegular(m_path);
            if (!file)
                return nullptr;
            pdf->processFile("deck", file, true, passwordText);
        } else {
            // The bytes stay with this object, which outlives every QPDF it opens.
            pdf->processMemoryFile("deck", m_bytes.constData(), size_t(m_bytes.size()), passwordText);
        }
        pdf->getAllPages();
        return pdf;
    } catch (const std::exception &) {
        return nullptr;
    }
}

QPDF *PdfStructure::parsed()
{
    if (!m_triedParse) {
        m_triedParse = true;
        m_pdf = open();
    }
    return m_pdf.get();
}

bool PdfStructure::pageHasImages(int pageNumber)
{
    const std::lock_guard lock(m_mutex);
    QPDF *pdf = parsed();
    if (!pdf)
        return false;
    try {
        QPDFObjectHandle page = pdfStructurePage(*pdf, pageNumber);
        if (!page.isDictionary())
            return false;
        QPDFObjectHandle resources = page.getKey("/Resources");
        if (!resources.isDictionary())
            return false;
        QPDFObjectHandle objects = resources.getKey("/XObject");
        if (!objects.isDictionary())
            return false;
        for (auto &[name, object] : objects.ditems()) {
            if (object.isStream() && object.getDict().getKey("/Subtype").isNameAndEquals("/Image"))
                return true;
        }
    } catch (const std::exception &) { }
    return false;
}

std::optional<QRectF> PdfStructure::mediaBox(int pageNumber)
{
    const std::lock_guard lock(m_mutex);
    QPDF *pdf = parsed();
    if (!pdf)
        return std::nullopt;
    try {
        QPDFObjectHandle page = pdfStructurePage(*pdf, pageNumber);
        if (!page.isDictionary())
            return std::nullopt;
        QPDFObjectHandle box = QPDFPageObjectHelper(page).getMediaBox();
        if (!box.isRectangle())
            return std::nullopt;
        const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
        return QRectF(QPointF(std::min(r.llx, r.urx), std::min(r.lly, r.ury)),
            QPointF(std::max(r.llx, r.urx), std::max(r.lly, r.ury)));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

int PdfStructure::pageCount()
{
    const std::lock_guard lock(m_mutex);
    QPDF *pdf = parsed();
    return pdf ? int(pdf->getAllPages().size()) : 0;
}

std::optional<PdfStructure::PageSubset> PdfStructure::pagesPDF(const QList<int> &pageNumbers)
{
    const std::lock_guard lock(m_mutex);
    // Copying pages out pushes inherited attributes down the source's page tree; a source of its
    // own keeps the image test reading the tree as the file has it.
    std::unique_ptr<QPDF> source = open();
    if (!source)
        return std::nullopt;
    try {
        QPDF out;
        out.setSuppressWarnings(true);
        out.emptyPDF();
        QPDFPageDocumentHelper outPages(out);
        const std::vector<QPDFObjectHandle> sourcePages = source->getAllPages();
        std::map<int, QPDFObjectHandle> copied; // source page number -> its page in `out`
        PageSubset subset;
        for (int number : pageNumbers) {
            if (number < 1 || size_t(number) > sourcePages.size())
                continue;
            if (auto found = copied.find(number); found != copied.end()) {
                // One page object may stand in a page tree once: a repeat is a shallow copy.
                outPages.addPage(QPDFPageObjectHelper(out.makeIndirectObject(found->second.shallowCopy())), false);
            } else {
                outPages.addPage(QPDFPageObjectHelper(sourcePages[size_t(number - 1)]), false);
                copied.emplace(number, out.getAllPages().back());
            }
            subset.pageNumbers << number;
        }
        if (subset.pageNumbers.isEmpty())
            return std::nullopt;
        QPDFWriter writer(out);
        writer.setOutputMemory();
        writer.write();
        std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        if (!buffer || buffer->getSize() == 0)
            return std::nullopt;
        subset.data = QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
        return subset;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace ai::grounding
