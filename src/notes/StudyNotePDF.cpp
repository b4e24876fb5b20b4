/*
 * Renders a note's text and strokes to PDF bytes in memory and then writes them under a generated
 * name. exportNote drives the sequence: it trims the text, rejects a note without content, settles
 * the folder, calls renderData and hands the bytes to the atomic write. Within renderData one
 * TextPages object carries the page index and the vertical position through the whole text, so
 * plain paragraphs and paragraphs with formulas flow down the same pages. The handwriting page
 * comes last and takes its number from the count of text pages. Every position relies on the
 * writer's 72 dpi resolution, where one unit is one point.
 */
#include "notes/StudyNotePDF.h"

#include "core/Alphanumeric.h"
#include "core/AtomicFile.h"
#include "core/Graphemes.h"
#include "rendering/FormulaObject.h"
#include "rendering/NoteFormulaScan.h"
#include "rendering/NotePreview.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <sys/stat.h>
#include <unistd.h>

namespace notes::StudyNotePDF {

namespace note_pdf_detail {

constexpr qreal lineSpacing = 3;
constexpr qreal paragraphSpacing = 8;
// The handwriting image is rendered at twice its size, but never larger than this on a side.
constexpr qreal maxImageSide = 4096;

QString tr(const char *text)
{
    return QCoreApplication::translate("notes::StudyNotePDF", text);
}

QFont systemFont(qreal pixels, QFont::Weight weight)
{
    // Pixel sizes are point sizes here, because renderData sets the writer to 72 dpi. The cast
    // below drops any fraction of the size.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(int(pixels));
    font.setWeight(weight);
    return font;
}

const QColor darkGray(85, 85, 85);
const QColor lightGray(170, 170, 170);

bool isAllowedInFileName(char32_t scalar)
{
    if (scalar == U' ' || scalar == U'-' || scalar == U'_')
        return true;
    return core::isAlphanumeric(scalar);
}

QString keptCharacters(const QString &title)
{
    QString kept;
    kept.reserve(title.size());
    // Going by code points tests a character outside the basic plane once, as a whole, rather than
    // as two surrogate halves.
    for (char32_t scalar : title.toUcs4()) {
        if (isAllowedInFileName(scalar))
            kept.append(QString::fromUcs4(&scalar, 1));
    }
    return kept;
}

QString trimmedSpaces(const QString &text)
{
    qsizetype start = 0, end = text.size();
    while (start < end && text[start] == u' ')
        ++start;
    while (end > start && text[end - 1] == u' ')
        --end;
    return text.mid(start, end - start);
}

// The longest run of whole clusters from the start whose UTF-8 form fits `bytes`.
QString prefixWithinBytes(const QString &text, qsizetype bytes)
{
    core::GraphemeWalker walker(text);
    qsizetype used = 0;
    qsizetype end = 0;
    for (qsizetype i = 0; i < walker.count(); ++i) {
        used += walker.at(i).toUtf8().size();
        // The first cluster that overflows ends the search, even if a shorter one follows. With a
        // limit of 2 bytes, "aé" counts 1, then 3, so only "a" is kept. A limit below 1 gives an
        // empty string.
        if (used > bytes)
            break;
        end = walker.offset(i + 1);
    }
    return text.left(end);
}

// Lays the text out over pages. Each page is begun only when a line is about to be placed on it.
class TextPages
{
public:
    TextPages(QPdfWriter &writer, QPainter &painter, const QString &title, const QDateTime &date)
        : m_writer(writer), m_painter(painter), m_title(title), m_date(date)
    { }

    bool draw(const QString &text);
    // Gives 0 until a line has been placed, since the index starts at -1.
    int pages() const { return m_page + 1; }

private:
    void place(const QTextLine &line);
    // Starts a new page when a line of `height` does not fit, then gives the line's top.
    qreal lineTop(qreal height);
    // A paragraph with formulas, typeset as the editor's preview shows it.
    void drawTypeset(const QString &paragraph, const QFont &body);

