#include "rendering/NotePreview.h"

#include "rendering/FormulaImage.h"
#include "rendering/FormulaObject.h"
#include "rendering/MathRichText.h"
#include "rendering/NoteFormulaScan.h"

namespace rendering::MathTypesetter {

RichText attributedText(const QString &note, const QFont &font, const QColor &label, qreal pixelRatio)
{
    RichText output;
    QTextCharFormat plain;
    plain.setFont(font);
    plain.setForeground(label);
    QFont displayFont = font;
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
            image = FormulaImage::draw(note.mid(formula.contentStart, formula.contentEnd - formula.contentStart),
                formulaFont, label, MathStyle::Inline, pixelRatio, budget, MathRichText::kMaxNotePixels);
        }
        const QString whole = note.mid(formula.start, formula.length());
        if (!image)
            MathRichText::appendPlain(output, whole, plain);
        else if (!image->size.isEmpty())
            output.appendObject(FormulaObject::format(image->image, image->size, image->depth(), formulaFont, whole));
    }
    MathRichText::appendPlain(output, note.mid(runStart), plain);
    return output;
}

} // namespace rendering::MathTypesetter
