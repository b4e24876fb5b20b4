#include "rendering/views/FormulaTextView.h"

#include "rendering/FormulaObject.h"
#include "ui/VarnelTheme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

namespace rendering {

namespace {

constexpr qsizetype kMaxUndoSteps = 500;

void setInsets(QTextDocument *document)
{
    QTextFrameFormat frame = document->rootFrame()->frameFormat();
    frame.setTopMargin(12);
    frame.setBottomMargin(12);
    frame.setLeftMargin(10);
    frame.setRightMargin(10);
    document->rootFrame()->setFrameFormat(frame);
}

// The document's characters as QTextDocument keeps them (block breaks as line feeds).
QString documentCharacters(const QTextDocument &document)
{
    QString text = document.toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

// A stretch of displayed characters in one format, by display offsets.
struct Span
{
    qsizetype start = 0;
    qsizetype end = 0;
    QTextCharFormat format;
};

// The document's stretches; block breaks lie between them.
QList<Span> documentSpans(const QTextDocument &document)
{
    QList<Span> spans;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid())
                spans.append({fragment.position(), fragment.position() + fragment.length(), fragment.charFormat()});
        }
    }
    return spans;
}

QList<Span> textSpans(const RichText &text)
{
    QList<Span> spans;
    qsizetype at = 0;
    for (const RichText::Piece &piece : text.pieces()) {
        spans.append({at, at + piece.text.size(), piece.format});
        at += piece.text.size();
    }
    return spans;
}

// The first and last offsets of `shown` within [from, to) whose format differs between the new
// spans and the old ones (an old offset is the new one plus `shift`); line feeds are block breaks,
// whose format does not matter. None when they all agree.
std::optional<std::pair<qsizetype, qsizetype>> formatDifferences(const QList<Span> &before, const QList<Span> &after,
    const QString &shown, qsizetype from, qsizetype to, qsizetype shift)
{
    std::optional<std::pair<qsizetype, qsizetype>> found;
    const auto note = [&](qsizetype start, qsizetype end) {
        for (qsizetype k = start; k < end; ++k) {
            if (shown[k] == u'\n')
                continue;
            if (!found)
                found = std::pair {k, k};
            found->second = k;
            // Only the first and the last matter; skip to the stretch's last offset.
            for (qsizetype last = end - 1; last > k; --last) {
                if (shown[last] != u'\n') {
                    found->second = last;
                    break;
                }
            }
            return;
        }
    };
    const auto firstEndingAfter = [](const QList<Span> &spans, qsizetype offset) {
        return std::upper_bound(
            spans.cbegin(), spans.cend(), offset, [](qsizetype value, const Span &span) { return value < span.end; });
    };
    auto a = firstEndingAfter(before, from + shift);
    auto b = firstEndingAfter(after, from);
    qsizetype at = from;
    while (at < to) {
        while (a != before.cend() && a->end - shift <= at)
            ++a;
        while (b != after.cend() && b->end <= at)
            ++b;
        const bool inA = a != before.cend() && a->start - shift <= at;
        const bool inB = b != after.cend() && b->start <= at;
        qsizetype next = to;
        if (a != before.cend())
            next = std::min(next, inA ? a->end - shift : a->start - shift);
        if (b != after.cend())
            next = std::min(next, inB ? b->end : b->start);
        next = std::max(next, at + 1);
        if (!(inA && inB && a->format == b->format))
            note(at, next);
        at = next;
    }
    return found;
}

// The characters [from, to) of a text with their formats.
RichText slice(const RichText &text, qsizetype from, qsizetype to)
{
    RichText part;
    qsizetype at = 0;
    for (const RichText::Piece &piece : text.pieces()) {
        const qsizetype start = std::max(from, at);
        const qsizetype end = std::min(to, at + piece.text.size());
        if (start < end) {
            if (FormulaObject::isFormula(piece.format) && piece.text == QString(QChar::ObjectReplacementCharacter))
                part.appendObject(piece.format);
            else
                part.append(piece.text.mid(start - at, end - start), piece.format);
        }
        at += piece.text.size();
    }
    return part;
}

