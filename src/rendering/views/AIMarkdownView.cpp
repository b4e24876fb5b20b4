/*
 * Shows an answer as a column with one widget per parsed block and reuses the widgets when the
 * text changes. setText() looks up each block by identity and occurrence, then tries the paragraph
 * at the same position, and only then builds a view with blockView(). Leftover views are deleted
 * and the layout is refilled in the new order. m_views and m_order hold the same widgets, one for
 * lookup and one for order, so they must change together.
 */
#include "rendering/views/AIMarkdownView.h"

#include "rendering/AIMarkdown.h"
#include "rendering/views/AnswerTableView.h"
#include "rendering/views/BulletRow.h"
#include "rendering/views/CodeBlockView.h"
#include "rendering/views/GeneralKnowledgeRow.h"
#include "rendering/views/InlineText.h"
#include "rendering/views/MathBlockView.h"
#include "rendering/views/QuoteRow.h"

#include <QBoxLayout>

namespace rendering {

AIMarkdownView::AIMarkdownView(QWidget *parent) : QWidget(parent), m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("answer-markdown"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QString AIMarkdownView::generalKnowledgePrefix()
{
    return QStringLiteral("Beyond the slides:");
}

void AIMarkdownView::setLinkOpener(MathTextView::LinkOpener opener)
{
    m_linkOpener = std::move(opener);
    for (QWidget *view : std::as_const(m_order)) {
        for (MathTextView *text : view->findChildren<MathTextView *>())
            text->setLinkOpener(m_linkOpener);
        // findChildren() covers descendants only, so a block view that is itself a MathTextView
        // needs this separate step.
        if (auto *text = qobject_cast<MathTextView *>(view))
            text->setLinkOpener(m_linkOpener);
    }
}

// The view comes back without a parent, so the caller owns it until it is placed, as setText()
// does by adding it to the column.
QWidget *AIMarkdownView::blockView(const AIMarkdown::Block &block, const MathTextView::LinkOpener &opener)
{
    using Kind = AIMarkdown::Block::Kind;
    const auto inlineText
        = [&](const QString &text, ui::TextStyle style, std::optional<QFont::Weight> weight, ui::NamedColor color) {
              auto *view = new InlineText(text, style, weight, color);
              view->setLinkOpener(opener);
              return view;
          };
    switch (block.kind) {
    case Kind::Heading: {
        auto *view = inlineText(block.text, block.level <= 2 ? ui::TextStyle::Headline : ui::TextStyle::Subheadline,
            QFont::DemiBold, ui::NamedColor::VInk);
        view->setObjectName(QStringLiteral("answer-heading"));
        view->setProperty("accessibilityHeading", true);
        view->setAccessibleDescription(tr("Heading"));
        return view;
    }
    case Kind::Paragraph:
        if (block.text.startsWith(generalKnowledgePrefix())) {
            return new GeneralKnowledgeRow(
                inlineText(block.text, ui::TextStyle::Body, std::nullopt, ui::NamedColor::VInkSecondary));
        } else {
            auto *view = inlineText(block.text, ui::TextStyle::Body, std::nullopt, ui::NamedColor::VInk);
            view->setObjectName(QStringLiteral("answer-paragraph"));
            return view;
        }
    case Kind::Bullet:
        return new BulletRow(
            block.marker, block.level, inlineText(block.text, ui::TextStyle::Body, std::nullopt, ui::NamedColor::VInk));
    case Kind::Code:
        return new CodeBlockView(block.language, block.text);
    case Kind::Math:
        return new MathBlockView(block.text);
    case Kind::Quote:
        return new QuoteRow(inlineText(block.text, ui::TextStyle::Body, std::nullopt, ui::NamedColor::VInkSecondary));
    case Kind::Table:
        return new AnswerTableView(block.rows, opener);
    }
    // A kind that matches no case still gives a widget, so the result is never null.
    return new QWidget;
}

void AIMarkdownView::setText(const QString &text)
{
    // Equal text is skipped only while there are views; a text that gave no blocks is parsed
    // again.
    if (text == m_text && !m_order.isEmpty())
        return;
    m_text = text;
    // From here `previous` holds the views not yet claimed. Each reuse takes its view out, so what
    // remains after the loop is what the new text no longer needs.
    QHash<QString, QWidget *> previous = std::exchange(m_views, {});
    const QList<QWidget *> previousOrder = m_order;
    QHash<QString, int> seen;
    QList<QWidget *> order;
    for (const AIMarkdown::Block &block : AIMarkdown::parse(text)) {
        // Equal blocks share an identity; the occurrence keeps them apart.
        const QString id = block.id();
        // Two equal blocks get the keys id#0 and id#1; without the number the second would replace
        // the first in m_views.
        const QString key = id + u'#' + QString::number(seen[id]++);
        QWidget *view = previous.take(key);
        // order.size() is the index of the block being placed, and value() gives null past the end
        // of the old list.
        if (!view)
            view = reusedParagraph(block, previousOrder.value(order.size()), previous);
        if (!view)
            view = blockView(block, m_linkOpener);
        m_views.insert(key, view);
        order.append(view);
    }
    // Deletion waits until the loop is done, because previousOrder still points to these views and
    // reusedParagraph() casts them.
    for (QWidget *gone : std::as_const(previous))
        delete gone;
    // This deletes the layout items, not their widgets, so reused views survive and can be added
    // again in the new order.
    while (m_column->count() > 0)
        delete m_column->takeAt(0);
    for (QWidget *view : std::as_const(order))
        m_column->addWidget(view);
    m_order = order;
    updateGeometry();
}

// Matches by position, not by similarity. If paragraphs A, B become X, A, B, then X takes A's
// view, A takes B's view, and only B gets a new one.
QWidget *AIMarkdownView::reusedParagraph(
    const AIMarkdown::Block &block, QWidget *there, QHash<QString, QWidget *> &previous)
{
    // A paragraph whose text changed (the one a stream is adding to, or every one when the
    // finished answer loses its unsupported citations) keeps its view: building and showing a new
    // one for each took most of a frame per paragraph.
    auto *paragraph = qobject_cast<InlineText *>(there);
    // Headings are InlineText too, so the cast alone is not enough and the object name singles out
    // plain paragraphs. General knowledge paragraphs sit in a row of their own and are left out.
    if (block.kind != AIMarkdown::Block::Kind::Paragraph || block.text.startsWith(generalKnowledgePrefix())
        || !paragraph || paragraph->objectName() != QStringLiteral("answer-paragraph"))
        return nullptr;
    const QString key = previous.key(paragraph);
    if (key.isEmpty())
        return nullptr; // already taken by a block of its own text
    // Removing the entry keeps setText() from deleting the view as gone; the caller files it under
    // the new block's key.
    previous.remove(key);
    paragraph->setText(block.text);
    return paragraph;
}

// Adds the gaps between views to their heights: three views of 20, 40 and 20 with spacing 10 give
// 100. The lower bound of 0 keeps an empty column from getting a negative gap.
int AIMarkdownView::heightForWidth(int width) const
{
    int height = 0;
    for (QWidget *view : m_order) {
        height += view->hasHeightForWidth() ? view->heightForWidth(width) : view->sizeHint().height();
    }
    return height + std::max<qsizetype>(0, m_order.size() - 1) * m_column->spacing();
}

} // namespace rendering
