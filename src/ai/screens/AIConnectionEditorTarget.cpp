/*
 * Builds the three kinds of editor target and derives their text id and hash. The factories are
 * the way in, as the constructor is private, and each fills only the payload its kind uses,
 * leaving the other empty or null. Comparison covers every member, so those unused values must
 * stay uniform for equal targets to match.
 */
#include "AIConnectionEditorTarget.h"

namespace ai::screens {

AIConnectionEditorTarget::AIConnectionEditorTarget(Kind kind, std::optional<QString> presetID, QUuid connectionID)
    : m_kind(kind)
    , m_presetID(std::move(presetID))
    , m_connectionID(connectionID)
{
}

AIConnectionEditorTarget AIConnectionEditorTarget::list()
{
    return AIConnectionEditorTarget(Kind::List, std::nullopt, QUuid());
}

AIConnectionEditorTarget AIConnectionEditorTarget::newConnection(std::optional<QString> presetID)
{
    return AIConnectionEditorTarget(Kind::New, std::move(presetID), QUuid());
}

AIConnectionEditorTarget AIConnectionEditorTarget::edit(const QUuid &connectionID)
{
    return AIConnectionEditorTarget(Kind::Edit, std::nullopt, connectionID);
}

QString AIConnectionEditorTarget::id() const
{
    switch (m_kind) {
    case Kind::List:
        return QStringLiteral("list");
    case Kind::New:
        // No preset and an empty preset id both give "new-", though the two targets compare
        // unequal; the hash therefore also takes in whether a preset is present.
        return QStringLiteral("new-") + m_presetID.value_or(QString());
    case Kind::Edit:
        // QUuid writes its digits in lower case, hence the conversion.
        return m_connectionID.toString(QUuid::WithoutBraces).toUpper();
    }
    // Reached only if the kind holds a value outside the enum.
    return {};
}

size_t qHash(const AIConnectionEditorTarget &target, size_t seed) noexcept
{
    // The id alone would let a new connection from a preset named like a UUID meet an edit target.
    return qHashMulti(seed, static_cast<int>(target.kind()), target.presetID().has_value(), target.id());
}

} // namespace ai::screens
