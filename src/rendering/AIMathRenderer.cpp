/*
 * Renders answer text with formulas into RichText and measures the result. For a run,
 * InlineBuilder replaces each formula with a placeholder character, lets the inline Markdown pass
 * style the text, and draws the formulas when that pass calls back for them. The cached functions
 * put a key of style and source in front of the uncached ones and share one cache. A formula that
 * yields no image appears as its source, so the reader still sees its content.
 */
#include "rendering/AIMathRenderer.h"

#include "rendering/AIMath.h"
#include "rendering/FormulaImage.h"
#include "rendering/FormulaObject.h"
#include "rendering/InlineMarkdown.h"

#include <QAbstractTextDocumentLayout>
#include <QCache>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <functional>

namespace rendering::AIMath {

namespace rendererDetail {

// Created on first use and kept in a function-local static, so every function here works on the
// same entries and the same limit.
QCache<QString, RichText> &cache()
{
    static QCache<QString, RichText> entries(kCacheBytes);
    return entries;
}

QString styleKey(const Style &style)
{
    const QFont &font = style.font;
    // A font sized in points reports a pixel size of -1, so the point size is used then.
    const qreal size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    // The colour is written with its alpha, so colours that differ only in opacity get different
    // keys.
    return QString::number(size) + u'|' + QString::number(int(font.weight())) + (font.italic() ? u'i' : u'r') + u'|'
        + font.family() + u'|' + style.color.name(QColor::HexArgb) + u'|' + QString::number(int(style.appearance))
        + u'|' + QString::number(style.pixelRatio) + u'|';
}

RichText cached(const QString &key, const std::function<RichText()> &build)
{
    if (const RichText *found = cache().object(key))
        return *found;
    auto *entry = new RichText(build());
    // Copied before insert, because QCache takes ownership and deletes the entry at once when its
    // cost exceeds the limit; reading it afterwards could touch freed memory. The cost counts the
    // key at two bytes per character and is at least 1.
    const RichText copy = *entry;
    cache().insert(key, entry, std::max<qsizetype>(1, entry->byteCost() + key.size() * 2));
    return copy;
}

QFont scaled(QFont font, qreal factor)
{
    // Scales whichever unit the font was set in. Pixel sizes are whole numbers, so 16 times 1.1
    // becomes 18; the lower bound of 1 is there because QFont rejects a pixel size of 0.
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, qRound(font.pixelSize() * factor)));
    else
        font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

// Serves one build: the formulas, the drawn count and the pixel budget are not reset, so a second
// text on the same object would get wrong formula indexes.
class InlineBuilder
{
public:
    explicit InlineBuilder(const Style &style) : m_style(style) { }

    RichText build(const QString &text)
    {
        QString working;
        QList<qsizetype> placeholders;
        for (const Segment &segment : segments(text)) {
            if (segment.kind == Segment::Kind::Text) {
                working += segment.text;
                continue;
            }
            // The offset must be taken before the character is added. "a $x$ b" becomes "a", a
            // space, the placeholder, a space and "b", with offset 2, and the entry has the same
            // index as its formula in m_formulas.
            placeholders.append(working.size());
            working += QChar::ObjectReplacementCharacter;
            m_formulas.append(segment);
        }
        RichText output;
        AIMarkdown::inlineText(
            output, working, placeholders,
            [this](RichText &out, qsizetype index, const QTextCharFormat &around) { writeFormula(out, index, around); },
            m_style.font, m_style.color);
        // A display formula ends with a line separator, which would leave an empty line below when
        // it comes last.
        output.chopTrailingLineBreaks();
        return output;
    }

private:
    void writeFormula(RichText &output, qsizetype index, const QTextCharFormat &around)
    {
        if (index < 0 || index >= m_formulas.size())
            return;
        const Segment &formula = m_formulas[index];
        const bool display = formula.kind == Segment::Kind::Display;
        QTextCharFormat plain = around;
        // Keeps the surrounding style but drops the link, so line breaks and source text written
        // for a formula are not part of an anchor.
        plain.setAnchor(false);
        plain.setAnchorHref({});
        // Starts a new line only if the output is not already at one, so two display formulas in a
        // row get one break between them, not two.
        if (display && !output.isEmpty() && !output.endsWith(u'\n') && !output.endsWith(QChar::LineSeparator))
            output.append(QString(QChar::LineSeparator), plain);
        const QFont font = display ? scaled(m_style.font, 1.1) : m_style.font;
        std::optional<FormulaImage> image;
        // Counts attempts, not successes: the formula after the last permitted one skips drawing
        // and falls through to its source. All draws get the same m_budget, which makes the pixel
        // cap one for the whole text.
        if (++m_drawn <= kMaxFormulasPerText) {
            image = FormulaImage::draw(formula.text, font, m_style.color,
                display ? MathTypesetter::MathStyle::Display : MathTypesetter::MathStyle::Inline, m_style.pixelRatio,
                m_budget, kMaxTextPixels);
        }
        if (!image) {
            // The source is written with its delimiters, as typed. An image of empty size adds
            // nothing.
            output.append(formula.delimited, plain);
        } else if (!image->size.isEmpty()) {
            output.appendObject(
                FormulaObject::format(image->image, image->size, image->depth(), font, formula.delimited));
        }
        if (display)
            output.append(QString(QChar::LineSeparator), plain);
    }

