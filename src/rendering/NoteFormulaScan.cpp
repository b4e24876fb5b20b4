#include "rendering/NoteFormulaScan.h"

#include "core/Graphemes.h"

#include <limits>

namespace rendering::MathTypesetter {

namespace noteScanDetail {

class Scanner
{
public:
    explicit Scanner(const QString &text) : m_walker(text) { }

    bool isDollar(qsizetype index) const { return index < m_walker.count() && m_walker.at(index) == u"$"; }

    // Cluster index of the closer searched from `from`, or -1. A "$$" search that fails leaves no
    // "$$" after `from`, so later searches start where it ended.
    qsizetype closer(qsizetype from, int length)
    {
        if (length == 2 && from >= m_noDoubleFrom)
            return -1;
        for (qsizetype i = from; i < m_walker.count(); ++i) {
            if (!isDollar(i))
                continue;
            if (length == 1)
                return i;
            if (isDollar(i + 1))
                return i;
        }
        if (length == 2)
            m_noDoubleFrom = std::min(m_noDoubleFrom, from);
        return -1;
    }

    QList<NoteFormula> scan(bool firstOnly)
    {
        QList<NoteFormula> found;
        qsizetype i = 0;
        while (i < m_walker.count()) {
            if (!isDollar(i)) {
                ++i;
                continue;
            }
            const int length = isDollar(i + 1) ? 2 : 1;
            const qsizetype content = i + length;
            const qsizetype close = closer(content, length);
            if (close < 0) {
                ++i;
                continue;
            }
            found.append({m_walker.offset(i), m_walker.offset(close + length), m_walker.offset(content),
                m_walker.offset(close), length == 2});
            if (firstOnly)
                return found;
            i = close + length;
        }
        return found;
    }

    qsizetype indexOfOffset(qsizetype offset) const
    {
        for (qsizetype i = 0; i <= m_walker.count(); ++i) {
            if (m_walker.offset(i) >= offset)
                return i;
        }
        return m_walker.count();
    }

    qsizetype offsetOf(qsizetype index) const { return m_walker.offset(index); }

private:
    core::GraphemeWalker m_walker;
    qsizetype m_noDoubleFrom = std::numeric_limits<qsizetype>::max();
};

} // namespace noteScanDetail

std::optional<qsizetype> closingDelimiter(const QString &text, qsizetype contentStart, int delimiterLength)
{
    noteScanDetail::Scanner scanner(text);
    const qsizetype close = scanner.closer(scanner.indexOfOffset(contentStart), delimiterLength);
    if (close < 0)
        return std::nullopt;
    return scanner.offsetOf(close);
}

QList<NoteFormula> scanNoteFormulas(const QString &text)
{
    if (!text.contains(u'$'))
        return {};
    return noteScanDetail::Scanner(text).scan(false);
}

bool containsFormula(const QString &text)
{
    if (!text.contains(u'$'))
        return false;
    return !noteScanDetail::Scanner(text).scan(true).isEmpty();
}

} // namespace rendering::MathTypesetter
