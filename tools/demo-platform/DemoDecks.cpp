/*
 * Writes two kinds of PDF by hand into a byte array, one with text and vector figures and one with
 * page-sized pictures. Both public functions clamp the page count and hand buildDeck a callback
 * that adds the objects of one page to a PdfBuilder and returns the page object's number.
 * buildDeck reserves objects 1 and 2, collects these numbers, fills in the page tree and lets the
 * builder lay out the file with its offset table. Content depends on nothing but the id, the page
 * number and the page count, so the same request gives the same drawing.
 */
#include "DemoDecks.h"

#include <QImage>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace demo {

namespace decks_detail {

// In PDF points of 1/72 inch: 11 x 72 = 792 and 8.5 x 72 = 612. The origin is the lower left
// corner, so y grows upwards.
constexpr double pageWidth = 792; // landscape slides, 11 x 8.5 in
constexpr double pageHeight = 612;

// Fixed notation, because PDF has no exponent form for numbers, and QByteArray::number ignores the
// locale, so the decimal sign stays a dot. One third becomes 0.33.
QByteArray pdfNumber(double value)
{
    return QByteArray::number(value, 'f', 2);
}

// A PDF text string: only printable ASCII and the Symbol font's codes reach here.
QByteArray literal(const QByteArray &text)
{
    // Parentheses delimit a PDF string and the backslash escapes, so each of the three gets a
    // backslash: f(x) becomes (f\(x\)).
    QByteArray out = "(";
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + ")";
}

// Builds the file from its objects; object 1 is the catalogue, 2 the page tree.
class PdfBuilder
{
public:
    // Returns the object's number, counted from 1, for use in references such as "4 0 R". Numbers
    // follow the order of the calls, so they stay valid as more objects are added.
    int add(const QByteArray &object)
    {
        m_objects.append(object);
        return int(m_objects.size());
    }
    // Replaces an object added earlier; id must be a number that add returned, as there is no
    // range check.
    void set(int id, const QByteArray &object) { m_objects[id - 1] = object; }

