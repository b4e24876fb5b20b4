/*
 * Turns a note's source text into rich text in which formulas appear as images, and turns
 * displayed text back into source. `attributedText` scans the source, copies the plain stretches
 * and asks `formulaAttachment` for a picture of each formula the selection does not touch, while
 * recording segments that pair source ranges with displayed ones. Drawings come from a
 * process-wide cache where possible, and one pixel budget is shared by the formulas of a render.
 * For a document that has since been edited, `sourceText` and `displayedSegments` rebuild the
 * source and the segments from its runs. `displayOffset` and `sourceOffset` then carry positions
 * across, relying on the segments being in order.
 */
#include "rendering/MathRichText.h"

#include "rendering/FormulaImage.h"
#include "rendering/FormulaObject.h"
#include "rendering/MathTypesetter.h"
#include "rendering/NoteFormulaScan.h"

#include <QCache>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>

#include <cmath>

namespace rendering::MathRichText {

namespace richDetail {

// `QTextDocument` does not hand these characters back as they were put in, so `appendPlain` stores
// them in another form.
bool rewrittenByDocument(QChar c)
{
    return c == u'\r' || c == QChar::ParagraphSeparator || c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1;
}

QTextCharFormat textFormat(const QFont &font, const QColor &color)
{
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(color);
    return format;
}

// A selection counts when it shares at least one character with the formula: 7 to 12 against a
// formula at 5 to 9 overlaps by 2. A bare caret has no length and never overlaps, so it is tested
// separately and counts at both edges too, here at 5 and at 9.
bool underCaret(const MathTypesetter::NoteFormula &formula, const std::optional<Selection> &selection)
{
    if (!selection)
        return false;
    const qsizetype overlap
        = std::min(selection->location + selection->length, formula.end) - std::max(selection->location, formula.start);
    if (overlap > 0)
        return true;
    return selection->length == 0 && formula.start <= selection->location && selection->location <= formula.end;
}

} // namespace richDetail

using namespace richDetail;

// Each character the document would change becomes an object of zero size that carries the
// character as its source. `sourceText` can then restore it, and since one character still stands
// for one, displayed and source lengths stay equal, which the plain segments in `attributedText`
// depend on.
void appendPlain(RichText &output, const QString &text, const QTextCharFormat &format)
{
    qsizetype chunk = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!rewrittenByDocument(text[i]))
            continue;
        output.append(text.mid(chunk, i - chunk), format);
        output.appendObject(FormulaObject::format(QImage(), QSizeF(0, 0), 0, format.font(), QString(text[i])));
        chunk = i + 1;
    }
    output.append(text.mid(chunk), format);
}

namespace richDetail {

// A formula's attachment as drawn, and the pixels its drawing took from the note's budget.
struct DrawnAttachment
{
    QImage image;
    QSizeF size;
    qreal descent = 0;
    // Charged again on each reuse, so the budget moves as if the formula had been drawn anew.
    qreal pixels = 0;
    bool shownAsSource = false; // past a cap of its own
    QTextCharFormat format; // the object format, made once: a keystroke re-renders every formula
};

// Every keystroke renders the whole note again, yet only the formula being typed changes: drawn
// attachments are kept by everything that shapes them, least recently used dropped first.
QCache<QString, DrawnAttachment> &drawnAttachments()
{
    // The limit is in kilobytes, so the cost given with each insert must be in kilobytes as well.
    static QCache<QString, DrawnAttachment> cache(kCacheKilobytes);
    return cache;
}

// The whole source is part of the key because the kept format carries it: two formulas with the
// same content but different delimiters must not share an entry, or one would turn back into the
// other's source.
QString attachmentKey(const QString &latex, const QString &wholeSource, const Style &style)
{
    return drawingStyleKey(style.font, style.label, style.pixelRatio) + latex + QChar(0x1F) + wholeSource;
}

RichText attachmentText(const QTextCharFormat &format)
{
    RichText attachment;
    attachment.appendObject(format);
    return attachment;
}

} // namespace richDetail

// Remembers the last style, since the formulas of one render share it and the key would otherwise
// be rebuilt for each. A built key contains separators and is never empty, so an empty one marks
// the first call.
QString drawingStyleKey(const QFont &font, const QColor &label, qreal pixelRatio)
{
    struct StylePart
    {
        QFont font;
        QColor label;
        qreal pixelRatio = 0;
        QString key;
    };
    static StylePart last;
    if (last.key.isEmpty() || last.font != font || last.label != label || last.pixelRatio != pixelRatio) {
        last = {font, label, pixelRatio,
            font.key() + QChar(0x1F) + QString::number(label.rgba64(), 16) + QChar(0x1F)
                + QString::number(pixelRatio) + QChar(0x1F)};
    }
    return last.key;
}

void clearAttachmentCache()
{
    drawnAttachments().clear();
}

