#pragma once

// AIMath::Segment: one run of answer text as the formula finder splits it: plain text, an inline
// formula or a display formula. For a formula, `text` is its LaTeX and `delimited` the source as
// written with its delimiters (shown instead of the formula when a text is past its caps).

#include <QString>

namespace rendering::AIMath {

struct Segment
{
    enum class Kind { Text, Inline, Display };

    Kind kind = Kind::Text;
    QString text;
    QString delimited;

    friend bool operator==(const Segment &a, const Segment &b) { return a.kind == b.kind && a.text == b.text; }
};

} // namespace rendering::AIMath