    QByteArray finish() const
    {
        // The comment line with four bytes above 127 tells transfer tools that the file is binary.
        QByteArray pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
        QList<qsizetype> offsets;
        for (qsizetype i = 0; i < m_objects.size(); ++i) {
            // Taken before the object is appended, since the table must point at the first byte of
            // its "n 0 obj" line.
            offsets.append(pdf.size());
            pdf += QByteArray::number(i + 1) + " 0 obj\n" + m_objects.at(i) + "\nendobj\n";
        }
        const qsizetype xref = pdf.size();
        // The count is one more than the objects because entry 0 heads the list of free objects.
        // Each entry must be exactly 20 bytes, which is why the offsets are padded to ten digits
        // and a space stands before the newline.
        pdf += "xref\n0 " + QByteArray::number(m_objects.size() + 1) + "\n0000000000 65535 f \n";
        for (const qsizetype offset : offsets)
            pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        // The root reference relies on the catalogue having been added first. The number after
        // startxref is the offset of the word xref, where a reader begins.
        pdf += "trailer\n<< /Size " + QByteArray::number(m_objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
            + QByteArray::number(xref) + "\n%%EOF\n";
        return pdf;
    }

private:
    QList<QByteArray> m_objects;
};

// Length counts the data alone; the newline before endstream is not part of it. A wrong length
// would make a reader cut the stream or run past it.
QByteArray pdfStream(const QByteArray &dictionary, const QByteArray &data)
{
    return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Text runs in Helvetica (F1), Helvetica-Bold (F2) and Symbol (F3); a run may be raised or lowered.
struct Run
{
    QByteArray text;
    int font = 1;
    double size = 20;
    double rise = 0;
};

// The position is set once for the line. Showing a run moves the pen by its width, so the next run
// follows without any measuring here, even when font, size or rise change.
QByteArray textLine(double x, double y, const QList<Run> &runs)
{
    QByteArray out = "BT " + pdfNumber(x) + " " + pdfNumber(y) + " Td ";
    for (const Run &run : runs)
        out += "/F" + QByteArray::number(run.font) + " " + pdfNumber(run.size) + " Tf " + pdfNumber(run.rise) + " Ts "
            + literal(run.text) + " Tj ";
    // The rise is part of the graphics state and outlives ET, so it is put back to 0.
    return out + "0 Ts ET\n";
}

// Symbol font codes: a alpha, b beta, l lambda, m mu, p pi, s sigma, S Sigma, \xF2 integral,
// \xA5 infinity, \xB6 partial, \xD6 radical, \xB9 not equal, \xA3 less or equal, \xB4 times.
QList<QList<Run>> formulas()
{
    // A run is text, font, size, rise, and what is left out takes the defaults of Run. In the
    // first formula the integral sign is 30 points and lowered by 4, and its limits are 12 points
    // at -10 and 14. The runs are set one after the other, so the upper limit stands to the right
    // of the lower one.
    return {
        {{"f(x) = ", 1}, {"\xF2", 3, 30, -4}, {"0", 1, 12, -10}, {"1", 1, 12, 14}, {" x", 1}, {"2", 1, 13, 9},
            {" dx = 1/3", 1}},
        {{"e", 1}, {"ip", 3, 14, 10}, {" + 1 = 0", 1}},
        {{"S", 3, 26, -2}, {"n=1", 1, 12, -12}, {"\xA5", 3, 13, 16}, {"  1/n", 1}, {"2", 1, 13, 9}, {" = ", 1},
            {"p", 3}, {"2", 1, 13, 9}, {"/6", 1}},
        {{"det(A ", 1}, {"-", 1}, {" l", 3}, {"I) = 0", 1}},
        {{"p(x) = ", 1}, {"1/(s", 3}, {"\xD6", 3}, {"2p) exp(", 3}, {"-(x", 1}, {" - m", 3}, {")", 1}, {"2", 1, 13, 9},
            {"/2", 1}, {"s", 3}, {"2", 1, 13, 9}, {")", 1}},
        {{"\xB6", 3}, {"u/", 1}, {"\xB6", 3}, {"t = a ", 3}, {"\xB6", 3}, {"2", 1, 13, 9}, {"u/", 1}, {"\xB6", 3},
            {"x", 1}, {"2", 1, 13, 9}},
    };
}

QByteArray plotFigure(double x, double y, double w, double h, int seed)
{
    // The opening q and closing Q save and restore the graphics state, so colours and line widths
    // set here do not reach what is drawn later.
    QByteArray out = "q 0.2 0.2 0.2 RG 1 w ";
    out += pdfNumber(x) + " " + pdfNumber(y) + " m " + pdfNumber(x + w) + " " + pdfNumber(y) + " l S ";
    out += pdfNumber(x) + " " + pdfNumber(y) + " m " + pdfNumber(x) + " " + pdfNumber(y + h) + " l S ";
    out += "0.12 0.37 0.75 RG 2.5 w ";
    for (int i = 0; i <= 80; ++i) {
        const double t = double(i) / 80;
        // The sine is scaled by 0.4 around 0.5 and its factor never exceeds 1 for a seed of 0 or
        // more, so v stays between 0.1 and 0.9 and the curve inside the box. A seed of 3 gives 2 +
        // 3 = 5 half waves.
        const double v = 0.5 + 0.4 * std::sin(t * (2 + seed % 4) * M_PI) * std::exp(-t * (seed % 3));
        // The first point moves the pen and the other 80 extend the same path, which the final S
        // strokes in one go.
        out += pdfNumber(x + t * w) + " " + pdfNumber(y + v * h) + (i == 0 ? " m " : " l ");
    }
    return out + "S Q\n";
}

QByteArray barFigure(double x, double y, double w, double h, int seed)
{
    static constexpr std::array<const char *, 4> colours
        = {"0.12 0.37 0.75", "0.75 0.22 0.17", "0.12 0.52 0.29", "0.95 0.61 0.07"};
    QByteArray out = "q ";
    const int bars = 5;
    for (int i = 0; i < bars; ++i) {
        // The remainder lies in 0 to 1, so a bar is between 0.25 and 0.95 of the height. Seed 1,
        // first bar: 0.37 x 1 x 4 = 1.48, remainder 0.48, v = 0.586, which is about 129 points of
        // 220.
        const double v = 0.25 + 0.7 * std::fmod(0.37 * (i + 1) * (seed + 3), 1.0);
        // Each bar has a slot of w / 5 and leaves 6 points free on both sides: at w = 320 the slot
        // is 64 and the bar 52. The fifth bar takes the first colour again.
        out += QByteArray(colours[size_t(i) % colours.size()]) + " rg " + pdfNumber(x + i * w / bars + 6) + " "
            + pdfNumber(y) + " " + pdfNumber(w / bars - 12) + " " + pdfNumber(v * h) + " re f ";
    }
    out += "0.2 0.2 0.2 RG 1 w " + pdfNumber(x) + " " + pdfNumber(y) + " m " + pdfNumber(x + w) + " " + pdfNumber(y)
        + " l S";
    return out + " Q\n";
}

QByteArray diagramFigure(double x, double y, double w, double h)
{
    // Three boxes joined by arrows: input, model, output.
    QByteArray out = "q 0.12 0.37 0.75 RG 2 w 0.9 0.94 1 rg ";
    // Three boxes of w / 4 and two gaps of half a box add up to w exactly: at 360 that is 3 x 90 +
    // 2 x 45.
    const double bw = w / 4, bh = h / 3, by = y + h / 3;
    for (int i = 0; i < 3; ++i)
        out += pdfNumber(x + i * (bw + bw / 2)) + " " + pdfNumber(by) + " " + pdfNumber(bw) + " " + pdfNumber(bh)
            + " re B ";
    for (int i = 0; i < 2; ++i) {
        // The arrow starts at the middle of box i's right edge and is as long as the gap.
        const double ax = x + i * (bw + bw / 2) + bw, ay = by + bh / 2;
        out += pdfNumber(ax) + " " + pdfNumber(ay) + " m " + pdfNumber(ax + bw / 2) + " " + pdfNumber(ay) + " l S ";
        // The head is a filled triangle, 8 points long and 10 high, with its tip on the next box's
        // left edge.
        out += pdfNumber(ax + bw / 2) + " " + pdfNumber(ay) + " m " + pdfNumber(ax + bw / 2 - 8) + " "
            + pdfNumber(ay + 5) + " l " + pdfNumber(ax + bw / 2 - 8) + " " + pdfNumber(ay - 5) + " l f ";
    }
    return out + "Q\n";
}

// Returns only the drawing operators of one slide; the caller wraps them in a stream and supplies
// fonts F1 to F3. Later operators paint over earlier ones, so the background comes first.
QByteArray lecturePage(qint64 id, int page, int pageCount)
{
    QByteArray content = "q 0.96 0.97 0.99 rg 0 0 " + pdfNumber(pageWidth) + " " + pdfNumber(pageHeight) + " re f Q\n";
    content
        += textLine(48, 548, {{"Lecture " + QByteArray::number(id) + ": slide " + QByteArray::number(page), 2, 26}});
    content += "q 0.12 0.37 0.75 rg 48 536 120 3 re f Q\n";
    const QList<QList<Run>> all = formulas();
    // The six formulas repeat, so page 7 shows the first again. Pages count from 1; page 0 would
    // give a negative index.
    const QList<Run> &formula = all.at((page - 1) % all.size());
    content += textLine(48, 492,
        {{"Key idea " + QByteArray::number(page) + " of " + QByteArray::number(pageCount)
                + ": read the formula, then the figure.",
            1, 18}});
    content += textLine(72, 440, formula);
    // The x closes the number, so a search for lecture1x does not also find lecture10x.
    content += textLine(
        48, 396, {{"Marker lecture" + QByteArray::number(page) + "x helps search; every slide has one.", 1, 14}});
    // Page 1 gets bars, page 2 the diagram, page 3 the plot, and so on in turn. All three keep to
    // the right of x = 400, beside the point list.
    switch (page % 3) {
    case 0:
        content += plotFigure(420, 90, 320, 220, page);
        content += textLine(420, 66, {{"Figure " + QByteArray::number(page) + ": a wave and its decay", 1, 12}});
        break;
    case 1:
        content += barFigure(420, 90, 320, 220, page);
        content += textLine(420, 66, {{"Figure " + QByteArray::number(page) + ": results by group", 1, 12}});
        break;
    default:
        content += diagramFigure(400, 90, 360, 220);
        content += textLine(420, 66, {{"Figure " + QByteArray::number(page) + ": input, model, output", 1, 12}});
        break;
    }
    for (int line = 0; line < 4; ++line)
        content += textLine(48, 330 - 34 * line,
            {{"- point " + QByteArray::number(line + 1) + " on slide " + QByteArray::number(page), 1, 16}});
    content
        += textLine(pageWidth - 90, 24, {{QByteArray::number(page) + " / " + QByteArray::number(pageCount), 1, 11}});
    return content;
}

// The callback may add as many objects as the page needs but must return the number of the page
// object itself. The first two calls of add fix the numbers that the catalogue, the trailer and
// every page's Parent entry rely on.
QByteArray buildDeck(int pageCount, const std::function<int(PdfBuilder &, int page)> &pageObject)
{
    PdfBuilder pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add(QByteArray()); // the page tree, once the pages are known
    QByteArray kids;
    for (int page = 1; page <= pageCount; ++page)
        kids += QByteArray::number(pageObject(pdf, page)) + " 0 R ";
    // In a lecture deck of two pages the contents are objects 3 and 5 and the pages 4 and 6, so
    // Kids holds 4 0 R and 6 0 R.
    pdf.set(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pageCount) + " >>");
    return pdf.finish();
}

// A grey page as a scanner sees it: paper grain, a slight shadow at one edge and lines of dark
// word shapes.
QImage scannedPage(qint64 id, int page)
{
    // A letter page of 8.5 x 11 inches at 100 dots per inch.
    constexpr int width = 850, height = 1100;
    QImage image(width, height, QImage::Format_Grayscale8);
    // A fixed seed makes the page repeatable. The grain, the word widths and the ink all draw from
    // this one generator in turn, so an extra draw anywhere changes everything after it.
    QRandomGenerator random(quint32(id * 1000 + page));
    for (int y = 0; y < height; ++y) {
        uchar *line = image.scanLine(y);
        // Paper is 236 with a grain of -5 to 4, so 231 to 240. The leftmost 30 pixels darken
        // towards the edge, by 30 at x = 0, which gives 201 to 210.
        for (int x = 0; x < width; ++x)
            line[x] = uchar(std::clamp(236 - (x < 30 ? (30 - x) : 0) + int(random.bounded(10)) - 5, 0, 255));
    }
    // Fills a rectangle with uneven ink, up to 20 darker and 19 lighter than shade. It clips at
    // the right and bottom only, so left and top must not be negative.
    const auto block = [&](int left, int top, int w, int h, int shade) {
        for (int y = top; y < std::min(height, top + h); ++y) {
            uchar *line = image.scanLine(y);
            for (int x = left; x < std::min(width, left + w); ++x)
                line[x] = uchar(std::clamp(shade + int(random.bounded(40)) - 20, 0, 255));
        }
    };
    block(90, 90, 420, 26, 40); // a heading
    // Seven rows make a paragraph: the first is indented by 30 and the last stops at 420. The 28th
    // row starts at 160 + 27 x 32 = 1024 and still fits the 1100 pixels.
    for (int row = 0; row < 28; ++row) {
        int x = 90 + (row % 7 == 0 ? 30 : 0);
        const int y = 160 + row * 32;
        const int end = row % 7 == 6 ? 420 : 760;
        while (x < end) {
            // Words are 18 to 87 pixels wide with gaps of 10; the last one is cut at the end of
            // the row.
            const int word = 18 + int(random.bounded(70));
            block(x, y, std::min(word, end - x), 14, 60);
            x += word + 10;
        }
    }
    return image;
}

} // namespace decks_detail

using namespace decks_detail;

QByteArray demoLectureDeck(qint64 id, int pageCount)
{
    pageCount = std::max(1, pageCount);
    return buildDeck(pageCount, [id, pageCount](PdfBuilder &pdf, int page) {
        // Built once and shared by all pages. The keys F1 to F3 must match the font numbers in
        // Run. The three are standard PDF fonts, so no font file is embedded.
        static const QByteArray fonts = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
                                        "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >> "
                                        "/F3 << /Type /Font /Subtype /Type1 /BaseFont /Symbol >> >>";
        // Added before the page, whose dictionary needs the number of this stream.
        const int contents = pdf.add(pdfStream(QByteArray(), lecturePage(id, page, pageCount)));
        return pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + pdfNumber(pageWidth) + " "
            + pdfNumber(pageHeight) + "] /Contents " + QByteArray::number(contents) + " 0 R /Resources << " + fonts
            + " >> >>");
    });
}

