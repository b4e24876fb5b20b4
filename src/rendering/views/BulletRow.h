#pragma once

// BulletRow: one list item of an answer: the marker ("•" or the number as written) in the accent
// text colour, 8 points before the item text, both on the first text baseline (so formulas in
// the text line up with the marker); indented 16 points per level.
//
// Thread: GUI thread. Takes ownership of the text view.

#include <QWidget>

class QLabel;

namespace rendering {

class InlineText;

class BulletRow : public QWidget
{
    Q_OBJECT
public:
    BulletRow(const QString &marker, int indent, InlineText *text, QWidget *parent = nullptr);

    QLabel *markerLabel() const { return m_marker; }
    InlineText *textView() const { return m_text; }
    int leadingInset() const { return m_indent * 16; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int textLeft() const;
    void placeChildren();
    void applyColors();

    QLabel *m_marker;
    InlineText *m_text;
    int m_indent;
};

} // namespace rendering