// No result means the caller should show the source. A null budget turns counting off: a kept
// drawing may still be used, but nothing new is stored.
std::optional<RichText> formulaAttachment(
    const QString &latex, const QString &wholeSource, const Style &style, const std::shared_ptr<qreal> &budget)
{
    const qreal before = budget ? *budget : 0;
    const QString key = attachmentKey(latex, wholeSource, style);
    // A kept drawing is only reused where the note's budget leaves it exactly as it was drawn:
    // near the caps the typesetter shows parts as source, so those are drawn afresh.
    if (const DrawnAttachment *kept = drawnAttachments().object(key);
        kept && before + kept->pixels <= kExactDrawingBudget) {
        if (budget)
            *budget += kept->pixels;
        if (kept->shownAsSource)
            return std::nullopt;
        return attachmentText(kept->format);
    }
    // The cost of this drawing is read afterwards as the budget's growth since `before`.
    const std::optional<FormulaImage> typeset = FormulaImage::draw(
        latex, style.font, style.label, MathTypesetter::MathStyle::Inline, style.pixelRatio, budget, kMaxNotePixels);
    if (!typeset) {
        // Within the budget the formula failed a cap of its own, and will again.
        if (budget && *budget <= kExactDrawingBudget) {
            // Remembers the failure without an image at the lowest cost, along with the pixels
            // spent before it failed, so a later hit charges the same amount and skips the
            // attempt.
            drawnAttachments().insert(key, new DrawnAttachment {QImage(), QSizeF(), 0, *budget - before, true, {}}, 1);
        }
        return std::nullopt;
    }
    const QFontMetricsF metrics(style.font);
    // Adds 2 on each side, and makes the image at least 8 wide and one text line high. A formula
    // of 10.2 by 9 in a font 15 high gets 11 + 4 = 15 by 15.
    const QSizeF size(std::max(std::ceil(typeset->size.width()) + 4, 8.0),
        std::max(std::ceil(typeset->size.height()), metrics.height()));
    // Pixel sizes are rounded up so that no edge is cut: 15 at a ratio of 1.5 is 22.5 and becomes
    // 23.
    QImage image(int(std::ceil(size.width() * style.pixelRatio)), int(std::ceil(size.height() * style.pixelRatio)),
        QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    image.setDevicePixelRatio(style.pixelRatio);
    image.fill(Qt::transparent);
    if (!typeset->image.isNull()) {
        // The painter's own block ends the painting before the image is copied into the format
        // below.
        QPainter painter(&image);
        painter.drawImage(QRectF(QPointF(2, 0), typeset->size), typeset->image);
    }
    DrawnAttachment drawn {image, size, metrics.descent(), budget ? *budget - before : 0, false,
        FormulaObject::format(image, size, metrics.descent(), style.font, wholeSource)};
    if (budget && *budget <= kExactDrawingBudget) {
        const qsizetype kilobytes = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
        // The cache owns the new entry and deletes it at once if it costs more than the whole
        // limit, so the return below reads the local `drawn` instead. An image of 23 by 23 pixels
        // at 4 bytes each takes 2116 bytes and costs 2.
        drawnAttachments().insert(key, new DrawnAttachment(drawn), kilobytes);
    }
    return attachmentText(drawn.format);
}

// If the scan finds a formula at 2 to 5 in `a $x$ b`, the segments are source 0 to 2 shown at 0 to
// 2, source 2 to 5 shown as the one character at 2, and source 5 to 7 shown at 3 to 5. Without a
// selection no formula is held back as source.
Rendered attributedText(const QString &source, std::optional<Selection> selection, const Style &style)
{
    Rendered rendered;
    const QTextCharFormat plain = textFormat(style.font, style.label);
    const QTextCharFormat tinted = textFormat(style.font, style.tint);
    qsizetype runStart = 0;
    const auto appendRun = [&](qsizetype end) {
        if (end <= runStart)
            return;
        const qsizetype displayed = rendered.text.length();
        appendPlain(rendered.text, source.mid(runStart, end - runStart), plain);
        rendered.segments.append({runStart, end - runStart, displayed, end - runStart, false});
    };
    // Starts at zero for each render, and formulas draw on it in source order, so the later ones
    // are the first to run short.
    const auto budget = std::make_shared<qreal>(0);
    qsizetype drawn = 0;
    for (const MathTypesetter::NoteFormula &formula : MathTypesetter::scanNoteFormulas(source)) {
        appendRun(formula.start);
        const qsizetype displayed = rendered.text.length();
        const QString whole = source.mid(formula.start, formula.length());
        std::optional<RichText> attachment;
        const bool caret = underCaret(formula, selection);
        // The caret test comes first, so a formula being edited does not use up one of the counted
        // places. One that fails to draw does.
        if (!caret && ++drawn <= kMaxNoteFormulas) {
            attachment = formulaAttachment(
                source.mid(formula.contentStart, formula.contentEnd - formula.contentStart), whole, style, budget);
        }
        if (attachment) {
            rendered.text.append(*attachment);
            rendered.segments.append({formula.start, formula.length(), displayed, 1, true});
        } else {
            // Shown as source, a formula is as long on screen as in the note, so its segment is
            // marked plain and offsets inside it map character by character.
            appendPlain(rendered.text, whole, caret ? tinted : plain);
            rendered.segments.append({formula.start, formula.length(), displayed, formula.length(), false});
        }
        runStart = formula.end;
    }
    appendRun(source.size());
    return rendered;
}

QString sourceText(const RichText &displayed)
{
    QString source;
    for (const RichText::Piece &piece : displayed.pieces()) {
        // A piece may hold several object characters in one format, and each stands for the full
        // source.
        if (FormulaObject::isFormula(piece.format))
            source += FormulaObject::source(piece.format).repeated(piece.text.size());
        else
            source += piece.text;
    }
    return source;
}

namespace richDetail {

// Walks the displayed document's runs: `formula` for each object character with its source,
// `plain` for each other stretch (a block break counts as one "\n").
template <typename Formula, typename Plain>
void walkDocument(const QTextDocument &document, Formula formula, Plain plain)
{
    bool firstBlock = true;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // The break goes between blocks, so three blocks give two newlines and none at either end.
        if (!firstBlock)
            plain(QStringView(u"\n"));
        firstBlock = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            const QString text = fragment.text();
            // Text typed next to a formula may carry its format over; only object characters are
            // formulas.
            if (FormulaObject::isFormula(format)) {
                const QString source = FormulaObject::source(format);
                // Start of the plain text not yet handed on. A fragment of object, `ab`, object
                // gives a formula, the stretch `ab` from 1 to 3, then a formula, with nothing left
                // over at the end.
                qsizetype plainFrom = 0;
                for (qsizetype i = 0; i < text.size(); ++i) {
                    if (text[i] != QChar::ObjectReplacementCharacter)
                        continue;
                    if (i > plainFrom)
                        plain(QStringView(text).mid(plainFrom, i - plainFrom));
                    formula(source);
                    plainFrom = i + 1;
                }
                if (plainFrom < text.size())
                    plain(QStringView(text).mid(plainFrom));
            } else {
                plain(QStringView(text));
            }
        }
    }
}

} // namespace richDetail

