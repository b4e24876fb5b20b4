#pragma once

// AppInformation: the app's information entries (support and privacy page addresses, version and
// build number) and the two readings the About section makes of them. On this platform the
// entries are build settings (CMake cache variables VARNEL_SUPPORT_URL, VARNEL_PRIVACY_POLICY_URL,
// VARNEL_VERSION, VARNEL_BUILD_NUMBER); tests pass dictionaries of their own.
//
// Thread: plain functions, any thread. Nothing here fails: a missing or unusable entry is an
// absent link or a dash.

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

namespace learner {

namespace AppInformation {

inline const QString supportURLKey = QStringLiteral("VarnelSupportURL");
inline const QString privacyPolicyURLKey = QStringLiteral("VarnelPrivacyPolicyURL");
inline const QString shortVersionKey = QStringLiteral("VarnelVersion");
inline const QString buildVersionKey = QStringLiteral("VarnelBuildNumber");

// The entries of this build (empty settings are left out).
QVariantMap buildDictionary();

// The entry as a URL only when it is a string that, trimmed, parses as a URL whose scheme is
// https in any case.
std::optional<QUrl> httpsEntry(const QVariantMap &dictionary, const QString &key);
std::optional<QUrl> httpsEntry(const QString &key);

// "2.4 (118)"; a missing part, or one that is not a string, is "—".
QString appVersionText(const std::optional<QVariantMap> &dictionary);
QString appVersionText();

} // namespace AppInformation

} // namespace learner