    QPdfWriter &m_writer;
    QPainter &m_painter;
    // Title and date are held by reference, so both must outlive this object.
    const QString &m_title;
    const QDateTime &m_date;
    int m_page = -1;
    qreal m_y = 0;
    // False on a fresh page; it lets a line taller than the page be placed there instead of
    // starting one page after another.
    bool m_pageHasText = false;
};

void fillWhite(QPainter &painter)
{
    // Must come before anything else on a page, as it paints over the whole area.
    painter.fillRect(QRectF(0, 0, pageWidth, pageHeight), Qt::white);
}

void drawFooter(QPainter &painter, int pageIndex)
{
    painter.setFont(systemFont(9, QFont::Normal));
    painter.setPen(darkGray);
    painter.drawText(footerRect, Qt::AlignLeft | Qt::AlignTop, tr("Page %1").arg(pageIndex + 1));
}

void drawHeader(QPainter &painter, const QString &title, const QDateTime &date)
{
    painter.setFont(systemFont(20, QFont::Bold));
    painter.setPen(Qt::black);
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextWrapAnywhere,
        title.isEmpty() ? tr("Study note") : title);
    painter.setFont(systemFont(11, QFont::Normal));
    painter.setPen(darkGray);
    painter.drawText(dateRect, Qt::AlignLeft | Qt::AlignTop, dateLine(date));
    painter.fillRect(ruleRect, lightGray);
}

// Places the text paragraph by paragraph and gives false as soon as one can't be laid out in full.
// Pages drawn up to then stay in the writer, so the caller has to discard the output.
bool TextPages::draw(const QString &text)
{
    const QFont body = systemFont(16, QFont::Normal);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const QStringList paragraphs = text.split(u'\n');
    for (qsizetype index = 0; index < paragraphs.size(); ++index) {
        QString paragraph = paragraphs[index];
        // Splitting at the line feed leaves the carriage return of a CRLF ending behind; it is
        // dropped so that it isn't laid out as a character.
        if (paragraph.endsWith(u'\r'))
            paragraph.chop(1);
        if (rendering::MathTypesetter::containsFormula(paragraph)) {
            drawTypeset(paragraph, body);
            // Comes on top of the 3 points that follow each line, so paragraphs are 11 points
            // apart. If this passes the bottom of the text area, the next line starts a new page.
            m_y += paragraphSpacing;
            continue;
        }
        QTextLayout layout(paragraph, body);
        layout.setTextOption(option);
        layout.beginLayout();
        qsizetype placed = 0;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The line is only filled once it has a width, so its length can't be tested earlier.
            line.setLineWidth(contentWidth);
            // A blank paragraph passes: its one line has length 0, but its start, 0, is not below
            // the size, 0. It therefore takes up a line's height on the page.
            if (line.textLength() < 1 && line.textStart() < paragraph.size())
                return false; // a line that takes nothing would never end
            placed += line.textLength();
            line.setPosition(QPointF(0, 0));
        }
        layout.endLayout();
        // The whole paragraph is checked before any of its lines is drawn; characters left over
        // fail the export.
        if (placed != paragraph.size())
            return false;
        m_painter.setPen(Qt::black);
        for (int i = 0; i < layout.lineCount(); ++i)
            place(layout.lineAt(i));
        m_y += paragraphSpacing;
    }
    return true;
}

// Lays the paragraph out in a document of its own and copies it to the page line by line. Page
// breaks therefore fall between lines, and a formula line takes the height it needs.
void TextPages::drawTypeset(const QString &paragraph, const QFont &body)
{
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(body);
    document.setTextWidth(contentWidth);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    rendering::FormulaObject::install(&document);
    QTextCursor cursor(&document);
    // Twice the pixels of a point, so the formulas stay sharp when the page is zoomed or printed.
    rendering::MathTypesetter::attributedText(paragraph, body, Qt::black, 2).writeTo(cursor);
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Line rectangles are relative to their block; adding the block's corner gives document
        // coordinates, which the clip and the shift below need.
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        const QTextLayout *lines = block.layout();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const QRectF area = line.rect().translated(origin);
            // Asked before the painter is shifted and clipped, because it may begin a page and
            // draw the header and footer at their page positions.
            const qreal top = lineTop(area.height());
            // The whole document drawn through a window onto this one line.
            m_painter.save();
            // A line at document height 40 that belongs at 300 on the page moves everything by
            // 260, so the clip from 40 to 60 lands on 300 to 320.
            m_painter.translate(margin, top - area.top());
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = QRectF(0, area.top(), contentWidth + 1, area.height());
            context.palette.setColor(QPalette::Text, Qt::black);
            // The clip in the context only tells the layout what it may skip; this one cuts off
            // the neighbouring lines.
            m_painter.setClipRect(context.clip);
            layout->draw(&m_painter, context);
            m_painter.restore();
            m_y += area.height() + lineSpacing;
            m_pageHasText = true;
        }
    }
}