    Style m_style;
    QList<Segment> m_formulas;
    qsizetype m_drawn = 0;
    std::shared_ptr<qreal> m_budget = std::make_shared<qreal>(0);
};

} // namespace rendererDetail

using namespace rendererDetail;

RichText renderInline(const QString &text, const Style &style)
{
    return InlineBuilder(style).build(text);
}

RichText cachedInline(const QString &text, const Style &style)
{
    return cached(styleKey(style) + text, [&] { return renderInline(text, style); });
}

// Unlike a display formula inside a run, this one uses the font unscaled, adds no line breaks and
// has a pixel budget of its own.
RichText renderDisplay(const QString &source, const Style &style)
{
    RichText output;
    const auto budget = std::make_shared<qreal>(0);
    const std::optional<FormulaImage> image = FormulaImage::draw(
        source, style.font, style.color, MathTypesetter::MathStyle::Display, style.pixelRatio, budget, kMaxTextPixels);
    QTextCharFormat plain;
    plain.setFont(style.font);
    plain.setForeground(style.color);
    if (!image)
        output.append(source, plain);
    else if (!image->size.isEmpty())
        output.appendObject(FormulaObject::format(image->image, image->size, image->depth(), style.font, source));
    return output;
}

RichText cachedDisplay(const QString &source, const Style &style)
{
    // The prefix keeps this entry apart from an inline run with the same text and style.
    return cached(QStringLiteral("display|") + styleKey(style) + source, [&] { return renderDisplay(source, style); });
}

Measure measure(const RichText &text, const QFont &font, std::optional<qreal> width)
{
    QTextDocument document;
    // The default margin of a QTextDocument would otherwise be added to the size and the baseline.
    document.setDocumentMargin(0);
    document.setDefaultFont(font);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    FormulaObject::install(&document);
    QTextCursor cursor(&document);
    text.writeTo(cursor);
    Measure result;
    if (width) {
        document.setTextWidth(*width);
        // Reports the width the lines use, not the width offered: text that needs 120.4 of 300
        // measures 121.
        const qreal used = std::min(document.idealWidth(), *width);
        result.size = QSizeF(std::ceil(used), std::ceil(document.size().height()));
    } else {
        // A width of -1 turns wrapping off, so only breaks in the text itself start new lines.
        document.setTextWidth(-1);
        result.size = QSizeF(std::ceil(document.idealWidth()), std::ceil(document.size().height()));
    }
    const QTextBlock first = document.firstBlock();
    if (first.isValid() && first.layout() && first.layout()->lineCount() > 0 && !text.isEmpty()) {
        const QTextLine line = first.layout()->lineAt(0);
        // Distance from the top of the document to the first line's baseline, for aligning
        // something beside the text. It stays 0 for empty text.
        result.firstBaseline = document.documentLayout()->blockBoundingRect(first).top() + line.y() + line.ascent();
    }
    return result;
}

qsizetype cacheBytes()
{
    return cache().totalCost();
}

void clearCache()
{
    cache().clear();
}

void setCacheLimit(qsizetype bytes)
{
    // Lowering the limit evicts entries at once, not at the next insert.
    cache().setMaxCost(bytes);
}

} // namespace rendering::AIMath
