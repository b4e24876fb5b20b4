/*
 * Builds the run lists of typeset lines and keeps neighbouring runs merged. The two factories make
 * at most one run each, and longer lines grow by appending, where a run either extends the last
 * one or is added after it. The transforms empty the list and append the changed runs again, since
 * a new font or colour can make two neighbours alike.
 */
#include "rendering/MathString.h"

namespace rendering {

namespace {

bool mathStringIsMark(QChar c)
{
    const QChar::Category category = c.category();
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing
        || category == QChar::Mark_SpacingCombining;
}

// Only the first run's kern matters, because it is the gap between the two; the second run's kern
// lies after the joined text.
bool mathStringMergeable(const MathRun &a, const MathRun &b)
{
    return !a.isImage() && !b.isImage() && a.kern == 0 && a.baselineOffset == b.baselineOffset && a.color == b.color
        && a.font == b.font;
}

} // namespace

MathString MathString::text(const QString &text, const QFont &font, const QColor &color)
{
    // Empty text gives a string without runs, so isEmpty() tells callers that nothing was
    // produced.
    MathString result;
    if (text.isEmpty())
        return result;
    MathRun run;
    run.text = text;
    run.font = font;
    run.color = color;
    result.m_runs.append(run);
    return result;
}

MathString MathString::image(const QImage &image, const QSizeF &size, const QFont &font, qreal baselineOffset)
{
    MathRun run;
    run.kind = MathRun::Kind::Image;
    run.text = QString(QChar(0xFFFC));
    run.font = font;
    run.image = image;
    run.imageSize = size;
    run.baselineOffset = baselineOffset;
    MathString result;
    result.m_runs.append(run);
    return result;
}

void MathString::append(const MathString &other)
{
    if (m_runs.isEmpty()) {
        m_runs = other.m_runs;
        return;
    }
    for (const MathRun &run : other.m_runs)
        append(run);
}

void MathString::append(const MathRun &run)
{
    if (run.text.isEmpty())
        return;
    if (m_runs.isEmpty()) {
        m_runs.append(run);
        return;
    }
    MathRun &last = m_runs.last();
    if (!run.isImage() && !last.isImage() && last.kern == 0) {
        // Leading combining marks belong to the cluster of the previous character.
        qsizetype marks = 0;
        while (marks < run.text.size() && mathStringIsMark(run.text.at(marks)))
            ++marks;
        // Alike runs are joined whole further down, so marks are split off only when the faces or
        // offsets differ. If "=" is last and a run of another font holds U+0338 and "x", "=" takes
        // the mark and "x" becomes a run of its own.
        if (marks > 0 && !mathStringMergeable(last, run)) {
            last.text += run.text.left(marks);
            if (marks == run.text.size())
                return;
            MathRun rest = run;
            rest.text = run.text.mid(marks);
            // The rest starts with a character that is no mark, so this recursion goes one level
            // deep.
            append(rest);
            return;
        }
    }
    if (mathStringMergeable(last, run)) {
        last.text += run.text;
        // The last run's kern was 0, so taking over the new one loses nothing.
        last.kern = run.kern;
        return;
    }
    m_runs.append(run);
}

QString MathString::plainText() const
{
    QString result;
    for (const MathRun &run : m_runs)
        result += run.text;
    return result;
}

qsizetype MathString::imageCount() const
{
    qsizetype count = 0;
    for (const MathRun &run : m_runs)
        count += run.isImage() ? 1 : 0;
    return count;
}

void MathString::transformRuns(const std::function<void(MathRun &)> &change)
{
    QList<MathRun> runs;
    // The swap leaves m_runs empty, so that append() rebuilds it from the start and merges as it
    // goes.
    runs.swap(m_runs);
    for (MathRun &run : runs) {
        change(run);
        append(run);
    }
}

void MathString::transformFonts(const std::function<void(QFont &)> &change)
{
    transformRuns([&change](MathRun &run) { change(run.font); });
}

void MathString::setTextColor(const QColor &color)
{
    QList<MathRun> runs;
    runs.swap(m_runs);
    for (MathRun &run : runs) {
        if (!run.isImage())
            run.color = color;
        append(run);
    }
}

} // namespace rendering
