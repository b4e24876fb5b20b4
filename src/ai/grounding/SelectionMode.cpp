/*
 * Writes a selection mode as a JSON object whose single key names the case and whose value is that
 * case's payload, and reads it back. Both directions index one list of names by the enum's numeric
 * value. Only the retrieved case puts anything in its payload.
 */
#include "SelectionMode.h"

#include "ai/grounding/CaseObject.h"
#include "core/JsonRead.h"

namespace ai::grounding {

namespace {

// The order must match Kind: Explicit is 0, Retrieved 1, None 2. Reordering one side alone would
// store a case under another's name.
const QStringList &selectionCaseNames()
{
    static const QStringList names {QStringLiteral("explicit"), QStringLiteral("retrieved"), QStringLiteral("none")};
    return names;
}

const QString kSelectionCandidatePages = QStringLiteral("candidatePages");

} // namespace

SelectionMode SelectionMode::explicitPages()
{
    SelectionMode mode;
    mode.m_kind = Kind::Explicit;
    return mode;
}

SelectionMode SelectionMode::retrieved(qint64 candidatePages)
{
    SelectionMode mode;
    mode.m_kind = Kind::Retrieved;
    mode.m_candidatePages = candidatePages;
    return mode;
}

SelectionMode SelectionMode::none()
{
    return SelectionMode();
}

QJsonObject SelectionMode::toJson() const
{
    QJsonObject payload;
    if (m_kind == Kind::Retrieved)
        payload.insert(kSelectionCandidatePages, m_candidatePages);
    return QJsonObject {{selectionCaseNames().at(qsizetype(m_kind)), payload}};
}

core::Result<SelectionMode, core::DecodeError> SelectionMode::fromJson(const QJsonObject &object)
{
    CORE_TRY_ASSIGN(const CaseObject found, readCaseObject(object, selectionCaseNames()));
    switch (Kind(found.caseIndex)) {
    case Kind::Explicit:
        return explicitPages();
    case Kind::Retrieved: {
        auto count = core::json::requiredInteger(found.payload, kSelectionCandidatePages);
        // The count was looked up inside the payload, so the case name is added to the error here.
        if (!count)
            return core::fail(count.error().within(selectionCaseNames().at(found.caseIndex)));
        return retrieved(*count);
    }
    case Kind::None:
        return none();
    }
    return none();
}

} // namespace ai::grounding
