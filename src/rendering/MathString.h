#pragma once

// The typesetter's output: a sequence of text and image runs on one line, the counterpart of an
// attributed string. A plain value; copies share their run list until one of them changes.
//
// Appending merges a run into the previous one when both are text with the same font, colour,
// offset and no kern, so neighbouring characters shape together. Combining marks at the start of an
// appended text run join the previous text run, so an accent or a negation stroke sits on the
// character before it even when that character was set in another face.

#include "rendering/MathRun.h"

#include <QList>

#include <functional>

namespace rendering {

class MathString
{
public:
    MathString() = default;

    static MathString text(const QString &text, const QFont &font, const QColor &color);
    static MathString image(const QImage &image, const QSizeF &size, const QFont &font, qreal baselineOffset);

    bool isEmpty() const { return m_runs.isEmpty(); }
    const QList<MathRun> &runs() const { return m_runs; }
    QList<MathRun> &runs() { return m_runs; }

    void append(const MathString &other);
    void append(const MathRun &run);
    MathString &operator+=(const MathString &other)
    {
        append(other);
        return *this;
    }

    // The characters of every run in order (U+FFFC for each image).
    QString plainText() const;
    qsizetype imageCount() const;

    // Calls `change` with every run, then merges runs that became alike.
    void transformRuns(const std::function<void(MathRun &)> &change);
    // Calls `change` with the font of every run (images too: it is the font the construct was made
    // with), then merges runs that became alike.
    void transformFonts(const std::function<void(QFont &)> &change);
    // Text runs get this colour; images keep the colour they were drawn in.
    void setTextColor(const QColor &color);

private:
    QList<MathRun> m_runs;
};

} // namespace rendering
