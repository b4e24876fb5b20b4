#include "TestPdf.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>

namespace test {

namespace {

bool writeTo(QIODevice *device, int pageCount, const TestPdf::PageText &text)
{
    QPdfWriter writer(device);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    writer.setResolution(72); // one device unit = one PDF point
    writer.setCreator(QStringLiteral("Varnel tests"));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(18);
    painter.setFont(font);
    const int lineHeight = 30;
    for (int page = 1; page <= std::max(1, pageCount); ++page) {
        if (page > 1 && !writer.newPage())
            return false;
        const QStringList lines = text ? text(page) : TestPdf::pageLines(page);
        int y = 40;
        for (const QString &line : lines) {
            painter.drawText(QPointF(20, y), line);
            y += lineHeight;
        }
        // A framed box so that rendered pages have something besides text.
        painter.drawRect(QRectF(20, y, 300, 120));
    }
    return painter.end();
}

} // namespace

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
    if (!writeTo(&file, pageCount, text))
        return false;
    return file.flush();
}

QByteArray TestPdf::bytes(int pageCount, const PageText &text)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!writeTo(&buffer, pageCount, text))
        return {};
    buffer.close();
    return data;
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