qreal TextPages::lineTop(qreal height)
{
    // The text area ends at 769.8. A line of 20 at height 755 would reach 775, so it opens a new
    // page and gets the top 48 there.
    const bool fits = m_page >= 0 && (m_y + height <= textBottom || !m_pageHasText);
    if (!fits) {
        // The writer already starts on its first page; calling newPage for it would leave an empty
        // page in front.
        if (m_page >= 0)
            m_writer.newPage();
        ++m_page;
        fillWhite(m_painter);
        if (m_page == 0)
            drawHeader(m_painter, m_title, m_date);
        drawFooter(m_painter, m_page);
        // The header and footer leave a grey pen behind, and the line about to be drawn must be
        // black.
        m_painter.setPen(Qt::black);
        m_y = m_page == 0 ? firstTextTop : laterTextTop;
        m_pageHasText = false;
    }
    return m_y;
}

void TextPages::place(const QTextLine &line)
{
    const qreal height = line.height();
    // Drawing adds the line's own position to the point given, so it is subtracted to put the line
    // exactly at the margin and the top.
    line.draw(&m_painter, QPointF(margin, lineTop(height)) - line.position());
    m_y += height + lineSpacing;
    m_pageHasText = true;
}

// Draws the strokes as an image on the current page. The bounds must have a positive width and
// height, which renderData checks before the call.
void drawHandwritingPage(
    QPainter &painter, const QString &title, const QDateTime &date, const NoteDrawing &drawing, int pageIndex)
{
    fillWhite(painter);
    drawHeader(painter, title, date);
    drawFooter(painter, pageIndex);
    painter.setFont(systemFont(15, QFont::DemiBold));
    painter.setPen(darkGray);
    painter.drawText(handwritingHeadingRect, Qt::AlignLeft | Qt::AlignTop, tr("Handwriting"));

    const QRectF bounds = drawing.bounds();
    // Bounds of 400 x 300 keep the factor 2 and give 800 x 600 pixels; at 8000 x 2000 the factor
    // drops to 0.512 and gives 4096 x 1024.
    const qreal scale = std::min(2.0, maxImageSide / std::max(bounds.width(), bounds.height()));
    // At least one pixel each way, because a very flat drawing could round to 0 and a QImage
    // without area can't be painted on.
    QImage image(QSize(std::max(1, qRound(bounds.width() * scale)), std::max(1, qRound(bounds.height() * scale))),
        QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image is drawn onto the page.
        QPainter imagePainter(&image);
        imagePainter.scale(scale, scale);
        // Applied after the scale, so the shift is in drawing units and the top-left of the bounds
        // lands on pixel 0, 0.
        imagePainter.translate(-bounds.topLeft());
        drawing.render(imagePainter);
    }
    painter.drawImage(handwritingTarget(bounds), image);
}

} // namespace note_pdf_detail

using namespace note_pdf_detail;

QString dateLine(const QDateTime &date)
{
    const QLocale locale;
    return tr("Study note · %1")
        .arg(locale.toString(date.date(), QLocale::LongFormat) + QStringLiteral(", ")
            + locale.toString(date.time(), QLocale::ShortFormat));
}

QRectF handwritingTarget(const QRectF &drawingBounds)
{
    // Bounds of 998.4 x 300 are twice the box's width of 499.2, so the factor is 0.5 and the
    // result 499.2 x 150. The 1.0 keeps small drawings at their size.
    const qreal scale = std::min(
        {1.0, handwritingBox.width() / drawingBounds.width(), handwritingBox.height() / drawingBounds.height()});
    return QRectF(handwritingBox.topLeft(), drawingBounds.size() * scale);
}

namespace {

QString baseName(const QString &title, const QString &suffix)
{
    const QString kept = trimmedSpaces(keptCharacters(title));
    QString base = kept.isEmpty() ? QString() : core::graphemePrefix(kept, 60);
    // The export suffix takes 50 bytes and leaves 205, so 60 letters of four bytes each are cut to
    // 51. The ".pdf" of a copy leaves 251.
    base = prefixWithinBytes(base, maxFileNameBytes - suffix.toUtf8().size());
    if (base.isEmpty())
        base = tr("Study note");
    return base;
}

} // namespace

