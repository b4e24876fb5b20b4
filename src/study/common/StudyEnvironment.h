#pragma once

// StudyEnvironment: the seven stores a study screen works with and the loader it draws covers
// with. Whoever presents a study screen (the Lernit page, the bookmark view, the library) hands on
// its own environment, so the presented screen sees the same stores as its presenter.
// Thread: GUI thread. Ownership: the stores and the loader belong to the app and outlive every
// screen.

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
namespace ui {
class CoverImageLoader;
}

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
    ui::CoverImageLoader &covers;
};

// The study screens take their stores as every screen does: `(Stores, Navigator&)`.
using Stores = StudyEnvironment;

} // namespace study
