// The Library with 2,000 items in each section: 2,000 exact places and bookmarked Lernits, saved
// details, downloaded files and notes over a catalogue of 2,000 Lernits. Prints, per section: the
// time to derive its list and draw it when chosen, how many rows exist as widgets, and the time of
// each scroll step through the whole list (the step's layout and repaint), mean and worst.
// Goal: every scroll step under one frame (16.7 ms). Then a grid of 2,000 Lernit cards scrolled the
// same way twice, its cards reused and, as the peer, built as they come into view: goal, the worst
// step under 8 ms with reuse. Runs offscreen. Usage: library_lists_bench

#include "QuietNavigator.h"
#include "account/AuthenticatedAPIClient.h"
#include "account/AuthenticationStore.h"
#include "account/OAuthConfiguration.h"
#include "account/VarnelOAuthHTTPClient.h"
#include "account/VarnelWebAuthenticationSession.h"
#include "catalogue/CatalogStore.h"
#include "catalogue/LernitAPIClient.h"
#include "catalogue/LernitCache.h"
#include "core/AtomicFile.h"
#include "core/HttpClient.h"
#include "core/JsonWrite.h"
#include "learner/views/LibraryView.h"
#include "learning/AnchoredBookmarkStore.h"
#include "learning/ComponentDownloadStore.h"
#include "learning/LearningPositionStore.h"
#include "learning/LearningStore.h"
#include "learning/LernitSnapshot.h"
#include "learning/OfflineLibrary.h"
#include "ui/AppRouter.h"
#include "ui/CoverImageLoader.h"
#include "ui/views/LernitCard.h"
#include "ui/views/NavigationStack.h"
#include "ui/views/ScreenScrollArea.h"
#include "ui/views/VirtualCardGrid.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>

