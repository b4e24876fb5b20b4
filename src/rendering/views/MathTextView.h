#pragma once

// MathTextView: draws RichText (answer text with formulas, note previews) and reports its size
// and first baseline to the layout. Wrapping views take the width the layout offers and grow in
// height (height for width); non-wrapping ones keep their natural width, to be scrolled by a
// container. Text can be selected with the mouse or keyboard and copied; a copied formula gives
// its source. Links (anchors that the text builder kept: http or https with a host) open through
// the link opener given, and nothing opens without one.
//
// Thread: GUI thread. Owns its QTextDocument; nothing is shared with other views.

#include "rendering/RichText.h"

#include <QTextDocument>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace rendering {

class MathTextView : public QWidget
{
    Q_OBJECT
public:
    enum class Wrapping { Wraps, NaturalWidth };
    using LinkOpener = std::function<void(const QUrl &)>;

    explicit MathTextView(QWidget *parent = nullptr);

    void setRichText(const RichText &text, const QFont &font);
    const RichText &richText() const { return m_text; }
    void setWrapping(Wrapping wrapping);
    Wrapping wrapping() const { return m_wrapping; }
    void setLinkOpener(LinkOpener opener);

    // The baseline of the first line from the top, at the view's current width.
    qreal firstBaseline() const;
    // The baseline of the first line at a width.
    qreal firstBaselineAt(int width) const;
    // The selected characters, each formula as its source.
    QString selectedText() const;
    void selectAll();
    // The address of the link under a point, empty when there is none.
    QString anchorAt(const QPointF &point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void linkActivated(const QUrl &url);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void layoutAt(qreal width) const;
    int positionAt(const QPointF &point) const;
    void copySelection() const;

    RichText m_text;
    mutable QTextDocument m_document;
    mutable qreal m_laidOutWidth = -2;
    QSizeF m_naturalSize;
    int m_spill = 0;
    Wrapping m_wrapping = Wrapping::Wraps;
    LinkOpener m_linkOpener;
    int m_anchor = -1;
    int m_position = -1;
    QString m_pressedHref;
};

} // namespace rendering
