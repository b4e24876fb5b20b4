/*
 * Fits a web address into a card whose height depends on its width. The constructor fixes the
 * text, the font and whether the row can be clicked. Measuring and painting both take their lines
 * from linesFor, so the height asked for at a width matches the lines painted at it. elidedLines
 * does the fitting: it wraps the address and, if that takes too many lines, searches for the
 * longest version with its middle cut out.
 */
#include "BrevixRow.h"

#include "LernitDetailTexts.h"
#include "LernitStudyRules.h"
#include "ui/SymbolTable.h"
#include "ui/VarnelTheme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace study {

namespace {

constexpr int brevixPadding = 12;
constexpr int brevixSymbol = 18;
constexpr int brevixGap = 10;
constexpr int brevixMaximumLines = 2;

// Breaks `text` anywhere into lines of `width`; stops after `limit` + 1 lines.
QStringList brevixWrapped(const QString &text, const QFont &font, int width, int limit)
{
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // The extra line tells the caller about overflow: with a limit of 2, a result of 3 lines means
    // the text does not fit, and the rest of a long address need not be laid out.
    while (lines.size() <= limit) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // A row narrower than 84 leaves a negative text width, so the line gets at least 1.
        line.setLineWidth(std::max(1, width));
        lines.append(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return lines;
}

} // namespace

BrevixRow::BrevixRow(const QUrl &url, QWidget *parent)
    : ui::CardButton(ui::NamedColor::VSurface, 14, parent), m_url(url), m_text(url.toString(QUrl::FullyEncoded)),
      m_font(ui::VarnelTheme::font(ui::TextStyle::Footnote, ui::FontDesign::Monospaced)),
      m_openable(LernitStudyRules::isOutsideWebAddress(url))
{
    setBorder(ui::NamedColor::VControlBorder);
    setAccessibleName(LernitDetailTexts::openBrevix(lastPathComponent(url)));
    setToolTip(m_text);
    setEnabled(m_openable);
    if (!m_openable)
        setCursor(Qt::ArrowCursor);
}

QString BrevixRow::lastPathComponent(const QUrl &url)
{
    const QStringList parts = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.last();
}

QStringList BrevixRow::elidedLines(const QString &text, const QFont &font, int width, int lines)
{
    QStringList wrapped = brevixWrapped(text, font, width, lines);
    if (wrapped.size() <= lines)
        return wrapped;
    // Keep as much of both ends as fits, the middle given way to an ellipsis.
    const QString ellipsis = QStringLiteral("…");
    // Binary search over the number of characters kept: low starts at 0, the ellipsis alone, and
    // rises to counts that fit, while high drops below counts that do not.
    qsizetype low = 0;
    qsizetype high = text.size();
    QStringList best = brevixWrapped(ellipsis, font, width, lines);
    while (low < high) {
        // Rounding up ends the loop: with low 4 and high 5 it tries 5, while rounding down would
        // try 4 again and never move low. An odd count gives its extra character to the head, so 5
        // keeps 3 at the start and 2 at the end.
        const qsizetype keep = (low + high + 1) / 2;
        const qsizetype head = (keep + 1) / 2;
        const QString candidate = text.left(head) + ellipsis + text.right(keep - head);
        const QStringList attempt = brevixWrapped(candidate, font, width, lines);
        if (attempt.size() <= lines) {
            low = keep;
            best = attempt;
        } else {
            high = keep - 1;
        }
    }
    return best;
}

QStringList BrevixRow::shownLines() const
{
    return linesFor(width());
}

const QStringList &BrevixRow::linesFor(int width) const
{
    // Layout asks for the height many times at one width; a long address is laid out once.
    if (width != m_cachedWidth) {
        // Width alone is enough as the key, because the constructor sets m_text and m_font and
        // nothing here changes them later.
        m_cachedLines = elidedLines(m_text, m_font, textWidth(width), brevixMaximumLines);
        m_cachedWidth = width;
    }
    return m_cachedLines;
}

int BrevixRow::textWidth(int width) const
{
    // Room for a symbol and its gap is taken off on both sides, even when no link symbol is drawn:
    // a width of 320 leaves 320 - 24 - 56 - 4 = 236.
    return width - 2 * brevixPadding - 2 * (brevixSymbol + brevixGap) - 4;
}

QSize BrevixRow::sizeHint() const
{
    const QFontMetrics metrics(m_font);
    return {320, 2 * brevixPadding + std::max(brevixSymbol, metrics.lineSpacing())};
}

QSize BrevixRow::minimumSizeHint() const
{
    return {160, sizeHint().height()};
}

int BrevixRow::heightForWidth(int width) const
{
    const QFontMetrics metrics(m_font);
    const qsizetype lines = std::max<qsizetype>(1, linesFor(width).size());
    // The symbol sets the least height. With a line spacing of 16, one line gives 24 + 18 = 42 and
    // two give 24 + 32 = 56.
    return 2 * brevixPadding + std::max<int>(brevixSymbol, int(lines) * metrics.lineSpacing());
}

void BrevixRow::paintEvent(QPaintEvent *event)
{
    ui::CardButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal ratio = devicePixelRatioF();
    const int middle = height() / 2;
    painter.drawImage(QRectF(brevixPadding, middle - brevixSymbol / 2.0, brevixSymbol, brevixSymbol),
        ui::symbolImage(QStringLiteral("chevron.left.forwardslash.chevron.right"), brevixSymbol,
            ui::VarnelTheme::color(ui::NamedColor::VAccent), ratio));
    if (m_openable) {
        painter.drawImage(
            QRectF(width() - brevixPadding - brevixSymbol, middle - brevixSymbol / 2.0, brevixSymbol, brevixSymbol),
            ui::symbolImage(QStringLiteral("arrow.up.right.square"), brevixSymbol,
                ui::VarnelTheme::color(ui::NamedColor::VInkTertiary), ratio));
    }
    const QStringList lines = shownLines();
    const QFontMetrics metrics(m_font);
    painter.setFont(m_font);
    painter.setPen(ui::VarnelTheme::color(ui::NamedColor::VInk));
    const int left = brevixPadding + brevixSymbol + brevixGap;
    int top = middle - int(lines.size()) * metrics.lineSpacing() / 2;
    for (const QString &line : lines) {
        painter.drawText(QPoint(left, top + metrics.ascent()), line);
        top += metrics.lineSpacing();
    }
}

} // namespace study
