/*
 * Turns a note into rich text in which formulas become image objects and the text around them
 * stays plain. attributedText() walks the scanned formulas in order and asks drawKept() for each
 * drawing, which is taken from the cache or drawn and then stored. The formulas of one call share
 * a pixel budget that a cached drawing is charged to as well, so cache hits do not stretch the
 * caps. The cache outlives the call and has no lock.
 */
#include "rendering/NotePreview.h"

#include "rendering/FormulaImage.h"
#include "rendering/FormulaObject.h"
#include "rendering/MathRichText.h"
#include "rendering/MathTypesetter.h"
#include "rendering/NoteFormulaScan.h"

#include <QCache>

namespace rendering::MathTypesetter {

namespace {

// A formula as drawn for the preview, and the pixels its drawing took from the note's budget.
struct KeptFormula
{
    // Empty when draw() gave no image; that result is kept too, so the same formula is not tried
    // again on the next redraw.
    std::optional<FormulaImage> image;
    qreal pixels = 0;
};

// The preview is drawn again after every pause in typing, yet only the formulas typed since
// changed: drawings are kept by everything that shapes them, least recently used dropped first.
QCache<QString, KeptFormula> &keptFormulas()
{
    static QCache<QString, KeptFormula> cache(MathRichText::kCacheKilobytes);
    return cache;
}

std::optional<FormulaImage> drawKept(const QString &latex, const QFont &font, const QColor &label, qreal pixelRatio,
    const std::shared_ptr<qreal> &budget)
{
    const QString key = MathRichText::drawingStyleKey(font, label, pixelRatio) + latex;
    const qreal before = *budget;
    constexpr qreal kUncut = MathRichText::kExactDrawingBudget;
    // A hit counts only if its pixels still fit under kUncut. With 100 pixels left and a kept
    // drawing of 150, draw() decides instead, using the real budget.
    if (const KeptFormula *kept = keptFormulas().object(key); kept && before + kept->pixels <= kUncut) {
        *budget += kept->pixels;
        return kept->image;
    }
    std::optional<FormulaImage> image
        = FormulaImage::draw(latex, font, label, MathStyle::Inline, pixelRatio, budget, MathRichText::kMaxNotePixels);
    // The key does not name the budget, so a drawing that ends above kUncut, where earlier
    // formulas may have shaped the result, is not stored.
    if (*budget <= kUncut) {
        // The cost is in whole kilobytes but at least 1, so small images and failures also count
        // toward the limit: 1500 bytes cost 1, 10240 bytes cost 10.
        const qsizetype kilobytes = std::max<qsizetype>(1, (image ? image->image.sizeInBytes() : 0) / 1024);
        keptFormulas().insert(key, new KeptFormula {image, *budget - before}, kilobytes);
    }
    return image;
}

} // namespace

void clearPreviewCache()
{
    keptFormulas().clear();
}

RichText attributedText(const QString &note, const QFont &font, const QColor &label, qreal pixelRatio)
{
    RichText output;
    QTextCharFormat plain;
    plain.setFont(font);
    plain.setForeground(label);
    QFont displayFont = font;
    // A font sized in points reports a pixel size of -1, so the unit in use is the one scaled: 20
    // pixels become 23.
    if (font.pixelSize() > 0)
        displayFont.setPixelSize(std::max(1, qRound(font.pixelSize() * 1.15)));
    else
        displayFont.setPointSizeF(font.pointSizeF() * 1.15);
    const auto budget = std::make_shared<qreal>(0);
    qsizetype runStart = 0;
    qsizetype drawn = 0;
    for (const NoteFormula &formula : scanNoteFormulas(note)) {
        MathRichText::appendPlain(output, note.mid(runStart, formula.start - runStart), plain);
        runStart = formula.end;
        const QFont &formulaFont = formula.display ? displayFont : font;
        std::optional<FormulaImage> image;
        if (++drawn <= MathRichText::kMaxNoteFormulas) {
            image = drawKept(note.mid(formula.contentStart, formula.contentEnd - formula.contentStart), formulaFont,
                label, pixelRatio, budget);
        }
        const QString whole = note.mid(formula.start, formula.length());
        // No image, whether from a failure or from the cap on count, leaves the source with its
        // delimiters; an image of empty size adds nothing.
        if (!image)
            MathRichText::appendPlain(output, whole, plain);
        else if (!image->size.isEmpty())
            output.appendObject(FormulaObject::format(image->image, image->size, image->depth(), formulaFont, whole));
    }
    MathRichText::appendPlain(output, note.mid(runStart), plain);
    return output;
}

} // namespace rendering::MathTypesetter
