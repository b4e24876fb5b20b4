/*
 * Keeps the full code in m_code and shows a form of it fitted to the label's width. Each resize
 * runs relayout(), which measures how many characters fit, asks displayForm() for the text and
 * sets the height to match. Copying reads m_code and not the label's text, which may hold a line
 * break or an ellipsis.
 */
#include "VerificationCodeLabel.h"

#include "ui/VarnelTheme.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>

namespace screens {

VerificationCodeLabel::VerificationCodeLabel(const QString &code, QWidget *parent) : QLabel(parent), m_code(code)
{
    setObjectName(QStringLiteral("certificate-verification-code"));
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFont(ui::VarnelTheme::font(ui::TextStyle::Caption2, ui::FontDesign::Monospaced));
    setWordWrap(false);
    setAccessibleName(code);
    // The line length is derived from the width, so the text must not influence the width in turn;
    // the height is set by relayout().
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(qCeil(QFontMetricsF(font()).lineSpacing() * (code.size() > 1 ? 2 : 1)));
    applyColors();
    relayout();
}

// Codes of up to two full lines stay whole. With 8 per line, a code of 20 exceeds 16, so keep is
// 15, head 7 and tail 8: seven characters and the ellipsis fill the first line, the last eight the
// second. A code of exactly 8 gets no break. Fewer than 4 per line counts as 4.
QString VerificationCodeLabel::displayForm(const QString &code, int charactersPerLine)
{
    const int perLine = std::max(4, charactersPerLine);
    QString shown = code;
    if (shown.size() > 2 * perLine) {
        const int keep = 2 * perLine - 1;
        const int head = keep / 2;
        const int tail = keep - head;
        shown = code.left(head) + QChar(0x2026) + code.right(tail);
    }
    if (shown.size() > perLine)
        shown.insert(perLine, QLatin1Char('\n'));
    return shown;
}

void VerificationCodeLabel::copyCode() const
{
    QApplication::clipboard()->setText(m_code);
}

void VerificationCodeLabel::relayout()
{
    const qreal advance = QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0'));
    const int perLine = advance > 0 ? int(std::floor((width() - 2) / advance)) : 40;
    const QString shown = displayForm(m_code, width() > 0 ? perLine : 64);
    // Setting the height below can cause another resize and so another call; with the width
    // unchanged, that call finds the same text and height and the chain ends.
    if (shown != text())
        setText(shown);
    const int lines = shown.contains(QLatin1Char('\n')) ? 2 : 1;
    setFixedHeight(qCeil(QFontMetricsF(font()).lineSpacing() * lines));
}

void VerificationCodeLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    relayout();
}

void VerificationCodeLabel::keyPressEvent(QKeyEvent *event)
{
    // Caught before QLabel, which would copy just the selected part of the shown text.
    if (event->matches(QKeySequence::Copy)) {
        copyCode();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void VerificationCodeLabel::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(tr("Copy Verification Code"), this, &VerificationCodeLabel::copyCode);
    menu.exec(event->globalPos());
}

void VerificationCodeLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        applyColors();
}

void VerificationCodeLabel::applyColors()
{
    QPalette colors = palette();
    const QColor ink = ui::VarnelTheme::color(ui::NamedColor::VInkTertiary);
    // setPalette() below sends a PaletteChange, which leads back here through changeEvent(). The
    // colour already matches on that second pass, and this return stops the recursion.
    if (colors.color(QPalette::WindowText) == ink)
        return;
    colors.setColor(QPalette::WindowText, ink);
    colors.setColor(QPalette::Text, ink);
    colors.setColor(QPalette::Highlight, ui::VarnelTheme::color(ui::NamedColor::VAccentSoft));
    colors.setColor(QPalette::HighlightedText, ui::VarnelTheme::color(ui::NamedColor::VInk));
    setPalette(colors);
}

} // namespace screens
