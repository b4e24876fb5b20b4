/*
 * Turns one answer string into rich text for the base class to draw. The constructor and setText
 * first derive the readable text, the formula flag and the accessible name from the raw string;
 * rebuild then combines those with the current theme, so it has to run last. The colour becomes
 * part of the built text, which is why a palette change under another scheme needs a rebuild.
 */
#include "rendering/views/InlineText.h"

#include "citations/ReadableCitations.h"
#include "rendering/AIMath.h"
#include "rendering/AIMathRenderer.h"
#include "rendering/InlineMarkdown.h"

#include <QEvent>
#include <QGuiApplication>

namespace rendering {

InlineText::InlineText(const QString &text, ui::TextStyle style, std::optional<QFont::Weight> weight,
    ui::NamedColor color, QWidget *parent)
    : MathTextView(parent), m_text(text), m_style(style), m_weight(weight), m_color(color)
{
    m_readable = citations::readableCitations(text);
    m_drawsFormulas = AIMath::containsMath(m_readable);
    setAccessibleName(m_readable);
    rebuild();
}

void InlineText::setText(const QString &text)
{
    // Compares the raw strings, so an unchanged text skips the citation pass and the rebuild, and
    // keeps the user's selection, which setRichText would clear.
    if (text == m_text)
        return;
    m_text = text;
    m_readable = citations::readableCitations(text);
    m_drawsFormulas = AIMath::containsMath(m_readable);
    setAccessibleName(m_readable);
    rebuild();
}

void InlineText::rebuild()
{
    m_builtFor = ui::VarnelTheme::colorScheme();
    m_font = ui::VarnelTheme::font(m_style, ui::FontDesign::Default, m_weight);
    const QColor color = ui::VarnelTheme::color(m_color);
    if (m_drawsFormulas) {
        const AIMath::Style style {m_font, color,
            m_builtFor == ui::ColorScheme::Dark ? AIMath::Appearance::Dark : AIMath::Appearance::Light,
            qApp ? qApp->devicePixelRatio() : 1.0};
        setRichText(AIMath::cachedInline(m_readable, style), m_font);
    } else {
        setRichText(AIMarkdown::inlineText(m_readable, m_font, color), m_font);
    }
}

void InlineText::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange && ui::VarnelTheme::colorScheme() != m_builtFor)
        rebuild();
    MathTextView::changeEvent(event);
}

} // namespace rendering