QByteArray demoScannedDeck(qint64 id, int pageCount)
{
    pageCount = std::max(1, pageCount);
    return buildDeck(pageCount, [id](PdfBuilder &pdf, int page) {
        const QImage image = scannedPage(id, page);
        QByteArray pixels;
        pixels.reserve(qsizetype(image.width()) * image.height());
        // Copied row by row because QImage pads each row to a multiple of 4 bytes: 850 pixels take
        // 852 bytes. Copying the whole buffer would slant the picture, as the PDF expects rows
        // without padding.
        for (int y = 0; y < image.height(); ++y)
            pixels.append(reinterpret_cast<const char *>(image.constScanLine(y)), image.width());
        // qCompress writes a zlib stream after a 4-byte length: FlateDecode reads the stream.
        const QByteArray flate = qCompress(pixels, 6).mid(4);
        const int picture = pdf.add(pdfStream("/Type /XObject /Subtype /Image /Width "
                + QByteArray::number(image.width()) + " /Height " + QByteArray::number(image.height())
                + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
            flate));
        // A PDF image fills a square of 1 x 1, so the matrix stretches it to the page of 612 x 792
        // points. The name Scan must match the key in the page's resources.
        const int contents = pdf.add(pdfStream(QByteArray(), "q 612 0 0 792 0 0 cm /Scan Do Q"));
        return pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + QByteArray::number(contents)
            + " 0 R /Resources << /XObject << /Scan " + QByteArray::number(picture) + " 0 R >> >> >>");
    });
}

} // namespace demo
