/*
 * Turns a profile's JSON object into a VarnelUser and back, and derives the texts that stand for
 * the learner on screen. Reading goes key by key through stringValue(), so an unusable field costs
 * only its own fallback and not the whole profile. Both display texts start from ownDisplayName(),
 * which keeps a name found in the profile apart from the placeholder.
 */
#include "VarnelUser.h"

#include "core/Graphemes.h"
#include "core/JsonRead.h"

#include <QStringList>

namespace account {

namespace {

std::optional<QString> stringValue(const QJsonObject &object, QStringView key)
{
    return core::json::tolerantString(object, key);
}

// A string "id" wins, then a whole-number "id" written in decimal (42 becomes "42"), then a string
// "sub". Profiles with none of these all get the same fixed id.
QString idOf(const QJsonObject &object)
{
    if (const std::optional<QString> id = stringValue(object, u"id"))
        return *id;
    if (const std::optional<qint64> number = core::json::wholeNumber(object.value(u"id")))
        return QString::number(*number);
    if (const std::optional<QString> sub = stringValue(object, u"sub"))
        return *sub;
    return QStringLiteral("varnel-user");
}

QString nameOf(const QJsonObject &object)
{
    if (const std::optional<QString> name = stringValue(object, u"name"))
        return *name;
    // Joining a list leaves no stray blank when only one part exists. With neither part the name
    // is empty, and ownDisplayName() moves on to the user name.
    QStringList parts;
    if (const std::optional<QString> first = stringValue(object, u"first_name"))
        parts.append(*first);
    if (const std::optional<QString> last = stringValue(object, u"last_name"))
        parts.append(*last);
    return parts.join(u' ');
}

} // namespace

core::Result<VarnelUser, core::DecodeError> VarnelUser::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return core::fail(
            core::DecodeError {core::DecodeError::Kind::TypeMismatch, {}, QStringLiteral("Expected an object.")});
    const QJsonObject object = value.toObject();
    VarnelUser user;
    user.id = idOf(object);
    user.name = nameOf(object);
    user.email = stringValue(object, u"email");
    user.preferredUsername = stringValue(object, u"preferred_username");
    // The second key counts only when the first gave nothing. toJson() writes the value under
    // "preferred_username" whichever key it came from.
    if (!user.preferredUsername)
        user.preferredUsername = stringValue(object, u"username");
    return user;
}

QJsonObject VarnelUser::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), id);
    object.insert(QStringLiteral("name"), name);
    // An absent value leaves its key out instead of writing a null.
    if (email)
        object.insert(QStringLiteral("email"), *email);
    if (preferredUsername)
        object.insert(QStringLiteral("preferred_username"), *preferredUsername);
    return object;
}

std::optional<QString> VarnelUser::ownDisplayName() const
{
    // A name made only of blanks counts as no name. The two fallbacks below are tested and
    // returned untrimmed.
    const QString trimmed = name.trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    if (preferredUsername && !preferredUsername->isEmpty())
        return *preferredUsername;
    if (email && !email->isEmpty())
        return *email;
    return std::nullopt;
}

QString VarnelUser::displayName() const
{
    return ownDisplayName().value_or(QStringLiteral("Varnel learner"));
}

QString VarnelUser::initials() const
{
    // The placeholder name is nobody's: a learner without name, user name and e-mail address gets
    // the plain "V" rather than the initials of "Varnel learner".
    const std::optional<QString> ownName = ownDisplayName();
    if (!ownName)
        return QStringLiteral("V");
    // Only U+0020 separates words here; runs of blanks give no empty pieces.
    const QStringList words = ownName->split(u' ', Qt::SkipEmptyParts);
    QString result;
    // Takes the first two words, not the first and the last: "Ada Maria Lovelace" gives "AM".
    for (qsizetype i = 0; i < words.size() && i < 2; ++i)
        result += core::graphemePrefix(words.at(i), 1);
    // Upper-casing may lengthen the text, since "ß" becomes "SS", so callers cannot count on two
    // characters at most.
    result = result.toUpper();
    return result.isEmpty() ? QStringLiteral("V") : result;
}

} // namespace account
