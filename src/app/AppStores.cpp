/*
 * Builds the whole set of stores in a single constructor pass, so the order of the statements is
 * also the order of dependencies. Leftover temporary files are swept first; then come the
 * catalogue stores, the learner's files, the session with its token source, and last the router,
 * AI services, settings and covers. The download stores and account clients share one HTTP client.
 * Names are appended to the build log as construction goes, so the log reflects the real sequence.
 */
#include "AppStores.h"

#include "account/AccessTokenSource.h"
#include "account/AuthenticatedAPIClient.h"
#include "account/AuthenticationStore.h"
#include "account/KeychainTokenStore.h"
#include "account/OAuthConfiguration.h"
#include "account/SignInSettings.h"
#include "account/VarnelOAuthHTTPClient.h"
#include "account/VarnelWebAuthenticationSession.h"
#include "ai/services/AIServices.h"
#include "app/DemoProviderPreset.h"
#include "catalogue/CatalogStore.h"
#include "catalogue/CourseStore.h"
#include "catalogue/FeaturedCache.h"
#include "catalogue/FeaturedStore.h"
#include "catalogue/LernitAPIClient.h"
#include "catalogue/LernitCache.h"
#include "core/AtomicFile.h"
#include "core/HttpClient.h"
#include "core/PlatformHost.h"
#include "learning/AnchoredBookmarkStore.h"
#include "learning/ComponentDownloadStore.h"
#include "learning/LearningFolder.h"
#include "learning/LearningPositionStore.h"
#include "learning/LearningStore.h"
#include "learning/OfflineLibrary.h"
#include "ui/AppRouter.h"
#include "ui/AppSettings.h"
#include "ui/CoverImageLoader.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QUuid>

