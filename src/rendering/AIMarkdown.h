#pragma once

// AIMarkdown: the block parser of AI answers. parse() splits an answer, line by line, into a flat
// list of blocks with a small fixed rule set suited to model output (fences, display formulas and
// LaTeX environments, headings, quotes, pipe tables, bullets and numbered items, paragraphs). It
// never fails and never drops text: a fence, formula or environment left open turns the rest of the
// answer into one raw paragraph. Inline syntax stays inside the block texts.
//
// Thread: any. Pure functions of their arguments, linear in the length of the text.

#include "rendering/AIMarkdownBlock.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace rendering::AIMarkdown {

QList<Block> parse(const QString &text);

// Occurrences of "\begin{name}" in a line minus those of "\end{name}".
int environmentDepth(QStringView line, const QString &name);

// The cells of a table line: every "|" at both ends removed, split at each "|", cells trimmed.
QStringList tableCells(QStringView trimmedLine);

// True when every "\begin{" of a display source opens an environment the typesetter supports
// (also when there is none).
bool beginsEnvironment(const QString &source);

} // namespace rendering::AIMarkdown
