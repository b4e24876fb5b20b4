#pragma once

// AIMarkdownView: one AI answer laid out as a column of blocks, 10 points apart, filling the width
// offered: headings, paragraphs ("Beyond the slides:" ones with the globe), list items, quotes,
// tables, display formulas and code, each drawn by its own view. setText() parses the answer
// again; blocks that did not change keep their views, so a streamed answer only builds what is new.
// Links open through the link opener given (nothing opens without one).
//
// Thread: GUI thread.

#include "rendering/AIMarkdownBlock.h"
#include "rendering/views/MathTextView.h"

#include <QHash>
#include <QWidget>

class QVBoxLayout;

namespace rendering {

class AIMarkdownView : public QWidget
{
    Q_OBJECT
public:
    explicit AIMarkdownView(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setLinkOpener(MathTextView::LinkOpener opener);

    // The views of the blocks, in order.
    QList<QWidget *> blockViews() const { return m_order; }

    // The view of one block (headings, paragraphs, quotes and items hold an InlineText).
    static QWidget *blockView(const AIMarkdown::Block &block, const MathTextView::LinkOpener &opener);
    static QString generalKnowledgePrefix();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    // The plain paragraph view `there` (at the new block's place), given the new block's text and
    // taken out of `previous`; none when it is not one or a block of its own text took it.
    static QWidget *reusedParagraph(
        const AIMarkdown::Block &block, QWidget *there, QHash<QString, QWidget *> &previous);

    QString m_text;
    QVBoxLayout *m_column;
    MathTextView::LinkOpener m_linkOpener;
    QHash<QString, QWidget *> m_views; // by block identity and occurrence
    QList<QWidget *> m_order;
};

} // namespace rendering
