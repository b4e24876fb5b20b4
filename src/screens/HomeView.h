#pragma once

// HomeView: the Home section: one scrolling page, at most 1180 points wide and centred, of
//   1. the continue-learning card for the latest position to continue ("home-continue-learning"),
//      or the "Start learning" card ("home-start-learning");
//   2. while signed in: "Your Lernits" with "View all (n)" ("home-enrolled-lernits", opening the
//      enrolled list) over the first 6 enrolled Lernits, or the no-enrolments card
//      ("home-no-enrolments");
//   3. "Recently opened" (up to 8 counted, 6 rows) and 4. "Available offline" (all counted, 4
//      rows), two columns when wide;
//   5. "Featured on Varnel" ("home-featured") with rows of featured Lernits and Courses;
//   6. the "Explore Varnel" card with the catalogue summary.
// Lernit rows show the Lernit's progress outside any course ("2/5", "In progress"). The section's
// header ("home-header", titled "Home") holds the logo ("home-logo-button", scrolls to the top),
// the refresh button
// ("home-refresh-button", Ctrl+R and F5: a forced catalogue refresh, then a forced featured
// refresh, not tied to the page) and the account button ("varnel-account-button").
//
// Wide layout: at least 700 points wide at a text size that is not an accessibility size (page
// padding 32 and block spacing 22, else 20 and 16). In accessibility sizes the featured cards are
// stacked at full width.
//
// Redraw: each block is rebuilt only from the stores it reads. A position update (every second
// while a video plays) only updates the continue card in place and the trailing texts of the
// shown rows; the enrolled list is computed when the enrolments or the catalogue change.
//
// The data comes from a HomeModel the page owns; each appearance runs the model's start-up chain,
// and destroying the page cancels it.
// Thread: GUI thread. The stores are not owned and must outlive the page.

#include "Navigator.h"
#include "screens/HomeModel.h"
#include "ui/views/RoundedSurface.h"

#include <QList>
#include <QPointer>

#include <optional>

class QGridLayout;
class QVBoxLayout;

namespace ui {
class ClampedText;
class CoverImageLoader;
class ScreenHeader;
class ScreenScrollArea;
class SymbolButton;
}

namespace screens {

class AccountButton;
class CompactLernitRow;
class ContinueLearningCard;

class HomeView : public ui::RoundedSurface
{
    Q_OBJECT
public:
    using Stores = HomeModel::Stores;

    explicit HomeView(Stores stores, Navigator &navigator, QWidget *parent = nullptr);
    ~HomeView() override;

    bool usesWideLayout() const { return m_wide; }
    ui::ScreenScrollArea *scrollArea() const { return m_scroll; }
    const HomeModel &model() const { return *m_model; }
    // How many blocks were rebuilt since construction (the redraw cost of a store change).
    int rebuildCount() const { return m_rebuilds; }

    void openLernit(const catalogue::Lernit &lernit, std::optional<qint64> resumeComponentID = std::nullopt);
    void openCourse(const catalogue::VarnelCourse &course);
    void openEnrolledList();
    void scrollToTop();
    // The forced refresh of the toolbar button: catalogue, then featured; runs on without the page.
    void refreshNow();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    ui::ScreenHeader *makeHeader();
    void applyLayout(bool force);
    void rebuildAll();
    void rebuildContinue();
    void rebuildEnrolled();
    void rebuildRecent();
    void rebuildOffline();
    void rebuildFeatured();
    void updateExplore();
    void updateProgressTexts();
    QWidget *makeListSection(const QString &title, qsizetype count, const QList<QWidget *> &rows, QWidget *parent);
    CompactLernitRow *makeLernitRow(const catalogue::Lernit &lernit, QWidget *parent);
    static void clearSlot(QWidget *slot);

    HomeModel *m_model;
    Navigator &m_navigator;
    bool m_wide = false;
    bool m_layoutApplied = false;
    int m_rebuilds = 0;

    AccountButton *m_account = nullptr;
    ui::SymbolButton *m_refresh = nullptr;
    ui::ScreenScrollArea *m_scroll = nullptr;
    QWidget *m_continueSlot = nullptr;
    ContinueLearningCard *m_continue = nullptr;
    QWidget *m_enrolledSlot = nullptr;
    QWidget *m_recentSlot = nullptr;
    QWidget *m_offlineSlot = nullptr;
    QWidget *m_featuredSlot = nullptr;
    ui::ClampedText *m_exploreSummary = nullptr;
    QList<QPointer<CompactLernitRow>> m_progressRows;
};

} // namespace screens
