#pragma once

// Where an answer holds code, as the answer renderer shows it: fenced blocks (a line starting with
// three backticks after blanks, up to the next such line; a fence left open is no code) and inline
// code spans (a run of backticks up to the next run of the same length within one paragraph).
// Citation checking leaves these stretches alone: bracketed text in code is code, not a citation.
//
// Thread: pure functions, any thread. Linear in the length of the text.

#include <QList>
#include <QStringView>

namespace ai::grounding {

struct TextSpan
{
    qsizetype start = 0;
    qsizetype end = 0; // one past the last UTF-16 unit

    friend bool operator==(const TextSpan &, const TextSpan &) = default;
};

// The code stretches of `text`, in order, disjoint.
QList<TextSpan> codeSpans(QStringView text);

// Answers "is this offset inside code?" for offsets asked in ascending order.
class CodeCursor
{
public:
    explicit CodeCursor(const QList<TextSpan> &spans) : m_spans(spans) { }

    bool inCode(qsizetype offset);

private:
    const QList<TextSpan> &m_spans;
    qsizetype m_index = 0;
};

} // namespace ai::grounding
