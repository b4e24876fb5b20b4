#pragma once

// ClampedText: plain text in a theme colour, wrapped at word boundaries, optionally cut after a
// number of lines with an ellipsis, with extra line spacing. Never interprets markup: learner and
// platform texts are shown exactly as given. Its height follows its width (height-for-width).
//
// Thread: GUI thread. Colours are read from the theme when painting, so a change of appearance
// repaints it in the new colours. The wrapped lines of the last widths asked for are kept until
// the text, the font or a line setting changes: layouts ask for the height of every text at each
// pass, and a long page of texts would otherwise lay all of them out again for one changed button.

#include "ui/NamedColor.h"

#include <QWidget>

namespace ui {

class ClampedText : public QWidget
{
    Q_OBJECT
public:
    enum class Role {
        Text,
        Heading, // read as a header by assistive technologies
    };

    explicit ClampedText(const QString &text = {}, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setColor(NamedColor color);
    NamedColor color() const { return m_color; }
    // 0: as many lines as the text needs.
    void setMaximumLines(int lines);
    int maximumLines() const { return m_maximumLines; }
    void setLineSpacing(qreal spacing);
    // Qt::AlignLeft or Qt::AlignHCenter.
    void setAlignment(Qt::Alignment alignment);
    void setRole(Role role);
    Role role() const { return m_role; }

    // The text as shown (with the ellipsis when cut) for a width.
    QStringList visibleLines(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void textChanged();
    QStringList wrapLines(int width) const;

    struct WrappedLines
    {
        int width = -1;
        QStringList lines;
    };

    QString m_text;
    NamedColor m_color = NamedColor::VInk;
    int m_maximumLines = 0;
    qreal m_lineSpacing = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    Role m_role = Role::Text;
    mutable WrappedLines m_wrapped[2]; // the two widths asked for last
    mutable int m_nextWrapped = 0;
    mutable int m_naturalWidth = -1;
};

} // namespace ui
