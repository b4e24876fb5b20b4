/*
 * A wrapping text view under its own object name, which hands the given rich text and font to
 * setRichText().
 */
#include "rendering/views/AttributedTextView.h"

namespace rendering {

AttributedTextView::AttributedTextView(QWidget *parent) : MathTextView(parent)
{
    setObjectName(QStringLiteral("note-formula-preview"));
    setWrapping(Wrapping::Wraps);
}

void AttributedTextView::setAttributed(const RichText &text, const QFont &font)
{
    setRichText(text, font);
}

} // namespace rendering
