#pragma once

// SourceLocator: the place inside a source — one page, a page range, a stretch of a recording, a
// passage selected on a page, the learner's note, a pasted snippet, or the Lernit's own text.
//
// Equality: same case and equal payloads; texts compare as canonically equivalent Unicode, times
// numerically (a NaN time equals nothing, not even itself; minus zero equals zero). qHash agrees.
//
// JSON: one member named after the case holding the payload ({"page":{"_0":3}},
// {"selection":{"page":3,"quoteHash":"…"}}, {"note":{}}). Writing fails when a time bound is not
// finite: Qt would write null, and the whole conversation file would no longer read.
// Thread: any. Plain value.

#include "core/DecodeError.h"
#include "core/JsonWrite.h"
#include "core/Result.h"

#include <QJsonObject>
#include <QString>

namespace ai::grounding {

class SourceLocator
{
public:
    enum class Kind { Page, PageRange, TimeRange, Selection, Note, Code, LernitText };

    SourceLocator() = default; // the learner's note
    static SourceLocator page(qint64 page);
    static SourceLocator pageRange(qint64 firstPage, qint64 lastPage);
    static SourceLocator timeRange(double start, double end);
    static SourceLocator selection(qint64 page, QString quoteHash);
    static SourceLocator note();
    static SourceLocator code(QString snippetID);
    static SourceLocator lernitText();

    Kind kind() const { return m_kind; }
    // Page: the page; PageRange: the first page; Selection: the selection's page; else 0.
    qint64 page() const { return m_first; }
    qint64 firstPage() const { return m_first; }
    // PageRange only; else 0.
    qint64 lastPage() const { return m_last; }
    // TimeRange only; else 0.
    double start() const { return m_start; }
    double end() const { return m_end; }
    // Selection: the quote hash; Code: the snippet id; else empty.
    QString quoteHash() const { return m_text; }
    QString snippetID() const { return m_text; }

    core::Result<QJsonObject, core::json::EncodeError> toJson() const;
    static core::Result<SourceLocator, core::DecodeError> fromJson(const QJsonObject &object);

    friend bool operator==(const SourceLocator &a, const SourceLocator &b);

private:
    Kind m_kind = Kind::Note;
    qint64 m_first = 0;
    qint64 m_last = 0;
    double m_start = 0;
    double m_end = 0;
    QString m_text;
};

size_t qHash(const SourceLocator &locator, size_t seed = 0) noexcept;

} // namespace ai::grounding
