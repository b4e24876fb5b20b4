#pragma once

// LibraryView: the Library section. Top to bottom: the sections' one header, which is the picker
// bar ("library-section-picker": the title "Library" and beside it the segments
// "library-section-<section>", or a pop-up menu at the accessibility text sizes), then a scrolling
// column (at most 1180 points, centred) with the section's title and description ("library-title",
// "library-description") and its body
// ("library-body"):
// - Bookmarks: "Exact places" (rows "anchored-bookmark-<UUID>") and the bookmarked Lernits' cards,
//   or the panel "No bookmarks yet";
// - Details: the saved details' cards (right-click: "Remove Saved Details"), or "No saved details
//   yet";
// - Files: the downloaded files' rows (right-click: "Remove Download"), or "No downloaded files
//   yet";
// - Notes: the note cards ("edit-note-<id>"), newest first, or "No notes yet".
// Empty panels are "library-empty-<section>". Long lists make only the rows in view.
//
// The selected section starts as Bookmarks; when the screen is shown, and whenever the router's
// pending Library section changes while it is shown, the pending section is taken (once).
// A Lernit card pushes the Lernit page ("Back to Library"); an exact place opens the bookmark view
// and a file the study viewer, each over the whole window; a note card opens the note editor. The
// two removals ask first ("library-remove-details", "library-remove-download") and a failed one
// shows "Couldn’t update Library" ("library-error-alert"). Each time the screen is shown the
// catalogue is refreshed and the learning records' catalogue copies are brought up to date.
// Everything follows the stores: a change any of them publishes redraws the section (once per
// event-loop turn).
//
// What it opens above itself (the Lernit page, the bookmark view's account sheet and Ask-AI panel,
// the study viewer and the note editor) comes from its navigator; without a note editor the note
// cards do nothing.
//
// Thread: GUI thread. The stores, the cover loader and the navigator are not owned and must outlive
// the screen.

#include "learner/LibraryModel.h"
#include "study/viewer/StudyNavigator.h"
#include "ui/AppRouter.h"
#include "ui/views/AlertDialog.h"
#include "ui/views/CoalescedRebuild.h"
#include "ui/views/RoundedSurface.h"

#include <QMenu>
#include <QPointer>

class QVBoxLayout;

namespace account {
class AuthenticationStore;
}
namespace learning {
class LearningPositionStore;
}
namespace ui {
class ClampedText;
class CoverImageLoader;
class ScreenScrollArea;
class VirtualCardGrid;
} // namespace ui
namespace study {
struct StudyEnvironment;
}

namespace learner {

class LibrarySectionPicker;

class LibraryView : public ui::RoundedSurface
{
    Q_OBJECT
public:
    struct Stores
    {
        catalogue::CatalogStore &catalog;
        learning::OfflineLibrary &offline;
        learning::LearningStore &learning;
        learning::ComponentDownloadStore &downloads;
        learning::AnchoredBookmarkStore &bookmarks;
        ui::AppRouter &router;
        account::AuthenticationStore &authentication;
        learning::LearningPositionStore &positions;
        ui::CoverImageLoader &covers;
    };

    LibraryView(Stores stores, study::StudyNavigator &navigator, QWidget *parent = nullptr);
    ~LibraryView() override;

    ui::AppRouter::LibrarySection selectedSection() const { return m_selected; }
    void setSelectedSection(ui::AppRouter::LibrarySection section);

    LibraryModel &model() { return *m_model; }
    study::StudyEnvironment studyEnvironment() const;
    // Paddings 32 and grid spacing 20 when regular, else 20 and 12. A desktop window is always of
    // the regular size class, whatever its width: narrowing it keeps the desktop paddings.
    static constexpr bool isRegularWidth() { return true; }

    static QString sectionDescription(ui::AppRouter::LibrarySection section);

    // What the rows and cards do.
    void openLernit(const catalogue::Lernit &lernit);
    void openExactPlace(const learning::AnchoredBookmark &bookmark);
    void openDownload(const learning::DownloadedComponentRecord &record);
    void openNote(const catalogue::Lernit &lernit);

    // The bookmark view or study viewer shown over the window, the note editor, the dialog and the
    // context menu open now (each null when none).
    QWidget *presentedCover() const { return m_cover; }
    QWidget *noteEditor() const { return m_noteEditor; }
    ui::AlertDialog *openDialog() const { return m_dialog; }
    QMenu *contextMenu() const { return m_contextMenu; }

    // Redraws the section from the stores now (otherwise once per event-loop turn after a change).
    void rebuild();
    ui::ScreenScrollArea *scrollArea() const { return m_scroll; }
    LibrarySectionPicker *picker() const { return m_picker; }

Q_SIGNALS:
    void selectedSectionChanged(ui::AppRouter::LibrarySection section);
    // After the start-up snapshot walk has ended.
    void snapshotsRefreshed(int stored);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void takePendingSection();
    void showDialogs();
    void showContextMenu(QWidget *target, const QPoint &position, const QString &text, std::function<void()> action);
    void addContextMenu(QWidget *target, const QString &text, std::function<void()> action);

    // The section bodies (LibrarySections.cpp).
    QWidget *makeBody(QWidget *parent);
    QWidget *makeBookmarksBody(QWidget *parent);
    QWidget *makeDetailsBody(QWidget *parent);
    QWidget *makeFilesBody(QWidget *parent);
    QWidget *makeNotesBody(QWidget *parent);
    QWidget *makeEmptyPanel(const QString &identifier, const QString &symbol, const QString &title,
        const QString &description, QWidget *parent);
    ui::VirtualCardGrid *makeLernitGrid(const QString &identifier, QList<catalogue::Lernit> lernits,
        std::function<void(QWidget *card, const catalogue::Lernit &)> decorate, QWidget *parent);
    QWidget *makeLernitCard(const catalogue::Lernit &lernit, bool alwaysSaved, QWidget *parent);

    Stores m_stores;
    study::StudyNavigator &m_navigator;
    LibraryModel *m_model;
    ui::AppRouter::LibrarySection m_selected = ui::AppRouter::LibrarySection::Bookmarks;
    ui::CoalescedRebuild m_rebuild {this, [this] { rebuild(); }};

    LibrarySectionPicker *m_picker = nullptr;
    ui::ScreenScrollArea *m_scroll = nullptr;
    ui::ClampedText *m_title = nullptr;
    ui::ClampedText *m_description = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
    QList<ui::VirtualCardGrid *> m_grids;

    QPointer<QWidget> m_cover;
    QPointer<QWidget> m_noteEditor;
    QPointer<ui::AlertDialog> m_dialog;
    QPointer<QMenu> m_contextMenu;
};

} // namespace learner
