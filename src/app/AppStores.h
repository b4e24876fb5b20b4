#pragma once

// AppStores: every store of the app, built once, in a fixed order, and kept for the whole run. The
// screens take the stores they read from it (it is the environment they are built in). The token
// store, the OAuth client, the authenticated API client and the web authentication session are not
// fields of the bundle: only the session store they are handed to keeps them.
//
// Construction runs on the GUI thread, awaits nothing and cannot fail: stores whose files are
// missing, damaged or newer deal with that themselves. Nothing here loads catalogue data: each
// list screen asks for that when it appears.
//
// Ownership: owns the stores and the shared HTTP session they use, the AI services (with their
// transport), the learner's settings and the loader the screens draw covers with. Nothing else
// makes these: whoever needs one is handed it from here.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace core {
class HttpClient;
}
namespace catalogue {
class CatalogStore;
class CourseStore;
class FeaturedStore;
} // namespace catalogue
namespace learning {
class AnchoredBookmarkStore;
class ComponentDownloadStore;
class LearningPositionStore;
class LearningStore;
class OfflineLibrary;
} // namespace learning
namespace ai {
class AIServices;
}
namespace account {
class AccessTokenSource;
class AuthenticationStore;
class VarnelWebAuthenticationSession;
} // namespace account
namespace ui {
class AppRouter;
class AppSettings;
class CoverImageLoader;
} // namespace ui

namespace app {

class AppStores
{
public:
    // Where the stores keep their files; none means the app's own folders. Tests point these at
    // temporary folders.
    struct Locations
    {
        std::optional<QString> dataDirectory; // learning files and the offline folder
        std::optional<QString> cacheDirectory; // catalogue and featured caches
        std::optional<QString> tokenService; // the keyring item's service
        std::optional<QString> settingsFile; // an INI file in place of the app's settings file
    };

    AppStores();
    explicit AppStores(const Locations &locations);
    ~AppStores();
    AppStores(const AppStores &) = delete;
    AppStores &operator=(const AppStores &) = delete;

    catalogue::CatalogStore &catalog() const { return *m_catalog; }
    catalogue::CourseStore &courses() const { return *m_courses; }
    catalogue::FeaturedStore &featured() const { return *m_featured; }
    learning::OfflineLibrary &offlineLibrary() const { return *m_offlineLibrary; }
    learning::ComponentDownloadStore &componentDownloads() const { return *m_componentDownloads; }
    learning::LearningStore &learning() const { return *m_learning; }
    account::AuthenticationStore &authentication() const { return *m_authentication; }
    // The learner's token for the component downloads and the study document fetch; only the
    // learning side is handed it.
    account::AccessTokenSource &accessTokens() const { return *m_accessTokens; }
    learning::LearningPositionStore &positions() const { return *m_positions; }
    learning::AnchoredBookmarkStore &anchoredBookmarks() const { return *m_anchoredBookmarks; }
    ui::AppRouter &router() const { return *m_router; }
    // The AI stores, the client and its transport, pointed at the signed-in account's AI data.
    ai::AIServices &aiServices() const { return *m_aiServices; }
    // The learner's settings (appearance, the welcome seen, the note split, ...).
    ui::AppSettings &settings() const { return *m_settings; }
    // Fetches and decodes Lernit and Course covers, with its cache of decoded covers.
    ui::CoverImageLoader &covers() const { return *m_covers; }

    // The web session inside the session store, for the sign-in callback hand-over.
    account::VarnelWebAuthenticationSession &webAuthenticationSession() const { return *m_webSession; }
    // The HTTP session the offline stores and the account clients share.
    core::HttpClient &httpSession() const { return *m_http; }

    // Where the learning files ("VarnelLearning") and the catalogue caches are kept.
    const QString &learningDirectory() const { return m_learningDirectory; }
    const QString &cacheDirectory() const { return m_cacheDirectory; }
    // The names of what was built, in the order it was built.
    const QStringList &buildOrder() const { return m_buildOrder; }

    // The secure-store service of the platform tokens: the app's identifier followed by ".oauth".
    static QString tokenServiceName();

private:
    std::unique_ptr<core::HttpClient> m_http;
    // Declared before the stores it is handed to, so that it goes after them.
    std::unique_ptr<account::AccessTokenSource> m_accessTokens;
    std::unique_ptr<catalogue::CatalogStore> m_catalog;
    std::unique_ptr<catalogue::CourseStore> m_courses;
    std::unique_ptr<catalogue::FeaturedStore> m_featured;
    std::unique_ptr<learning::OfflineLibrary> m_offlineLibrary;
    std::unique_ptr<learning::ComponentDownloadStore> m_componentDownloads;
    std::unique_ptr<learning::LearningStore> m_learning;
    std::unique_ptr<account::AuthenticationStore> m_authentication;
    std::unique_ptr<learning::LearningPositionStore> m_positions;
    std::unique_ptr<learning::AnchoredBookmarkStore> m_anchoredBookmarks;
    std::unique_ptr<ui::AppRouter> m_router;
    std::unique_ptr<ai::AIServices> m_aiServices;
    std::unique_ptr<ui::AppSettings> m_settings;
    std::unique_ptr<ui::CoverImageLoader> m_covers;
    account::VarnelWebAuthenticationSession *m_webSession = nullptr;
    QStringList m_buildOrder;
    QString m_learningDirectory;
    QString m_cacheDirectory;
};

} // namespace app
