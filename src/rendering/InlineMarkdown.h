#pragma once

// The inline Markdown of one block's text (emphasis, strong emphasis, code spans, strikethrough,
// links), parsed by md4c into RichText. Text that md4c would read as a block marker at the start
// of a line (">", "1.", "#", "- ", fences) stays literal, and the white space at both ends of each
// line is kept as written.
//
// Formulas are taken out of the text before it is parsed: the caller puts one placeholder
// character where each formula stood and names those positions; only characters at the named
// positions turn into formulas, so the same character elsewhere in the text stays text.
//
// Thread: any (fonts are only copied). Pure functions.

#include "rendering/RichText.h"

#include <QColor>
#include <QFont>
#include <QUrl>

#include <functional>
#include <optional>

namespace rendering::AIMarkdown {

// Writes the formula of placeholder `index` with the format of the text around it.
using FormulaWriter = std::function<void(RichText &output, qsizetype index, const QTextCharFormat &around)>;

// Appends the styled `text` to `output`; `placeholders` are the UTF-16 offsets of the formula
// placeholders in `text`, in order.
void inlineText(RichText &output, const QString &text, const QList<qsizetype> &placeholders,
    const FormulaWriter &formula, const QFont &font, const QColor &color);

// The styled text of a run without formulas.
RichText inlineText(const QString &text, const QFont &font, const QColor &color);

// The address a link may open: http or https with a host; none for anything else.
std::optional<QUrl> openableLink(const QString &href);

} // namespace rendering::AIMarkdown