// Makes the document show `text`, rewriting only the stretch between the longest common start
// and end (characters and formats alike): a keystroke in a long note then costs the layout of the
// lines it touched, not of the whole note.
void rewriteChanged(QTextDocument &document, const RichText &text)
{
    const QString before = documentCharacters(document);
    const QString after = text.plainText();
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix])
        ++prefix;
    const QList<Span> oldSpans = documentSpans(document);
    const QList<Span> newSpans = textSpans(text);
    if (const auto differ = formatDifferences(oldSpans, newSpans, after, 0, prefix, 0))
        prefix = differ->first;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    const qsizetype shift = before.size() - after.size();
    if (const auto differ = formatDifferences(oldSpans, newSpans, after, after.size() - suffix, after.size(), shift))
        suffix = after.size() - differ->second - 1;
    // Never split a surrogate pair between the kept and the rewritten part.
    if (prefix > 0 && prefix < after.size() && after[prefix - 1].isHighSurrogate())
        --prefix;
    if (suffix > 0 && suffix < after.size() && after[after.size() - suffix].isLowSurrogate())
        --suffix;
    if (prefix == before.size() && prefix == after.size())
        return;
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    cursor.setPosition(int(prefix));
    cursor.setPosition(int(before.size() - suffix), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    slice(text, prefix, after.size() - suffix).writeTo(cursor);
    cursor.endEditBlock();
}

} // namespace

FormulaTextView::FormulaTextView(const QString &source, QWidget *parent) : QTextEdit(parent), m_source(source)
{
    setObjectName(QStringLiteral("formula-text-view"));
    setAccessibleName(tr("Note text"));
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setFont(ui::VarnelTheme::font(ui::TextStyle::Body, ui::FontDesign::Default));
    document()->setUndoRedoEnabled(false);
    document()->setDocumentMargin(0);
    FormulaObject::install(document());
    setInsets(document());
    connect(document(), &QTextDocument::contentsChange, this, [this] { ++m_edits; });
    connect(this, &QTextEdit::textChanged, this, &FormulaTextView::documentChanged);
    connect(this, &QTextEdit::cursorPositionChanged, this, &FormulaTextView::caretMoved);
    connect(this, &QTextEdit::selectionChanged, this, &FormulaTextView::caretMoved);
    // The caret starts at the end, so a note ending with a formula shows that one as source.
    apply(m_source, m_source.size());
}

MathRichText::Style FormulaTextView::style() const
{
    return {font(), ui::VarnelTheme::color(ui::NamedColor::VInk), ui::VarnelTheme::color(ui::NamedColor::VAccentText),
        devicePixelRatioF()};
}

QTextCharFormat FormulaTextView::typingFormat() const
{
    QTextCharFormat format;
    format.setFont(font());
    format.setForeground(ui::VarnelTheme::color(ui::NamedColor::VInk));
    return format;
}

void FormulaTextView::apply(const QString &source, qsizetype caret)
{
    m_applying = true;
    m_builtFor = ui::VarnelTheme::colorScheme();
    const MathRichText::Rendered rendered
        = MathRichText::attributedText(source, MathRichText::Selection {caret, 0}, style());
    rewriteChanged(*document(), rendered.text);
    const qsizetype display = MathRichText::displayOffset(caret, rendered.text.length(), rendered.segments);
    QTextCursor place(document());
    place.setPosition(int(std::clamp<qsizetype>(display, 0, document()->characterCount() - 1)));
    setTextCursor(place);
    // Characters typed next to a formula must never take over its object or its source.
    setCurrentCharFormat(typingFormat());
    m_rendered = {m_edits, textCursor().anchor(), textCursor().position()};
    m_applying = false;
}

qsizetype FormulaTextView::caretSourceOffset() const
{
    return MathRichText::sourceOffset(textCursor().selectionStart(), MathRichText::displayedSegments(*document()));
}

QString FormulaTextView::displayedText() const
{
    return documentCharacters(*document());
}

void FormulaTextView::documentChanged()
{
    if (m_applying)
        return;
    const QString source = MathRichText::sourceText(*document());
    const qsizetype caret = caretSourceOffset();
    if (source != m_source) {
        m_undo.append({m_source, std::min(caret, m_source.size())});
        if (m_undo.size() > kMaxUndoSteps)
            m_undo.removeFirst();
        m_redo.clear();
        m_source = source;
        Q_EMIT sourceChanged(m_source);
    }
    apply(source, caret);
}