namespace {

// One number for everything: each Lernit gets one record, one saved detail, one file and one exact
// place, so the sections are equally long.
constexpr int itemCount = 2000;

// load succeeds with an empty optional, which means that no sign-in is stored. The session is
// there because the Library view asks for one; main never restores it.
class NoTokens : public account::OAuthTokenPersisting
{
public:
    QCoro::Task<core::Result<std::optional<account::OAuthTokenSet>, account::AccountError>> load() override
    {
        co_return std::optional<account::OAuthTokenSet>();
    }
    QCoro::Task<core::Result<void, account::AccountError>> save(account::OAuthTokenSet) override { co_return {}; }
    QCoro::Task<core::Result<void, account::AccountError>> remove() override { co_return {}; }
};

// Ids run from 1000 to 2999. Only the id and the number in the title differ, so the cards and rows
// carry nearly equal text.
catalogue::Lernit lernitNumbered(int i)
{
    catalogue::Lernit::Fields fields;
    fields.id = 1000 + i;
    fields.title = QStringLiteral("Lernit %1 on linear algebra").arg(i);
    fields.summary = QStringLiteral("A short summary of the lesson.");
    fields.instructorName = QStringLiteral("Dr. Ada Lovelace");
    return catalogue::Lernit(fields);
}

// Anything that is not an array is written as an object. Returns false if the value cannot be
// serialized, in which case no file is touched, or if the file cannot be written.
bool write(const QString &path, const QJsonValue &value)
{
    const auto bytes
        = value.isArray() ? core::json::serialize(value.toArray()) : core::json::serialize(value.toObject());
    return bytes && core::writeFileAtomically(path, *bytes).ok();
}

// Writes the files that the stores in main read, so it has to run before they are constructed. All
// lists are built from the same Lernits in one loop, which keeps their ids and titles in
// agreement. The first failed write ends it with false.
bool writeFixture(const QString &base, const QList<catalogue::Lernit> &lernits)
{
    // A fixed start, with item i placed i seconds later, gives the records, files and places
    // distinct times that are the same on every run.
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1700000000000, QTimeZone::utc());
    QJsonArray records;
    QJsonArray saved;
    QJsonArray files;
    QJsonArray places;
    for (int i = 0; i < itemCount; ++i) {
        const catalogue::Lernit &lernit = lernits.at(i);
        learning::LernitLearningRecord record
            = learning::LernitLearningRecord::make(lernit.id(), QUuid::createUuid(), start.addSecs(i));
        // Bookmark and note sit on the same record, so one set of records fills both the
        // bookmarked Lernits and the notes.
        record.isBookmarked = true;
        record.typedNote = QStringLiteral("Notes on eigenvalues and eigenvectors.\n").repeated(4);
        record.noteUpdatedAt = start.addSecs(i);
        record.lernitSnapshot = learning::LernitSnapshot::of(lernit);
        records.append(record.toJson());
        // All saved details share one time, unlike the other lists.
        saved.append(QJsonObject {{QStringLiteral("lernit"), lernit.toJson()},
            {QStringLiteral("savedAt"), QStringLiteral("2024-05-01T10:00:00Z")}});
        learning::DownloadedComponentRecord file;
        file.lernitID = lernit.id();
        file.lernitTitle = lernit.displayTitle();
        file.component.id = 50000 + i;
        file.component.title = QStringLiteral("Worksheet %1").arg(i);
        file.component.type = QStringLiteral("pdf");
        file.localFilename = QStringLiteral("file-%1.pdf").arg(i);
        // Recorded sizes run from 1,000 to 2,000,000, while the file written below holds four
        // bytes; this keeps the fixture small on disk.
        file.byteCount = 1000 * (i + 1);
        file.downloadedAt = start.addSecs(i);
        files.append(file.toJson());
        // The name has to match localFilename in the record, and the folder has to lie under the
        // one main gives to the download store.
        if (!core::writeFileAtomically(
                base + QStringLiteral("/VarnelOffline/Components/Files/") + file.localFilename, QByteArray("%PDF"))
                 .ok())
            return false;
        learning::AnchoredBookmark place;
        place.clientID = QUuid::createUuid();
        place.lernitID = lernit.id();
        // Points at the component id used for the file above. Pages cycle from 1 to 40: i = 39
        // gives page 40 and i = 40 page 1 again.
        place.anchor = learning::LearningAnchor::documentPage(50000 + i, 1 + i % 40);
        place.lernitTitle = lernit.displayTitle();
        place.componentTitle = file.component.title;
        place.createdAt = start.addSecs(i);
        place.updatedAt = place.createdAt;
        places.append(place.toJson());
    }
    // The two learning files are objects with a schema version, the two offline ones bare arrays,
    // which is why write takes either. && stops at the first failure.
    return write(base + QStringLiteral("/VarnelLearning/learning.json"),
               QJsonObject {{QStringLiteral("records"), records}, {QStringLiteral("schemaVersion"), 2}})
        && write(base + QStringLiteral("/VarnelLearning/bookmarks.json"),
            QJsonObject {{QStringLiteral("bookmarks"), places}, {QStringLiteral("schemaVersion"), 1}})
        && write(base + QStringLiteral("/VarnelOffline/library.json"), saved)
        && write(base + QStringLiteral("/VarnelOffline/Components/downloads.json"), files);
}

// made has two meanings: from measure it is the largest number of row widgets that existed at one
// time, from measureCardGrid the number of cards built over the whole scroll.
struct Figures
{
    double drawMs = 0;
    qsizetype rows = 0;
    qsizetype made = 0;
    int steps = 0;
    double meanStepMs = 0;
    double worstStepMs = 0;
};