QString sourceText(const QTextDocument &displayed)
{
    QString source;
    walkDocument(
        displayed, [&](const QString &formula) { source += formula; }, [&](QStringView text) { source += text; });
    return source;
}

QList<Segment> displayedSegments(const QTextDocument &displayed)
{
    QList<Segment> segments;
    qsizetype sourceAt = 0;
    qsizetype displayAt = 0;
    walkDocument(
        displayed,
        [&](const QString &formula) {
            // A character that `appendPlain` stored as an object also arrives here and gets a
            // segment of length 1 on both sides, so offsets come out the same as from a plain
            // segment.
            segments.append({sourceAt, formula.size(), displayAt, 1, true});
            sourceAt += formula.size();
            displayAt += 1;
        },
        [&](QStringView text) {
            // Neighbouring plain stretches are joined, so block breaks and format changes do not
            // add segments.
            if (!segments.isEmpty() && !segments.last().isFormula) {
                segments.last().sourceLength += text.size();
                segments.last().displayLength += text.size();
            } else {
                segments.append({sourceAt, text.size(), displayAt, text.size(), false});
            }
            sourceAt += text.size();
            displayAt += text.size();
        });
    return segments;
}

// With the segments of `a $x$ b`, source 4 lies inside the formula and gives 2, just before its
// image; source 5 is its end and gives 3; source 6 gives 4. An offset shared by two segments is
// answered by the first, and one outside them all gives the displayed length.
qsizetype displayOffset(qsizetype sourceOffset, qsizetype displayedLength, const QList<Segment> &segments)
{
    for (const Segment &segment : segments) {
        if (sourceOffset < segment.sourceLocation || sourceOffset > segment.sourceEnd())
            continue;
        if (segment.isFormula)
            return sourceOffset < segment.sourceEnd() ? segment.displayLocation : segment.displayEnd();
        return segment.displayLocation + (sourceOffset - segment.sourceLocation);
    }
    return displayedLength;
}

// The reverse mapping: in the same example, display 2 gives source 2, display 3 jumps to 5 and
// display 4 gives 6. Offsets past the last segment give the end of the source, or 0 when there are
// no segments.
qsizetype sourceOffset(qsizetype displayOffset, const QList<Segment> &segments)
{
    for (const Segment &segment : segments) {
        if (displayOffset < segment.displayLocation || displayOffset > segment.displayEnd())
            continue;
        if (segment.isFormula)
            return displayOffset < segment.displayEnd() ? segment.sourceLocation : segment.sourceEnd();
        return segment.sourceLocation + (displayOffset - segment.displayLocation);
    }
    return segments.isEmpty() ? 0 : segments.last().sourceEnd();
}

} // namespace rendering::MathRichText
