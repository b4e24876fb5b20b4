#pragma once

// SelectionMode: how the pages of a source pack were chosen — the ones the learner attached
// (Explicit), by retrieval out of `candidatePages` candidates (Retrieved), or none at all.
// JSON: {"explicit":{}}, {"retrieved":{"candidatePages":12}}, {"none":{}}.
// Thread: any. Plain value, compared by case and payload.

#include "core/DecodeError.h"
#include "core/Result.h"

#include <QJsonObject>

namespace ai::grounding {

class SelectionMode
{
public:
    enum class Kind { Explicit, Retrieved, None };

    SelectionMode() = default; // none
    static SelectionMode explicitPages();
    static SelectionMode retrieved(qint64 candidatePages);
    static SelectionMode none();

    Kind kind() const { return m_kind; }
    // Retrieved only; else 0.
    qint64 candidatePages() const { return m_candidatePages; }

    QJsonObject toJson() const;
    static core::Result<SelectionMode, core::DecodeError> fromJson(const QJsonObject &object);

    friend bool operator==(const SelectionMode &, const SelectionMode &) = default;

private:
    Kind m_kind = Kind::None;
    qint64 m_candidatePages = 0;
};

} // namespace ai::grounding
