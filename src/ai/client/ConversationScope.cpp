/*
 * Writes a conversation's scope to JSON, reads it back and joins its titles into one line.
 * toJson() and fromJson() use the same keys and must change together, and absent parts stay absent
 * on the way back.
 */
#include "ConversationScope.h"

#include "core/JsonRead.h"

#include <QStringList>

namespace ai {

QString ConversationScope::displayTitle() const
{
    QStringList present;
    // With the course "Biology", no Lernit title and the component "Quiz", the result is "Biology
    // · Quiz"; with no titles it is empty.
    for (const std::optional<QString> *title : {&courseTitle, &lernitTitle, &componentTitle}) {
        if (*title)
            present.append(**title);
    }
    return present.join(QStringLiteral(" \u00B7 "));
}

QJsonObject ConversationScope::toJson() const
{
    QJsonObject object;
    if (courseID)
        object.insert(QStringLiteral("courseID"), *courseID);
    if (lernitID)
        object.insert(QStringLiteral("lernitID"), *lernitID);
    if (componentID)
        object.insert(QStringLiteral("componentID"), *componentID);
    if (courseTitle)
        object.insert(QStringLiteral("courseTitle"), *courseTitle);
    if (lernitTitle)
        object.insert(QStringLiteral("lernitTitle"), *lernitTitle);
    if (componentTitle)
        object.insert(QStringLiteral("componentTitle"), *componentTitle);
    return object;
}

core::Result<ConversationScope, core::DecodeError> ConversationScope::fromJson(const QJsonObject &object)
{
    using namespace core::json;
    auto course = optionalInteger(object, u"courseID");
    auto lernit = optionalInteger(object, u"lernitID");
    auto component = optionalInteger(object, u"componentID");
    auto courseTitle = optionalString(object, u"courseTitle");
    auto lernitTitle = optionalString(object, u"lernitTitle");
    auto componentTitle = optionalString(object, u"componentTitle");
    // Two loops, because integers and texts have different result types. Both must pass before the
    // values are dereferenced below; the first failure in this order is the one returned.
    for (const auto *failed : {&course, &lernit, &component}) {
        if (!*failed)
            return failed->failure();
    }
    for (const auto *failed : {&courseTitle, &lernitTitle, &componentTitle}) {
        if (!*failed)
            return failed->failure();
    }
    // The values are matched by position, so they must follow the field order of the struct; two
    // swapped titles would still compile.
    return ConversationScope {*course, *lernit, *component, *courseTitle, *lernitTitle, *componentTitle};
}

core::Result<ConversationScope, core::DecodeError> ConversationScope::fromJsonIn(const QJsonObject &owner)
{
    // A missing or unusable "scope" ends here with the decode error.
    CORE_TRY_ASSIGN(auto scope, core::json::requiredObject(owner, u"scope"));
    return fromJson(scope);
}

} // namespace ai