QString fileName(const QString &title, const QUuid &id)
{
    const QString suffix = QStringLiteral(" — note-") + id.toString(QUuid::WithoutBraces).toUpper() + u".pdf";
    return baseName(title, suffix) + suffix;
}

QString copyName(const QString &title)
{
    const QString suffix = QStringLiteral(".pdf");
    return baseName(title, suffix) + suffix;
}

// The path is the same for each export of a user and lies in the shared temporary folder, so
// something may already be there. An existing entry is accepted only after the checks below.
core::Result<QString, StudyNoteExportError> exportDirectory()
{
    const QString path = QDir::tempPath() + QStringLiteral("/varnel-notes-") + QString::number(::getuid());
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return core::fail(StudyNoteExportError::writeFailed(QString::fromLocal8Bit(::strerror(errno))));
    struct stat info
    {
    };
    // lstat looks at the entry itself; stat would follow a link and report on its target.
    if (::lstat(native.constData(), &info) != 0)
        return core::fail(StudyNoteExportError::writeFailed(QString::fromLocal8Bit(::strerror(errno))));
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return core::fail(
            StudyNoteExportError::writeFailed(tr("The export folder %1 is not a private folder of yours.").arg(path)));
    // The mask also covers the set-id and sticky bits, so a folder with any of these, or with
    // other permissions than 0700, is reset.
    if ((info.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return core::fail(StudyNoteExportError::writeFailed(QString::fromLocal8Bit(::strerror(errno))));
    return path;
}

// Builds the document in memory. Text that fails to lay out gives an error and no bytes; an empty
// text adds no text page.
core::Result<QByteArray, StudyNoteExportError> renderData(
    const QString &text, const QString &title, const QDateTime &date, const NoteDrawing &drawing)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Makes one painter unit one point, on which the rectangles in the header and the pixel font
    // sizes depend.
    writer.setResolution(72);
    // Qt's PDF engine writes the media box in whole points, so the page is 595 x 842; everything
    // on it is placed on the 595.2 x 841.8 geometry from the top-left corner.
    writer.setPageSize(QPageSize(QSizeF(pageWidth, pageHeight), QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setCreator(QStringLiteral("Varnel"));
    QPainter painter(&writer);
    int count = 0;
    if (!text.isEmpty()) {
        TextPages pages(writer, painter, title, date);
        if (!pages.draw(text)) {
            // Closes the document while the writer and its buffer still exist.
            painter.end();
            return core::fail(StudyNoteExportError::layoutFailed());
        }
        count = pages.pages();
    }
    const QRectF bounds = drawing.bounds();
    if (!drawing.isEmpty() && bounds.width() > 0 && bounds.height() > 0) {
        if (count > 0)
            writer.newPage();
        // The count of text pages is also the zero-based index of this page: after three text
        // pages the footer reads "Page 4".
        drawHandwritingPage(painter, title, date, drawing, count);
    }
    // Ending the painter writes the rest of the PDF into the buffer; without it the bytes returned
    // would be an incomplete file.
    painter.end();
    return bytes;
}

core::Result<QString, StudyNoteExportError> exportNote(const QString &title, const QString &text,
    const NoteDrawing &drawing, const QDateTime &date, const QString &directory)
{
    const QString trimmed = text.trimmed();
    // A note with strokes but blank text passes and gets only the handwriting page.
    if (trimmed.isEmpty() && drawing.isEmpty())
        return core::fail(StudyNoteExportError::empty());
    QString folder = directory;
    if (folder.isEmpty()) {
        CORE_TRY_ASSIGN(folder, exportDirectory());
    }
    CORE_TRY_ASSIGN(const QByteArray bytes, renderData(trimmed, title, date, drawing));
    // The default argument makes a new UUID for each call, so exporting the same note twice gives
    // two names.
    const QString path = folder + u'/' + fileName(title);
    if (core::Result<void, core::FileError> written = core::writeFileAtomically(path, bytes); !written)
        return core::fail(StudyNoteExportError::writeFailed(written.error().reason));
    return path;
}

} // namespace notes::StudyNotePDF
