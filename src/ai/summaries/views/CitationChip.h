#pragma once

// CitationChip: a source marker of a practice question or flashcard as a bordered button titled
// with the marker in readable form ("p3" reads "(p. 3)"); a click emits the bare marker.
// Thread: GUI thread.

#include "ui/views/ReturnClickButton.h"

namespace ai::summaries::views {

class CitationChip : public ui::ReturnClickButton
{
    Q_OBJECT
public:
    explicit CitationChip(const QString &marker, QWidget *parent = nullptr);

    QString marker() const { return m_marker; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The chip's title for a marker: the bracketed marker made readable.
    static QString title(const QString &marker);

Q_SIGNALS:
    void opened(const QString &marker);

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString m_marker;
    // The focus ring shows only when the keyboard brought the focus here.
    bool m_keyboardFocus = false;
};

} // namespace ai::summaries::views
