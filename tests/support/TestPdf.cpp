/*
 * Builds PDF files in memory, byte by byte, and can have the qpdf program encrypt one. One
 * generator writes plain text pages; the other writes decks whose pages may have their own size,
 * pictures and labels. Both append through a local object(), which numbers objects in call order
 * and notes their byte offsets for the cross-reference table at the end. References to later
 * objects are computed before those objects exist, so the order of object() calls and the number
 * arithmetic must change together.
 */
#include "TestPdf.h"

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

namespace test {

namespace {

// A string of a PDF content stream: Latin-1 with the three special characters escaped.
QByteArray pdfString(const QString &text)
{
    // The text a(b) comes out as (a\(b\)); an unescaped bracket or backslash could end the string
    // early or change its content.
    QByteArray escaped;
    for (char c : text.toLatin1()) {
        if (c == '(' || c == ')' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return '(' + escaped + ')';
}

// Written by hand rather than with QPdfWriter: a 500-page deck takes milliseconds instead of most
// of a minute under the sanitizers, and Helvetica (one of the PDF standard fonts, not embedded)
// gives every reader the same text layer.
QByteArray writeDocument(int pageCount, const TestPdf::PageText &text)
{
    pageCount = std::max(1, pageCount);
    QByteArray pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> offsets; // of objects 1..n
    // The offset is noted before the "N 0 obj" header is appended, since a cross-reference entry
    // must point at that header. The number is the count of offsets so far, so the first call
    // makes object 1.
    auto object = [&](const QByteArray &body) {
        offsets << pdf.size();
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    QByteArray kids;
    // Objects 1 to 3 are the catalogue, page tree and font; each page then takes two numbers,
    // itself and its content. The pages are therefore objects 4, 6, 8 and their contents 5, 7, 9.
    for (int page = 0; page < pageCount; ++page)
        kids += QByteArray::number(4 + 2 * page) + " 0 R ";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pageCount) + " >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (int page = 1; page <= pageCount; ++page) {
        const QStringList lines = text ? text(page) : TestPdf::pageLines(page);
        QByteArray content = "BT /F1 18 Tf\n";
        int y = 770;
        for (const QString &line : lines) {
            content += "1 0 0 1 62 " + QByteArray::number(y) + " Tm " + pdfString(line) + " Tj\n";
            y -= 30;
        }
        // Strokes a box whose top edge is at y, 30 points under the last baseline. Two lines leave
        // y at 710, so the box spans 590 to 710.
        content += "ET\n0.5 w 62 " + QByteArray::number(y - 120) + " 300 120 re S\n";
        // The page itself becomes object size + 1 and its content size + 2. For the first page
        // three offsets are noted, so it is object 4 and refers to 5.
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> "
               "/Contents "
            + QByteArray::number(offsets.size() + 2) + " 0 R >>");
        object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream");
    }
    const qsizetype xref = pdf.size();
    // The count includes entry 0, the head of the free list. Each entry must be exactly 20 bytes,
    // hence the ten padded digits and the space before the newline.
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// A 2 x 2 grey picture, drawn 100 points wide.
constexpr char kTestPdfImage[] = "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                                 "/BitsPerComponent 8 /Length 4 >>\nstream\n\x00\xff\xff\x00\nendstream";

// Printed lines are drawn at this many pixels a point: sharp enough for recognition at any size a
// page is read at.
constexpr int printedPixelsPerPoint = 4;

// The page's printed lines as a grey picture in a FlateDecode image XObject.
struct PrintedPicture
{
    // The dictionary and stream only; the caller's object() adds the number and the "obj" wrapper.
    QByteArray object;
    int width = 0; // in pixels
    int height = 0;
};

// Baselines lie 24 points apart, and one extra line of height leaves room below the last. Two
// lines on a 595-point page give 2380 x 288 pixels, which is 72 points high.
PrintedPicture printedPicture(const QStringList &lines, int widthPoints)
{
    constexpr int pixelsPerPoint = printedPixelsPerPoint;
    constexpr int linePoints = 24;
    const int width = std::max(1, widthPoints) * pixelsPerPoint;
    const int height = (int(lines.size()) + 1) * linePoints * pixelsPerPoint;
    QImage picture(width, height, QImage::Format_Grayscale8);
    picture.fill(Qt::white);
    {
        // The block ends the painter before the pixels are read.
        QPainter painter(&picture);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(14 * pixelsPerPoint);
        painter.setFont(font);
        painter.setPen(Qt::black);
        for (qsizetype i = 0; i < lines.size(); ++i)
            painter.drawText(QPoint(8 * pixelsPerPoint, int(i + 1) * linePoints * pixelsPerPoint), lines[i]);
    }
    QByteArray rows;
    // The reader expects exactly width * height bytes, so only `width` bytes are taken from each
    // scan line, without any padding QImage may keep at its end.
    rows.reserve(qsizetype(width) * height);
    for (int y = 0; y < height; ++y)
        rows.append(reinterpret_cast<const char *>(picture.constScanLine(y)), width);
    // qCompress puts the length in front of a zlib stream, which is what FlateDecode reads.
    const QByteArray stream = qCompress(rows, 9).mid(4);
    PrintedPicture printed;
    printed.width = width;
    printed.height = height;
    printed.object = "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(width) + " /Height "
        + QByteArray::number(height) + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode /Length "
        + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "\nendstream";
    return printed;
}

QByteArray writeDeckDocument(const TestPdf::Deck &deck)
{
    QList<TestPdf::DeckPage> pages = deck.pages;
    if (pages.isEmpty())
        pages << TestPdf::DeckPage {};
    QByteArray pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> offsets;
    auto object = [&](const QByteArray &body) {
        offsets << pdf.size();
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    // 1 catalogue, 2 page tree, 3 font, 4 image, then a page and its content per page, then the
    // pictures of printed lines.
    QList<qsizetype> printedNumbers; // the object number of each page's printed lines, or 0
    // Three pages use objects 5 to 10, so the first picture gets 11.
    qsizetype nextPrinted = 5 + 2 * pages.size();
    // 0 can mean "none" because object numbers start at 1. With imageInPageTree no page gets
    // printed lines, as its pages have no resources of their own to name the picture in.
    for (const TestPdf::DeckPage &page : pages)
        printedNumbers << (page.printedLines.isEmpty() || deck.imageInPageTree ? 0 : nextPrinted++);
    QList<PrintedPicture> printed;
    QByteArray kids;
    for (qsizetype page = 0; page < pages.size(); ++page)
        kids += QByteArray::number(5 + 2 * page) + " 0 R ";
    QByteArray catalogue = "<< /Type /Catalog /Pages 2 0 R";
    // The labels are inserted as they stand, so they must already be PDF number tree entries, such
    // as 0 << /S /r >>.
    if (!deck.pageLabels.isEmpty())
        catalogue += " /PageLabels << /Nums [" + deck.pageLabels + "] >>";
    object(catalogue + " >>");
    QByteArray tree = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size());
    // Pages without a /Resources entry inherit this one.
    if (deck.imageInPageTree)
        tree += " /Resources << /Font << /F1 3 0 R >> /XObject << /Im0 4 0 R >> >>";
    object(tree + " >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    // The pixel data holds zero bytes, so the length comes from sizeof, less the closing
    // terminator.
    object(QByteArray(kTestPdfImage, sizeof kTestPdfImage - 1));
    for (qsizetype index = 0; index < pages.size(); ++index) {
        const TestPdf::DeckPage &page = pages[index];
        const QByteArray height = QByteArray::number(page.mediaBox.height());
        QByteArray content;
        const bool drawsImage = deck.imageInPageTree || page.image;
        // Scales the unit square to 100 x 100 points at (62, 100); q and Q keep that matrix away
        // from the text that follows.
        if (drawsImage)
            content += "q 100 0 0 100 62 100 cm /Im0 Do Q\n";
        content += "BT /F1 18 Tf\n";
        // The first baseline is 72 points below the top edge: 770 on a page 842 high.
        int y = int(page.mediaBox.height()) - 72;
        for (const QString &line : page.lines) {
            content += "1 0 0 1 62 " + QByteArray::number(y) + " Tm " + pdfString(line) + " Tj\n";
            y -= 30;
        }
        content += "ET\n";
        if (printedNumbers[index] > 0) {
            const int widthPoints = int(page.mediaBox.width());
            printed << printedPicture(page.printedLines, widthPoints);
            // Back from pixels to points. The picture's top sits at y, so with y at 710 and a
            // height of 72 its bottom is at 638; a picture taller than y starts at the page's
            // bottom edge instead.
            const int pictureHeight = printed.last().height / printedPixelsPerPoint;
            content += "q " + QByteArray::number(widthPoints) + " 0 0 " + QByteArray::number(pictureHeight) + " 0 "
                + QByteArray::number(std::max(0, y - pictureHeight)) + " cm /Im1 Do Q\n";
        }
        QByteArray dictionary = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 "
            + QByteArray::number(page.mediaBox.width()) + " " + height + "]";
        const QByteArray printedImage
            = printedNumbers[index] > 0 ? " /Im1 " + QByteArray::number(printedNumbers[index]) + " 0 R" : QByteArray();
        // A page's own /Resources would replace the inherited one whole, so it is written only
        // when the tree carries none. /Im1 can be the same name on every page, since each page's
        // resources map it to its own picture.
        if (!deck.imageInPageTree) {
            dictionary += " /Resources << /Font << /F1 3 0 R >>";
            if (page.image || !printedImage.isEmpty())
                dictionary += " /XObject <<" + QByteArray(page.image ? " /Im0 4 0 R" : "") + printedImage + " >>";
            dictionary += " >>";
        }
        object(dictionary + " /Contents " + QByteArray::number(offsets.size() + 2) + " 0 R >>");
        object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream");
    }
    // Written after all pages and in page order, which is what makes the numbers reserved in
    // printedNumbers come true.
    for (const PrintedPicture &picture : std::as_const(printed))
        object(picture.object);
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace

QByteArray TestPdf::deckBytes(const Deck &deck)
{
    return writeDeckDocument(deck);
}

bool TestPdf::writeDeck(const QString &path, const Deck &deck)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray pdf = writeDeckDocument(deck);
    // QFile buffers, so a full disk may show only at the flush; a short write counts as failure
    // too.
    return file.write(pdf) == pdf.size() && file.flush();
}

QStringList TestPdf::pageLines(int page)
{
    // The closing x keeps markers apart: marker1x is not found inside marker12x.
    QStringList lines {QStringLiteral("Varnel test page %1").arg(page),
        QStringLiteral("This page carries marker%1x for the search tests.").arg(page)};
    if (page % 3 == 0)
        lines << QStringLiteral("Light drives photosynthesis in the leaf.");
    return lines;
}

bool TestPdf::write(const QString &path, int pageCount, const PageText &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray pdf = writeDocument(pageCount, text);
    return file.write(pdf) == pdf.size() && file.flush();
}

QByteArray TestPdf::bytes(int pageCount, const PageText &text)
{
    return writeDocument(pageCount, text);
}

// Written separately because writeDocument() raises a page count of 0 to 1. The fixed 3 in the
// table and trailer is the two objects plus entry 0.
QByteArray TestPdf::zeroPageBytes()
{
    // Offsets of the cross-reference table are computed, so the file is valid as written.
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    offsets << pdf.size();
    pdf += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    offsets << pdf.size();
    pdf += "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 3\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

bool TestPdf::qpdfAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty();
}

// The user password is `password` and the owner password adds "-owner" to it, with a 256-bit key.
// `error` may be null. A failed start, a run over 30 seconds and any non-zero exit code all give
// false.
bool TestPdf::lock(const QString &input, const QString &output, const QString &password, QString *error)
{
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    if (qpdf.isEmpty()) {
        if (error)
            *error = QStringLiteral("qpdf is not installed (apt-get install qpdf)");
        return false;
    }
    QProcess process;
    process.start(qpdf,
        {QStringLiteral("--encrypt"), password, password + QStringLiteral("-owner"), QStringLiteral("256"),
            QStringLiteral("--"), input, output});
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("qpdf --encrypt failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    return true;
}

} // namespace test
