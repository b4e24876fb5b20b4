#pragma once

// StudyEnvironment: the seven stores a study screen works with. Whoever presents a study screen
// (the Lernit page, the bookmark view, the library) hands on its own environment, so the presented
// screen sees the same stores as its presenter.
// Thread: GUI thread. Ownership: the stores belong to the app and outlive every screen.

namespace account {
class AuthenticationStore;
}
namespace catalogue {
class CatalogStore;
}
namespace learning {
class AnchoredBookmarkStore;
class ComponentDownloadStore;
class LearningPositionStore;
class LearningStore;
class OfflineLibrary;
} // namespace learning

namespace study {

struct StudyEnvironment
{
    catalogue::CatalogStore &catalog;
    learning::OfflineLibrary &offline;
    learning::LearningStore &learning;
    account::AuthenticationStore &authentication;
    learning::ComponentDownloadStore &downloads;
    learning::LearningPositionStore &positions;
    learning::AnchoredBookmarkStore &bookmarks;
};

} // namespace study
