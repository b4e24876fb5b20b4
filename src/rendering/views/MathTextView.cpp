/*
 * Keeps a RichText in a QTextDocument, measures it once without a width limit, and lays it out
 * again for the width in use. The document's layout is shared, mutable state: painting, hit
 * testing and baselines call layoutAt first, because an earlier height query may have left it at
 * another width. The selection is a pair of document positions, with -1 for none, and copying
 * walks the pieces again to turn formulas back into their source. setRichText resets both the
 * selection and the measurements.
 */
#include "rendering/views/MathTextView.h"

#include "rendering/FormulaObject.h"
#include "rendering/InlineMarkdown.h"
#include "rendering/views/MathTextAccessible.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>

#include <cmath>

namespace rendering {

MathTextView::MathTextView(QWidget *parent) : QWidget(parent)
{
    m_document.setDocumentMargin(0);
    m_document.setUndoRedoEnabled(false);
    QTextOption option = m_document.defaultTextOption();
    // Prefers word boundaries but breaks inside a word wider than the line, such as a long
    // address, which would otherwise run past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_document.setDefaultTextOption(option);
    FormulaObject::install(&m_document);
    MathTextAccessible::install();
    // The view needs focus for the Copy and Select All keys to reach it. Click focus gives it that
    // without making each piece of text a Tab stop.
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void MathTextView::setRichText(const RichText &text, const QFont &font)
{
    m_text = text;
    m_document.clear();
    m_document.setDefaultFont(font);
    QTextCursor cursor(&m_document);
    // One edit: the layout would otherwise follow every piece, which for a long answer costs more
    // than the text itself.
    cursor.beginEditBlock();
    text.writeTo(cursor);
    cursor.endEditBlock();
    // The old positions refer to the previous text and could lie beyond the end of the new one.
    m_anchor = m_position = -1;
    // A text width of -1 turns wrapping off, so idealWidth reports the longest line. Rounding up
    // keeps a view of that whole-number width from wrapping its last word.
    m_document.setTextWidth(-1);
    m_naturalSize = QSizeF(std::ceil(m_document.idealWidth()), std::ceil(m_document.size().height()));
    // A formula hangs into its line's descent; a line holding nothing else has none, so the last
    // line gets that room below it.
    m_spill = 0;
    for (const RichText::Piece &piece : text.pieces()) {
        if (FormulaObject::isFormula(piece.format) && piece.format.verticalAlignment() == QTextCharFormat::AlignNormal)
            m_spill = std::max(m_spill, int(std::ceil(QFontMetricsF(piece.format.font()).descent())));
    }
    // -2 equals neither a real width nor the -1 of an unwrapped layout, so the next layoutAt is
    // sure to lay out again.
    m_laidOutWidth = -2;
    updateGeometry();
    update();
}

void MathTextView::setWrapping(Wrapping wrapping)
{
    m_wrapping = wrapping;
    // Fixed in both directions keeps a layout from squeezing or stretching a view that cannot
    // reflow. The cached layout width needs no reset, since layoutAt compares the target after
    // applying the mode.
    setSizePolicy(wrapping == Wrapping::Wraps ? QSizePolicy::Preferred : QSizePolicy::Fixed,
        wrapping == Wrapping::Wraps ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    updateGeometry();
}

void MathTextView::setLinkOpener(LinkOpener opener)
{
    m_linkOpener = std::move(opener);
}

// Repeated calls at one width cost only a comparison. It is const, with a mutable document, so
// that size queries can use it; the document stays at the last width asked for until the next
// call.
void MathTextView::layoutAt(qreal width) const
{
    const qreal target = m_wrapping == Wrapping::Wraps ? width : -1;
    if (target == m_laidOutWidth)
        return;
    m_document.setTextWidth(target);
    m_laidOutWidth = target;
}

qreal MathTextView::firstBaselineAt(int width) const
{
    layoutAt(width);
    const QTextBlock first = m_document.firstBlock();
    // Returns 0 when there is no line to measure, as with empty text, so callers need no check of
    // their own.
    if (m_text.isEmpty() || !first.isValid() || !first.layout() || first.layout()->lineCount() == 0)
        return 0;
    const QTextLine line = first.layout()->lineAt(0);
    return m_document.documentLayout()->blockBoundingRect(first).top() + line.y() + line.ascent();
}

qreal MathTextView::firstBaseline() const
{
    return firstBaselineAt(width());
}

QSize MathTextView::sizeHint() const
{
    // Height of the measured text plus one point, so descenders are never clipped.
    return QSize(int(m_naturalSize.width()), int(m_naturalSize.height()) + 1 + m_spill);
}

QSize MathTextView::minimumSizeHint() const
{
    if (m_wrapping == Wrapping::NaturalWidth)
        return sizeHint();
    // A wrapping view can shrink to 40 points but does not claim more than its text needs: a
    // natural width of 300 gives 40, one of 25 stays 25.
    return QSize(std::min(int(m_naturalSize.width()), 40), int(m_naturalSize.height()) + 1 + m_spill);
}

bool MathTextView::hasHeightForWidth() const
{
    return m_wrapping == Wrapping::Wraps;
}

int MathTextView::heightForWidth(int width) const
{
    // At the natural width or more nothing wraps, so the stored measurement answers without
    // disturbing the layout. A natural height of 20 with a spill of 5 gives 26.
    if (m_wrapping == Wrapping::NaturalWidth || width >= m_naturalSize.width())
        return int(m_naturalSize.height()) + 1 + m_spill;
    layoutAt(width);
    return int(std::ceil(m_document.size().height())) + 1 + m_spill;
}

void MathTextView::paintEvent(QPaintEvent *)
{
    layoutAt(width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    // Equal ends mean a plain click, which shows no highlight. The cursor is made anew for each
    // paint from the stored positions.
    if (m_anchor >= 0 && m_position >= 0 && m_anchor != m_position) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = QTextCursor(&m_document);
        selection.cursor.setPosition(m_anchor);
        selection.cursor.setPosition(m_position, QTextCursor::KeepAnchor);
        selection.format.setBackground(palette().color(QPalette::Highlight));
        selection.format.setForeground(palette().color(QPalette::HighlightedText));
        context.selections.append(selection);
    }
    m_document.documentLayout()->draw(&painter, context);
}

int MathTextView::positionAt(const QPointF &point) const
{
    layoutAt(width());
    // A fuzzy hit gives the nearest position even outside the text, so a drag past the edge still
    // extends the selection; an exact hit would give -1 there.
    return m_document.documentLayout()->hitTest(point, Qt::FuzzyHit);
}

void MathTextView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressedHref = anchorAt(event->position());
    m_anchor = m_position = positionAt(event->position());
    update();
}

void MathTextView::mouseMoveEvent(QMouseEvent *event)
{
    const bool overLink = !anchorAt(event->position()).isEmpty();
    // The hand appears only when an opener is set; without one a link looks like ordinary text.
    setCursor(overLink && m_linkOpener ? Qt::PointingHandCursor : Qt::IBeamCursor);
    if (event->buttons() & Qt::LeftButton) {
        m_position = positionAt(event->position());
        update();
    }
}

void MathTextView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    const QString href = anchorAt(event->position());
    // Press and release have to fall on the same link with nothing selected between them, so
    // dragging across a link selects its text instead of opening it. The signal is emitted even
    // when there is no opener.
    if (!href.isEmpty() && href == m_pressedHref && m_anchor == m_position) {
        // The builder keeps only openable addresses; checked again where it is acted on.
        if (const std::optional<QUrl> url = AIMarkdown::openableLink(href)) {
            Q_EMIT linkActivated(*url);
            if (m_linkOpener)
                m_linkOpener(*url);
        }
    }
    m_pressedHref.clear();
}

void MathTextView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    QWidget::keyPressEvent(event);
}