// Chooses the section, times its first drawing and then scrolls through its grid. The caller must
// have another section showing, or the choice would change nothing and the drawing time would mean
// little.
Figures measure(ui::NavigationStack &window, learner::LibraryView &view, ui::AppRouter::LibrarySection section,
    const QString &gridName)
{
    Figures figures;
    QElapsedTimer timer;
    timer.start();
    view.setSelectedSection(section);
    QApplication::processEvents();
    // repaint draws at once instead of posting a request, so the drawing falls inside the time
    // read next.
    window.repaint();
    figures.drawMs = double(timer.nsecsElapsed()) / 1e6;
    // Looked up only after the section has been drawn. If no grid has this name, the drawing time
    // is returned and the other figures stay 0.
    auto *grid = view.findChild<ui::VirtualCardGrid *>(gridName);
    if (!grid)
        return figures;
    figures.rows = grid->count();
    QScrollBar *bar = view.scrollArea()->verticalScrollBar();
    // Never below 1, since a step of 0 would keep the loop at the top for good. A viewport of 840
    // gives steps of 280, so neighbouring positions share two thirds of the view.
    const int step = std::max(1, view.scrollArea()->viewport()->height() / 3);
    double total = 0;
    // The maximum is read again on each pass, because layout during the scroll can change it.
    for (int value = 0; value <= bar->maximum(); value += step) {
        timer.restart();
        bar->setValue(value);
        QApplication::processEvents();
        window.repaint();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        total += ms;
        figures.worstStepMs = std::max(figures.worstStepMs, ms);
        ++figures.steps;
        figures.made = std::max(figures.made, grid->materializedCount());
    }
    figures.meanStepMs = figures.steps ? total / figures.steps : 0;
    // Back to the top, so the next section does not start from this one's scroll position.
    bar->setValue(0);
    return figures;
}

enum class Reuse {
    No,
    Yes,
};

