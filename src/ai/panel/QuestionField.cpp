/*
 * Keeps a plain-text editor exactly as tall as its text needs, within a limit. Typing, setText(),
 * a new width and a new font all end in fitHeight(), reached through the document layout's size
 * signal or through the event filter on the editor and its viewport. It counts wrapped lines,
 * stores the count in m_lines and fixes the height of the editor and of the surface around it.
 * That resizing sends events back into the filter, and an unchanged count is what ends the loop.
 */
#include "ai/panel/QuestionField.h"

#include "ui/VarnelTheme.h"

#include <QAbstractTextDocumentLayout>
#include <QBoxLayout>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

namespace ai::panel {

namespace {

constexpr int kPadding = 10;
constexpr int kMostLines = 5;

} // namespace

QuestionField::QuestionField(QWidget *parent)
    : ui::RoundedSurface(ui::NamedColor::VSurface, 12, parent), m_editor(new QPlainTextEdit(this))
{
    setBorder(ui::NamedColor::VControlBorder);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    m_editor->setObjectName(QStringLiteral("ai-composer"));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(ui::VarnelTheme::font(ui::TextStyle::Body));
    m_editor->setTabChangesFocus(true);
    m_editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // fitHeight() wraps at the full viewport width, so a document margin would make the editor
    // wrap earlier than the count assumes.
    m_editor->document()->setDocumentMargin(0);
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setAutoFillBackground(false);
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    m_editor->installEventFilter(this);
    // The viewport's width is what lines wrap at; it settles after the editor's own resize.
    m_editor->viewport()->installEventFilter(this);
    layout->addWidget(m_editor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_editor, &QPlainTextEdit::textChanged, this, &QuestionField::textChanged);
    connect(m_editor->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
        [this] { fitHeight(); });
    fitHeight();
}

QString QuestionField::text() const
{
    return m_editor->toPlainText();
}

void QuestionField::setText(const QString &text)
{
    // setPlainText() resets the cursor and the undo history, so setting the text already shown
    // must leave the editor alone. It also keeps a caller that echoes textChanged() back into
    // setText() from looping.
    if (text == m_editor->toPlainText())
        return;
    m_editor->setPlainText(text);
}

void QuestionField::setPlaceholder(const QString &placeholder)
{
    m_editor->setPlaceholderText(placeholder);
    m_editor->setAccessibleName(placeholder);
}

bool QuestionField::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_editor || watched == m_editor->viewport())
        && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
        fitHeight();
    return ui::RoundedSurface::eventFilter(watched, event);
}

// Measures with a QTextLayout of its own for each block and stops at kMostLines, so a very long
// text costs no more than a short one to count. Example: two blocks that wrap to 2 and 4 lines
// give 2, then 3 of the 4, and the total stops at 5.
void QuestionField::fitHeight()
{
    // Visual lines at the editor's width: wrapped lines count, so a long sentence grows the field.
    // Only the first few blocks matter, each laid out at the viewport's width.
    const qreal width = m_editor->viewport()->width();
    int lines = 0;
    for (QTextBlock block = m_editor->document()->begin(); block.isValid() && lines < kMostLines;
         block = block.next()) {
        QTextLayout layout(block.text(), m_editor->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int blockLines = 0;
        while (blockLines + lines < kMostLines) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The viewport can have no width before the first layout pass; at least 1 keeps the
            // line width positive.
            line.setLineWidth(std::max<qreal>(width, 1));
            ++blockLines;
        }
        layout.endLayout();
        // A blank block still takes up one line on screen.
        lines += std::max(1, blockLines);
    }
    lines = std::clamp(lines, 1, kMostLines);
    m_editor->setVerticalScrollBarPolicy(lines < kMostLines ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (lines == m_lines)
        return;
    // Stored before the heights are set, because the resize they cause comes back here through
    // eventFilter() and must find the same count.
    m_lines = lines;
    const int lineHeight = QFontMetrics(m_editor->font()).lineSpacing();
    // With a line spacing of 20 and no frame, 3 lines give 3 * 20 + 0 + 4 = 64 for the editor and
    // 64 + 2 * 10 = 84 for the surface.
    m_editor->setFixedHeight(lines * lineHeight + 2 * m_editor->frameWidth() + 4);
    setFixedHeight(m_editor->height() + 2 * kPadding);
}

} // namespace ai::panel
