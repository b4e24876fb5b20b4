#pragma once

// Plain text from the HTML fragments the platform puts into titles, summaries and descriptions.
// Nothing here renders HTML: tags are dropped, block tags and line breaks become line feeds, a
// fixed set of named references and every numeric reference are decoded, and white space is
// normalised (single spaces between words, at most one empty line between paragraphs).
//
// Positions are counted in user-perceived characters (grapheme clusters). The text may contain
// U+0000 (from "&#0;"); nothing here treats it as a terminator.
// Thread: pure functions, callable from any thread; the lookup tables are built once on first use.

#include "core/Graphemes.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace catalogue {

// The whole conversion; never fails. The empty text gives the empty text.
QString plainTextFromHTML(QStringView html);

// Whether the text between "<" and ">" names one of the block tags that produce a line feed
// ("br", "p", "div", "li", ... opening or closing, any letter case, attributes ignored).
bool isHTMLBlockTag(QStringView tagContent);

struct DecodedEntity
{
    QString replacement;
    qsizetype next = 0; // the character just after the closing ";"
    bool operator==(const DecodedEntity &) const = default;
};

// Decodes the character reference whose "&" is character `position` of the walked text, or
// nullopt when there is none there (the "&" then stands for itself).
std::optional<DecodedEntity> decodeHTMLEntity(const core::GraphemeWalker &text, qsizetype position);
// Convenience for a single call: walks `text` first.
std::optional<DecodedEntity> decodeHTMLEntity(QStringView text, qsizetype position);

// The white-space step on its own: no leading or trailing white space, one space for a run of
// blanks, one or two line feeds for a run holding line breaks.
QString normalizeHTMLWhitespace(QStringView text);

} // namespace catalogue