// The Lernit card grid alone, scrolled through in steps of a third of the view.
Figures measureCardGrid(const QList<catalogue::Lernit> &lernits, ui::CoverImageLoader &covers, Reuse reuse)
{
    QScrollArea area;
    area.resize(1100, 900);
    auto *grid = new ui::VirtualCardGrid(320, 460);
    // The height comes from a throwaway card with the tallest content, marked as saved, and not
    // from the Lernits in the list. It depends on the width alone.
    grid->setRowHeight([](int width) {
        const ui::LernitCard tallest(
            ui::LernitCard::tallestLernit({.instructor = true, .summary = true}), std::nullopt, ui::SavedOnDevice::Yes);
        return tallest.heightForWidth(width);
    });
    // Items 0, 3, 6 and so on count as saved, so neighbouring cards differ and a reused card has
    // to change this state as well as its text.
    const auto saved = [](qsizetype i) { return i % 3 ? ui::SavedOnDevice::No : ui::SavedOnDevice::Yes; };
    // Left empty for the peer run, so the grid has no means of refilling a card and has to build
    // those that come into view.
    ui::VirtualCardGrid::CardRefill refill;
    if (reuse == Reuse::Yes) {
        refill = [&](QWidget *card, qsizetype i) {
            // The cast holds because the factory passed to setCards below makes nothing but
            // LernitCard.
            static_cast<ui::LernitCard *>(card)->setContent(lernits.at(i), std::nullopt, saved(i));
            return true;
        };
    }
    grid->setCards(
        lernits.size(),
        [&](qsizetype i, QWidget *parent) -> QWidget * {
            return new ui::LernitCard(
                lernits.at(i), std::nullopt, saved(i), ui::currentDynamicTypeSize(), parent, &covers);
        },
        refill);
    // The scroll area takes ownership of the grid here, so nothing has to delete it.
    area.setWidget(grid);
    area.show();
    // A QScrollArea does not resize its widget by default, so the grid is given the viewport's
    // width and the height that goes with it; that height gives the scroll bar its range. It comes
    // after show, when the viewport has its size.
    grid->resize(area.viewport()->width(), grid->heightForWidth(area.viewport()->width()));
    QApplication::processEvents();

    Figures figures;
    figures.rows = grid->count();
    QElapsedTimer timer;
    QScrollBar *bar = area.verticalScrollBar();
    const int step = std::max(1, area.viewport()->height() / 3);
    double total = 0;
    for (int value = 0; value <= bar->maximum(); value += step) {
        timer.start();
        bar->setValue(value);
        QApplication::processEvents();
        area.repaint();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        total += ms;
        figures.worstStepMs = std::max(figures.worstStepMs, ms);
        ++figures.steps;
    }
    // Read once at the end because it is a running total, unlike the largest count at one time
    // that measure keeps.
    figures.made = grid->builtCount();
    figures.meanStepMs = figures.steps ? total / figures.steps : 0;
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    // The stores live under data, while the catalogue cache uses the folder itself.
    const QString base = folder.path() + QStringLiteral("/data");
    QList<catalogue::Lernit> lernits;
    for (int i = 0; i < itemCount; ++i)
        lernits.append(lernitNumbered(i));
    if (!writeFixture(base, lernits)) {
        std::fprintf(stderr, "cannot write the files\n");
        return 1;
    }
    {
        // Fills the catalogue on disk through a cache of its own, in a block that ends before the
        // CatalogStore opens the same folder. The list is saved as complete and dated now, ready
        // for the refresh with Force::No below.
        catalogue::LernitCache prepared(catalogue::LernitCache::defaultFreshnessInterval, folder.path());
        if (!prepared.diskStore()->saveCatalog(
                lernits, lernits.size(), catalogue::CatalogCompleteness::Complete, QDateTime::currentDateTimeUtc())) {
            std::fprintf(stderr, "cannot write the catalogue\n");
            return 1;
        }
    }
    catalogue::LernitAPIClient::Settings nowhere;
    // Nothing in this program serves this address, so the catalogue has to come from the disk
    // copy.
    nowhere.apiBase = QUrl(QStringLiteral("https://127.0.0.1:9/api/v1"));
    catalogue::CatalogStore catalog(catalogue::LernitAPIClient(nowhere),
        catalogue::LernitCache(catalogue::LernitCache::defaultFreshnessInterval, folder.path()));
    QCoro::waitFor(catalog.refresh(catalogue::Force::No));
    // Declared before the stores and the session that are given its address, so it outlives them.
    core::HttpClient http;
    learning::LearningStore learningStore(base);
    QCoro::waitFor(learningStore.whenLoaded());
    learning::LearningPositionStore positions(base);
    learning::AnchoredBookmarkStore bookmarks(base);
    learning::OfflineLibrary offline(&http, base);
    // This store is given its own subfolder, where the others take base; it must match the paths
    // in writeFixture.
    learning::ComponentDownloadStore downloads(&http, base + QStringLiteral("/VarnelOffline/Components"));
    account::AuthenticationStore session(std::make_unique<NoTokens>(),
        account::VarnelOAuthHTTPClient(account::OAuthConfiguration::forSignInHost(
                                           QStringLiteral("127.0.0.1:9"), QStringLiteral("example.varnel.study")),
            &http),
        account::AuthenticatedAPIClient(QUrl(QStringLiteral("https://127.0.0.1:9/api/v1")), &http),
        std::make_unique<account::VarnelWebAuthenticationSession>());
    ui::AppRouter router;
    ui::CoverImageLoader covers;
    // These counts show whether the fixture was read: with everything loaded, each one is 2,000.
    std::printf("Library with %d items per section (catalogue %lld, records %lld, places %lld, saved %lld, files "
                "%lld)\n",
        itemCount, qint64(catalog.lernits().size()), qint64(learningStore.records().size()),
        qint64(bookmarks.activeBookmarks().size()), qint64(offline.records().size()),
        qint64(downloads.records().size()));

    bench::QuietNavigator navigator;
    auto *view = new learner::LibraryView(
        {catalog, offline, learningStore, downloads, bookmarks, router, session, positions, covers}, navigator);
    ui::NavigationStack window(view);
    window.resize(1100, 900);
    window.show();
    QApplication::processEvents();

    // Times the model's two calls by themselves, with no drawing, so the cost of deriving a list
    // can be told from that of showing it.
    QElapsedTimer derive;
    derive.start();
    const qsizetype notes = view->model().notes().size();
    const double notesMs = double(derive.nsecsElapsed()) / 1e6;
    derive.restart();
    const qsizetype bookmarked = view->model().bookmarkedLernits().size();
    const double bookmarkedMs = double(derive.nsecsElapsed()) / 1e6;
    std::printf("derive: notes %lld in %.2f ms, bookmarked Lernits %lld in %.2f ms\n", qint64(notes), notesMs,
        qint64(bookmarked), bookmarkedMs);

    struct Case
    {
        const char *name;
        ui::AppRouter::LibrarySection section;
        // The object name under which measure finds the section's grid, so it has to match the one
        // the view sets.
        const char *grid;
    };
    const Case cases[] = {
        {"Exact places", ui::AppRouter::LibrarySection::Bookmarks, "library-exact-place-rows"},
        {"Details", ui::AppRouter::LibrarySection::Details, "library-saved-details"},
        {"Files", ui::AppRouter::LibrarySection::Files, "library-downloads"},
        {"Notes", ui::AppRouter::LibrarySection::Notes, "library-notes"},
    };
    std::printf("%-14s %8s %10s %10s %7s %12s %12s\n", "section", "rows", "draw ms", "widgets", "steps", "step mean",
        "step worst");
    bool withinFrame = true;
    for (const Case &item : cases) {
        // Away and back, so the section is drawn from scratch.
        view->setSelectedSection(item.section == ui::AppRouter::LibrarySection::Files
                ? ui::AppRouter::LibrarySection::Notes
                : ui::AppRouter::LibrarySection::Files);
        // Lets the switch away take effect before measure starts its clock. Files is the section
        // to go away to, except for Files itself, which uses Notes.
        QApplication::processEvents();
        const Figures figures = measure(window, *view, item.section, QString::fromLatin1(item.grid));
        std::printf("%-14s %8lld %10.2f %10lld %7d %12.2f %12.2f\n", item.name, qint64(figures.rows), figures.drawMs,
            qint64(figures.made), figures.steps, figures.meanStepMs, figures.worstStepMs);
        // Judged on the worst step: a single one of 16.7 ms or more in one section makes the whole
        // goal missed.
        withinFrame = withinFrame && figures.worstStepMs < 16.7;
    }
    std::printf("goal: every scroll step under one frame (16.7 ms): %s\n", withinFrame ? "met" : "missed");

    std::printf("\nLernit card grid, %d cards\n%-22s %7s %12s %12s %10s %8s\n", itemCount, "cards", "steps",
        "step mean", "step worst", "built", "goal");
    // Both runs get the same Lernits and cover loader, and each makes its own scroll area and
    // grid; the setup differs only in the refill.
    const Figures peer = measureCardGrid(lernits, covers, Reuse::No);
    const Figures reused = measureCardGrid(lernits, covers, Reuse::Yes);
    std::printf("%-22s %7d %12.2f %12.2f %10lld %8s\n", "built as they come", peer.steps, peer.meanStepMs,
        peer.worstStepMs, qint64(peer.made), "-");
    std::printf("%-22s %7d %12.2f %12.2f %10lld %8s\n", "reused", reused.steps, reused.meanStepMs, reused.worstStepMs,
        qint64(reused.made), "< 8 ms");
    // Only the run with reuse is held to the goal; the peer's worst step is printed for
    // comparison.
    std::printf("goal: worst step with reuse under 8 ms: %.2f ms (peer, no reuse: %.2f ms): %s\n", reused.worstStepMs,
        peer.worstStepMs, reused.worstStepMs < 8 ? "met" : "missed");
    // The status is 0 whether the goals are met or missed; 1 is returned only when the fixture or
    // the catalogue cannot be written.
    return 0;
}
