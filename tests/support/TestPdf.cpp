#include "TestPdf.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace test {

namespace {

// A string of a PDF content stream: Latin-1 with the three special characters escaped.
QByteArray pdfString(const QString &text)
{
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
    auto object = [&](const QByteArray &body) {
        offsets << pdf.size();
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    QByteArray kids;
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
        content += "ET\n0.5 w 62 " + QByteArray::number(y - 120) + " 300 120 re S\n";
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> "
               "/Contents "
            + QByteArray::number(offsets.size() + 2) + " 0 R >>");
        object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream");
    }
    const qsizetype xref = pdf.size();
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
    // 1 catalogue, 2 page tree, 3 font, 4 image, then a page and its content per page.
    QByteArray kids;
    for (qsizetype page = 0; page < pages.size(); ++page)
        kids += QByteArray::number(5 + 2 * page) + " 0 R ";
    QByteArray catalogue = "<< /Type /Catalog /Pages 2 0 R";
    if (!deck.pageLabels.isEmpty())
        catalogue += " /PageLabels << /Nums [" + deck.pageLabels + "] >>";
    object(catalogue + " >>");
    QByteArray tree = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size());
    if (deck.imageInPageTree)
        tree += " /Resources << /Font << /F1 3 0 R >> /XObject << /Im0 4 0 R >> >>";
    object(tree + " >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    object(QByteArray(kTestPdfImage, sizeof kTestPdfImage - 1));
    for (const TestPdf::DeckPage &page : pages) {
        const QByteArray height = QByteArray::number(page.mediaBox.height());
        QByteArray content;
        const bool drawsImage = deck.imageInPageTree || page.image;
        if (drawsImage)
            content += "q 100 0 0 100 62 100 cm /Im0 Do Q\n";
        content += "BT /F1 18 Tf\n";
        int y = int(page.mediaBox.height()) - 72;
        for (const QString &line : page.lines) {
            content += "1 0 0 1 62 " + QByteArray::number(y) + " Tm " + pdfString(line) + " Tj\n";
            y -= 30;
        }
        content += "ET\n";
        QByteArray dictionary = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 "
            + QByteArray::number(page.mediaBox.width()) + " " + height + "]";
        if (!deck.imageInPageTree) {
            dictionary += " /Resources << /Font << /F1 3 0 R >>";
            if (page.image)
                dictionary += " /XObject << /Im0 4 0 R >>";
            dictionary += " >>";
        }
        object(dictionary + " /Contents " + QByteArray::number(offsets.size() + 2) + " 0 R >>");
        object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream");
    }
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
    return file.write(pdf) == pdf.size() && file.flush();
}

QStringList TestPdf::pageLines(int page)
{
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