QString MathTextView::anchorAt(const QPointF &point) const
{
    layoutAt(width());
    return m_document.documentLayout()->anchorAt(point);
}

void MathTextView::selectAll()
{
    m_anchor = 0;
    // characterCount includes the final paragraph separator: "abc" counts 4, and its last cursor
    // position is 3.
    m_position = m_document.characterCount() - 1;
    update();
}

QString MathTextView::selectedText() const
{
    if (m_anchor < 0 || m_position < 0 || m_anchor == m_position)
        return {};
    // A drag to the left puts m_position before m_anchor, so the ends are put in order first. The
    // range is half open: positions 1 to 3 of "abcd" give "bc".
    const int from = std::min(m_anchor, m_position);
    const int to = std::max(m_anchor, m_position);
    QString text;
    // Counts UTF-16 units over all pieces. It matches document positions only as long as
    // RichText::writeTo inserts each piece's text unit for unit.
    int at = 0;
    for (const RichText::Piece &piece : m_text.pieces()) {
        for (QChar c : piece.text) {
            if (at >= from && at < to) {
                if (FormulaObject::isFormula(piece.format))
                    text += FormulaObject::source(piece.format);
                else
                    text += c == QChar::LineSeparator ? QChar(u'\n') : c;
            }
            ++at;
        }
    }
    return text;
}

void MathTextView::copySelection() const
{
    const QString text = selectedText();
    // With nothing selected the clipboard keeps what it had.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

} // namespace rendering
