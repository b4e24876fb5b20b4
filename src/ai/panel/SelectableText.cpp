/*
 * A label whose text can be selected and whose colour is looked up again from its named colour
 * whenever the palette or style changes.
 */
#include "ai/panel/SelectableText.h"

#include "ui/VarnelTheme.h"

#include <QEvent>

namespace ai::panel {

SelectableText::SelectableText(const QString &text, const QFont &font, ui::NamedColor color, QWidget *parent)
    : QLabel(parent), m_color(color)
{
    // Set before the text, so that text resembling markup is never interpreted as rich text.
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    applyColor();
}

void SelectableText::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyColor();
}

void SelectableText::applyColor()
{
    // Setting the palette sends another palette change: the check ends that round.
    const QColor color = ui::VarnelTheme::color(m_color);
    // Both roles must match before the update is skipped, since both are written below.
    if (palette().color(QPalette::WindowText) == color && palette().color(QPalette::Text) == color)
        return;
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, color);
    colors.setColor(QPalette::Text, color);
    setPalette(colors);
}

} // namespace ai::panel
