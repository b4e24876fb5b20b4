#pragma once

// MathTypesetter::Parser: the state of typesetting one piece of LaTeX source, a plain value that
// lives for one call. A construct that typesets a piece on its own makes a fresh parser with
// fresh(): position 0, afterOperand false, one level deeper.

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

namespace rendering::MathTypesetter {

enum class MathStyle { Inline, Display };

// The work one formula may take before it is given up and shown as its source, in device pixels of
// images made; each step over the source counts as kWorkPerStep pixels.
inline constexpr double kMaxFormulaWork = 4.0 * 1024 * 1024;
inline constexpr double kWorkPerStep = 256;

struct Parser
{
    // The source; its user-perceived characters (grapheme clusters) are what every rule compares.
    QString source;
    std::vector<qsizetype> bounds; // UTF-16 offsets of the clusters, then source.size()
    QFont font;
    qsizetype position = 0;
    bool afterOperand = false;
    bool display = false;
    // The label colour text runs carry and images are drawn in.
    QColor color;
    // Device pixels per logical pixel of the drawn images.
    qreal pixelRatio = 1;
    // Groups, commands and fresh parsers above this one.
    int depth = 0;
    // Set when an image would exceed the caps; the command that made it shows its source instead.
    bool overflow = false;
    // Device pixels of the images made for the whole formula so far, shared with fresh parsers.
    std::shared_ptr<qreal> pixelsUsed = std::make_shared<qreal>(0);
    // The work done for the whole formula so far, shared with fresh parsers: device pixels of the
    // images made (each is filled, then drawn into its parent) and a share per source step read.
    std::shared_ptr<qreal> work = std::make_shared<qreal>(0);

    // A parser for a whole formula. A font given in pixels is turned into the typesetter's points.
    static Parser forFormula(
        const QString &source, const QFont &font, const QColor &color, MathStyle style, qreal pixelRatio = 1);
    Parser fresh(const QString &piece, const QFont &pieceFont, bool pieceDisplay) const;

    // Whether the formula has used up its work: what is left is not typeset, and the formula is
    // shown as its source.
    bool exhausted() const;

    qsizetype count() const { return qsizetype(bounds.size()) - 1; }
    bool atEnd() const { return position >= count(); }
    QStringView at(qsizetype index) const;
    // Whether the character at `index` exists and is exactly `c`.
    bool is(qsizetype index, char16_t c) const;
    bool isLetter(qsizetype index) const;
    // The source of the characters [from, to).
    QString slice(qsizetype from, qsizetype to) const;
    // From the position, the index of the "\" of the `close` command that balances an `open` already
    // read (`open` ... `close` pairs nest), or -1.
    qsizetype matchingClose(QLatin1StringView open, QLatin1StringView close) const;
};

} // namespace rendering::MathTypesetter
