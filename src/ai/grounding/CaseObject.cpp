#include "CaseObject.h"

#include "core/JsonRead.h"

namespace ai::grounding {

core::Result<CaseObject, core::DecodeError> readCaseObject(const QJsonObject &object, const QStringList &caseNames)
{
    qsizetype found = -1;
    int count = 0;
    for (qsizetype i = 0; i < caseNames.size(); ++i) {
        if (object.contains(caseNames.at(i))) {
            found = i;
            ++count;
        }
    }
    if (count != 1)
        return core::fail(core::DecodeError::dataCorrupted(QString(), invalidCaseCountDescription()));
    const QString &name = caseNames.at(found);
    // A case without payload still holds an object: null or any other value is a damaged file.
    CORE_TRY_ASSIGN(QJsonObject payload, core::json::requiredObject(object, name));
    return CaseObject {found, std::move(payload)};
}

} // namespace ai::grounding
