#pragma once

// LearningDashboardView: the Learning section. Under the sections' one header ("learning-header",
// title "learning-title") a scrolling column, from top to bottom: the link to the enrolled
// Lernits ("learning-enrolled-lernits"), the caption "Stored on this device.", the "Study progress"
// card ("learning-progress-card": opened, in progress, completed and the footnote), the three
// count tiles ("learning-count-bookmark.fill", "learning-count-clock.arrow.circlepath",
// "learning-count-note.text"; each disabled at 0), "Continue studying" (cards "continue-<id>" or
// its empty state) and, when it has cards, "Recently viewed" (anchor "learning-recent", cards
// "recent-<id>").
//
// The bookmarks and notes tiles ask the Library for their section (the router's pending section,
// then its tab); the viewed tile scrolls Recently viewed to the top, each tap again. Cards open the
// Lernit page ("Back to Learning"); a Continue card resumes its position's component.
// Each time the screen is shown the catalogue is refreshed and the learning records' catalogue
// copies are brought up to date. Everything follows the stores: a change published by any of them
// redraws the screen (once per event-loop turn). A redraw derives everything once. Both grids
// make only the cards in view (and a margin), the others as they are scrolled to; a redraw keeps
// every made card whose content and action are unchanged and leaves the grid alone when nothing
// in its list changed. The grids' heights cover every card, so the page's scroll range and the
// place of Recently viewed are right before the cards exist.
//
// Thread: GUI thread. The stores and the cover loader are not owned and must outlive the screen.

#include "learner/LearningDashboardModel.h"
#include "screens/Navigator.h"
#include "ui/AppRouter.h"
#include "ui/views/CoalescedRebuild.h"
#include "ui/views/RoundedSurface.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QUrl>

class QAbstractButton;
class QVBoxLayout;
class QVariantAnimation;

namespace account {
class AuthenticationStore;
}

namespace ui {
class ClampedText;
class CoverImageLoader;
class ScreenScrollArea;
class VirtualCardGrid;
} // namespace ui

namespace learner {

class FigureText;

class LearningDashboardView : public ui::RoundedSurface
{
    Q_OBJECT
public:
    struct Stores
    {
        catalogue::CatalogStore &catalog;
        learning::OfflineLibrary &offline;
        learning::LearningStore &learning;
        learning::LearningPositionStore &positions;
        account::AuthenticationStore &authentication;
        ui::AppRouter &router;
        ui::CoverImageLoader &covers;
    };

    LearningDashboardView(Stores stores, screens::Navigator &navigator, QWidget *parent = nullptr);
    ~LearningDashboardView() override;

    const LearningDashboardModel &model() const { return m_model; }
    int scrollToRecentRequests() const { return m_scrollToRecent; }
    // Whether the animated scroll to Recently Viewed is still moving the page; for tests.
    bool isScrollingToRecent() const;
    // Spacing 22, side paddings 32 and grid spacing 20 when regular, else 16, 20 and 12. A desktop
    // window is always of the regular size class, whatever its width.
    static constexpr bool isRegularWidth() { return true; }

    void openLibrarySection(ui::AppRouter::LibrarySection section);
    void requestScrollToRecent();
    void openLernit(const catalogue::Lernit &lernit, std::optional<qint64> resumeComponentID);
    // Redraws from the stores now (otherwise it happens once per event-loop turn after a change).
    void rebuild();

    ui::ScreenScrollArea *scrollArea() const { return m_scroll; }

Q_SIGNALS:
    // After the start-up snapshot walk has ended.
    void snapshotsRefreshed(int stored);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Where the recently viewed list begins, within the scroll range.
    int recentScrollTarget() const;
    QWidget *makeEnrolledLink(QWidget *parent);
    QWidget *makeProgressCard(QWidget *parent);
    QWidget *makeTiles(QWidget *parent);
    // What a card shows and what its tap does; a card is kept while these stay equal.
    struct CardInputs
    {
        catalogue::Lernit lernit;
        std::optional<QUrl> cover;
        bool saved = false;
        bool resumes = false; // a Continue card of a position (else the in-progress chip)
        std::optional<qint64> resumeComponentID;
        QString resumeText;
        QString resumeSymbol;

        bool operator==(const CardInputs &) const = default;
    };
    struct ListEntry
    {
        qint64 lernitID = 0;
        CardInputs inputs;

        bool operator==(const ListEntry &) const = default;
    };
    // Which optional card lines some Lernit of a list has: the grid's rows are as tall as a card
    // with every one of them filled.
    struct RowShape
    {
        bool instructor = false;
        bool summary = false;

        bool operator==(const RowShape &) const = default;
    };

    void fillProgress(const LearningDashboardModel::Derived &derived);
    void fillTiles(const learning::LearningStatistics &statistics);
    void fillContinue(const QList<LearningDashboardModel::ResolvedRecord> &items, const QSet<qint64> &savedIDs);
    void fillRecent(const QList<LearningDashboardModel::ResolvedRecord> &items, const QSet<qint64> &savedIDs);
    CardInputs cardInputs(const LearningDashboardModel::ResolvedRecord &item, const QSet<qint64> &savedIDs) const;
    QWidget *continueCard(const CardInputs &inputs, qint64 lernitID, QWidget *parent);
    QWidget *lernitCard(const CardInputs &inputs, QWidget *parent);
    QWidget *recentHeader(qsizetype count, QWidget *parent);
    static RowShape rowShape(const QList<ListEntry> &entries);
    int continueRowHeight(int columnWidth, RowShape shape);
    static int recentRowHeight(int columnWidth, RowShape shape);
    ui::VirtualCardGrid *makeGrid(const QString &identifier, QWidget *parent) const;
    // Out of the layout and the widget tree at once, deleted from the event loop.
    static void retire(QWidget *widget);

    Stores m_stores;
    screens::Navigator &m_navigator;
    LearningDashboardModel m_model;
    int m_scrollToRecent = 0;
    ui::CoalescedRebuild m_rebuild {this, [this] { rebuild(); }};

    ui::ScreenScrollArea *m_scroll = nullptr;
    FigureText *m_openedCount = nullptr;
    FigureText *m_inProgressValue = nullptr;
    FigureText *m_completedValue = nullptr;
    ui::ClampedText *m_footnote = nullptr;
    QList<QAbstractButton *> m_tiles;
    QWidget *m_lists = nullptr;
    QVBoxLayout *m_listsLayout = nullptr;
    QVBoxLayout *m_continueLayout = nullptr;
    QPointer<QWidget> m_continueEmpty;
    QPointer<ui::VirtualCardGrid> m_continueGrid;
    QList<ListEntry> m_continueEntries;
    RowShape m_continueShape;
    // Made cards carried over a redraw, by Lernit, until the grid asks for them again.
    QHash<qint64, QWidget *> m_continueKept;
    QPointer<QWidget> m_recentSection;
    QList<ListEntry> m_recentEntries;
    QPointer<QWidget> m_recentAnchor;
    QVariantAnimation *m_scrollAnimation = nullptr;
    int m_scrollStart = 0;
};

} // namespace learner
