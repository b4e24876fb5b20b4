/*
 * Collects settings fixed at compile time into a map and reads them back as https links or as a
 * version line. The overloads without a dictionary build the map afresh on each call and pass it
 * on, so both forms follow the same rules.
 */
#include "AppInformation.h"

namespace learner::AppInformation {

namespace {

// An empty setting adds no key, so readers meet a missing entry rather than empty text.
void addBuildSetting(QVariantMap &dictionary, const QString &key, const char *value)
{
    const QString text = QString::fromUtf8(value);
    if (!text.isEmpty())
        dictionary.insert(key, text);
}

std::optional<QString> stringEntry(const QVariantMap &dictionary, const QString &key)
{
    const auto found = dictionary.constFind(key);
    // The type must match exactly: toString() would turn the number 118 into text, but here it
    // counts as missing.
    if (found == dictionary.constEnd() || found->typeId() != QMetaType::QString)
        return std::nullopt;
    return found->toString();
}

} // namespace

QVariantMap buildDictionary()
{
    QVariantMap dictionary;
    addBuildSetting(dictionary, supportURLKey, VARNEL_SUPPORT_URL);
    addBuildSetting(dictionary, privacyPolicyURLKey, VARNEL_PRIVACY_POLICY_URL);
    addBuildSetting(dictionary, shortVersionKey, VARNEL_VERSION);
    addBuildSetting(dictionary, buildVersionKey, VARNEL_BUILD_NUMBER);
    return dictionary;
}

std::optional<QUrl> httpsEntry(const QVariantMap &dictionary, const QString &key)
{
    const std::optional<QString> entry = stringEntry(dictionary, key);
    if (!entry)
        return std::nullopt;
    const QString trimmed = entry->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    // A relative reference such as "help/page" is valid to QUrl but has no scheme, so it is
    // refused.
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    if (url.scheme().toLower() != QStringLiteral("https"))
        return std::nullopt;
    return url;
}

std::optional<QUrl> httpsEntry(const QString &key)
{
    return httpsEntry(buildDictionary(), key);
}

// Each part falls back on its own: version "2.4" without a build gives "2.4 (—)", and no
// dictionary gives "— (—)".
QString appVersionText(const std::optional<QVariantMap> &dictionary)
{
    const QString dash = QStringLiteral("\u2014");
    const QString version = dictionary ? stringEntry(*dictionary, shortVersionKey).value_or(dash) : dash;
    const QString build = dictionary ? stringEntry(*dictionary, buildVersionKey).value_or(dash) : dash;
    return version + QStringLiteral(" (") + build + QStringLiteral(")");
}

QString appVersionText()
{
    return appVersionText(buildDictionary());
}

} // namespace learner::AppInformation