namespace app {

namespace {

// Positions held back by this interval are still written early when the app stops being active.
constexpr double kPositionWriteInterval = 5; // seconds

// Base of the authenticated API client; scheme and path are fixed and only the host varies.
QUrl platformAPIBase()
{
    return QUrl(QStringLiteral("https://") + core::platformWebHost() + QStringLiteral("/api/v1"));
}

} // namespace

// The fallback when Locations names no service; a caller that passes its own name keeps its tokens
// under a separate service.
QString AppStores::tokenServiceName()
{
    return account::applicationIdentifier() + QStringLiteral(".oauth");
}

// Empty Locations leave every choice in the other constructor to its fallback.
AppStores::AppStores() : AppStores(Locations {}) { }

// The HTTP client is made in the initializer list because the body hands out its raw pointer. It
// is also the first declared member, so it is destroyed last and outlives the members given that
// pointer.
AppStores::AppStores(const Locations &locations) : m_http(std::make_unique<core::HttpClient>())
{
    const QString cacheDirectory = locations.cacheDirectory.value_or(QString());
    // Before any store reads or writes: the temporary files a killed save left (only our own
    // temporary names, only in our folders).
    const QString learningRoot = learning::learningRootDirectory(locations.dataDirectory);
    // A missing or empty cache directory is resolved here, so that the sweep and cacheDirectory()
    // work with a real path. The caches below are still handed the unresolved value.
    const QString cacheFolder = cacheDirectory.isEmpty() ? catalogue::LernitCache::defaultDirectory() : cacheDirectory;
    m_learningDirectory = learningRoot;
    m_cacheDirectory = cacheFolder;
    for (const QString &folder : QStringList {cacheFolder, learningRoot, learningRoot + QStringLiteral("/drawings")})
        core::sweepTemporaryFiles(folder);

    // The catalogue: one API client for each store (all equal), the caches with 6 hours' freshness.
    auto catalogClient = catalogue::LernitAPIClient::makeDefault();
    // Logged once although three clients are made: the course and featured stores get their own
    // below.
    m_buildOrder << QStringLiteral("LernitAPIClient");
    catalogue::LernitCache lernitCache(catalogue::CacheFile::freshnessInterval, cacheDirectory);
    m_buildOrder << QStringLiteral("LernitCache");
    m_catalog = std::make_unique<catalogue::CatalogStore>(std::move(catalogClient), std::move(lernitCache));
    m_buildOrder << QStringLiteral("CatalogStore");
    m_courses = std::make_unique<catalogue::CourseStore>(catalogue::LernitAPIClient::makeDefault());
    m_buildOrder << QStringLiteral("CourseStore");
    catalogue::FeaturedCache featuredCache(catalogue::CacheFile::freshnessInterval, cacheDirectory);
    m_buildOrder << QStringLiteral("FeaturedCache");
    m_featured = std::make_unique<catalogue::FeaturedStore>(
        catalogue::LernitAPIClient::makeDefault(), std::move(featuredCache));
    m_buildOrder << QStringLiteral("FeaturedStore");

    // The learner's data on this computer.
    m_offlineLibrary = std::make_unique<learning::OfflineLibrary>(m_http.get(), locations.dataDirectory);
    m_buildOrder << QStringLiteral("OfflineLibrary");
    // With a data directory of /tmp/t the components go to /tmp/t/VarnelOffline/Components.
    // Without one, nullopt is passed on, since there is no folder to append to.
    m_componentDownloads = std::make_unique<learning::ComponentDownloadStore>(m_http.get(),
        locations.dataDirectory
            ? std::optional<QString>(*locations.dataDirectory + QStringLiteral("/VarnelOffline/Components"))
            : std::nullopt);
    m_buildOrder << QStringLiteral("ComponentDownloadStore");
    // The learning, position and bookmark stores all get this clock and identifier maker. The
    // clock gives UTC, so its times do not shift with the computer's time zone.
    const learning::LearningClock clock = [] { return QDateTime::currentDateTimeUtc(); };
    const learning::IdentifierMaker makeID = [] { return QUuid::createUuid(); };
    m_learning = std::make_unique<learning::LearningStore>(locations.dataDirectory, clock, makeID);
    m_buildOrder << QStringLiteral("LearningStore");

    // The session: token store, OAuth client, API client and web session go into the session store.
    auto tokens = std::make_unique<account::KeychainTokenStore>(
        locations.tokenService.value_or(tokenServiceName()), account::oauthClientIdentifier());
    m_buildOrder << QStringLiteral("KeychainTokenStore");
    account::VarnelOAuthHTTPClient oauthClient(account::OAuthConfiguration::standard(), m_http.get());
    m_buildOrder << QStringLiteral("VarnelOAuthHTTPClient");
    account::AuthenticatedAPIClient apiClient(platformAPIBase(), m_http.get());
    m_buildOrder << QStringLiteral("AuthenticatedAPIClient");
    auto webSession = std::make_unique<account::VarnelWebAuthenticationSession>();
    // Taken before the move below. Moving the unique_ptr changes the owner, not the object, so
    // this pointer stays valid for as long as the new owner keeps the session.
    m_webSession = webSession.get();
    m_buildOrder << QStringLiteral("VarnelWebAuthenticationSession");
    m_authentication = std::make_unique<account::AuthenticationStore>(
        std::move(tokens), std::move(oauthClient), std::move(apiClient), std::move(webSession));
    m_buildOrder << QStringLiteral("AuthenticationStore");
    // The token stays in the account subsystem: whoever fetches for the learner gets this source.
    m_accessTokens = std::make_unique<account::AccessTokenSource>(*m_authentication);
    // Set after construction because the token source needs the authentication store, which is
    // built later than the downloads.
    m_componentDownloads->setAccessTokenSource(m_accessTokens.get());

    m_positions = std::make_unique<learning::LearningPositionStore>(
        locations.dataDirectory, clock, makeID, kPositionWriteInterval);
    m_buildOrder << QStringLiteral("LearningPositionStore");
    // Throttled resume positions are written as soon as the learner leaves the app, so switching
    // away never leaves progress unwritten.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // The cast gives null when there is no application object or only a non-GUI one; then no
        // flush on leaving is connected.
        learning::LearningPositionStore *positions = m_positions.get();
        // The store is the connection's context object, so Qt drops the connection when the store
        // is destroyed and the captured pointer is not used afterwards.
        QObject::connect(
            application, &QGuiApplication::applicationStateChanged, positions, [positions](Qt::ApplicationState state) {
                // Inactive, hidden and suspended all trigger the write; only becoming active does
                // not.
                if (state != Qt::ApplicationActive)
                    positions->flushPending();
            });
    }
    m_anchoredBookmarks = std::make_unique<learning::AnchoredBookmarkStore>(locations.dataDirectory, clock, makeID);
    m_buildOrder << QStringLiteral("AnchoredBookmarkStore");
    m_router = std::make_unique<ui::AppRouter>();
    m_buildOrder << QStringLiteral("AppRouter");
    // The local AI data until the start-up task has restored the session. The demo's stand-in
    // provider is offered only while the demo runs the app.
    ai::AIServices::Parts aiParts = ai::AIServices::standardParts();
    // Must happen before the parts are moved into the services. Without a demo host the catalogue
    // comes back unchanged.
    aiParts.catalogue = catalogueForRun(std::move(aiParts.catalogue), core::demoAIProviderHost());
    m_aiServices = std::make_unique<ai::AIServices>(std::move(aiParts));
    m_buildOrder << QStringLiteral("AIServices");
    m_settings = std::make_unique<ui::AppSettings>(locations.settingsFile.value_or(QString()));
    m_buildOrder << QStringLiteral("AppSettings");
    m_covers = std::make_unique<ui::CoverImageLoader>();
    m_buildOrder << QStringLiteral("CoverImageLoader");
}

// Defaulted here because the header only forward declares the store types, and unique_ptr needs
// the complete type to delete its object.
AppStores::~AppStores() = default;

} // namespace app