void FormulaTextView::caretMoved()
{
    if (m_applying)
        return;
    // An edit moves the caret too: documentChanged() renders the edited note with the caret where
    // it ended (before this or after it, in the order Qt signals), so rendering here as well would
    // only double a keystroke's cost.
    const QTextCursor now = textCursor();
    if (m_edits != m_rendered.edits || (now.anchor() == m_rendered.anchor && now.position() == m_rendered.position))
        return;
    const QString source = MathRichText::sourceText(*document());
    const qsizetype caret = caretSourceOffset();
    const MathRichText::Rendered candidate
        = MathRichText::attributedText(source, MathRichText::Selection {caret, 0}, style());
    // The same characters: no formula changes between image and source; the learner's caret or
    // selection stays as it is.
    if (!document()->isEmpty() && candidate.text.plainText() == documentCharacters(*document()))
        return;
    apply(source, caret);
}

void FormulaTextView::setSource(const QString &source)
{
    if (MathRichText::sourceText(*document()) == source && m_source == source)
        return;
    m_source = source;
    m_undo.clear();
    m_redo.clear();
    apply(source, source.size());
}

void FormulaTextView::restore(QList<State> &from, QList<State> &to)
{
    if (from.isEmpty())
        return;
    to.append({m_source, caretSourceOffset()});
    const State state = from.takeLast();
    m_source = state.source;
    Q_EMIT sourceChanged(m_source);
    apply(state.source, state.caret);
}

void FormulaTextView::undo()
{
    restore(m_undo, m_redo);
}

void FormulaTextView::redo()
{
    restore(m_redo, m_undo);
}

void FormulaTextView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Undo)) {
        undo();
        return;
    }
    if (event->matches(QKeySequence::Redo)) {
        redo();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

bool FormulaTextView::canInsertFromMimeData(const QMimeData *source) const
{
    return source && source->hasText();
}

void FormulaTextView::insertFromMimeData(const QMimeData *source)
{
    // Only the plain text of what is pasted or dropped; rich text and images bring nothing else.
    if (source && source->hasText())
        insertPlainText(source->text());
}

QMimeData *FormulaTextView::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    const QList<MathRichText::Segment> segments = MathRichText::displayedSegments(*document());
    const qsizetype from = MathRichText::sourceOffset(cursor.selectionStart(), segments);
    qsizetype to = MathRichText::sourceOffset(cursor.selectionEnd(), segments);
    // A selection ending inside a rendered formula takes the whole formula.
    for (const MathRichText::Segment &segment : segments) {
        if (segment.isFormula && cursor.selectionEnd() > segment.displayLocation
            && cursor.selectionEnd() < segment.displayEnd())
            to = segment.sourceEnd();
    }
    auto *data = new QMimeData;
    data->setText(MathRichText::sourceText(*document()).mid(from, std::max<qsizetype>(0, to - from)));
    return data;
}

void FormulaTextView::changeEvent(QEvent *event)
{
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) && !m_applying
        && (ui::VarnelTheme::colorScheme() != m_builtFor || event->type() == QEvent::FontChange))
        apply(m_source, caretSourceOffset());
    QTextEdit::changeEvent(event);
}

void FormulaTextView::insertSnippet(const QString &snippet)
{
    const qsizetype mark = snippet.indexOf(u'|');
    const qsizetype caretInSnippet = mark < 0 ? snippet.size() : mark;
    const QString text = QString(snippet).remove(u'|');
    QTextCursor cursor = textCursor();
    const int location = cursor.selectionStart();
    m_applying = true;
    cursor.insertText(text, typingFormat());
    QTextCursor place(document());
    place.setPosition(int(std::clamp<qsizetype>(location + caretInSnippet, 0, document()->characterCount() - 1)));
    setTextCursor(place);
    m_applying = false;
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
    documentChanged();
}

void FormulaTextView::Inserter::insert(const QString &snippet) const
{
    if (FormulaTextView *view = m_view.data())
        view->insertSnippet(snippet);
}

} // namespace rendering
