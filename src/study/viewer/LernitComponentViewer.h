#pragma once

// LernitComponentViewer: the study screen for one component of a Lernit: a PDF deck, a video,
// another downloaded file or a web page, with the context header, the toolbar (Done, bookmark,
// Ask AI, search), the study bar (search field, previous, mark complete, next) and the Ask-AI panel
// beside the surface (from 900 points wide) or in a sheet over it. While the learner studies it
// writes the opening record, resume positions, completion and bookmarks to the shared stores and
// keeps the AI study context in step with the component, document, page and selection.
//
// The state and its rules live in a StudySession; the viewer draws it, forwards the learner's input
// and what its surfaces report, and asks its navigator for the Ask-AI panel.
//
// Presenters show it as a full-window cover (presentFullWindowCover) and give it the stores of
// their own environment. Without a context it records nothing and shows no header, bar, bookmark
// or Ask-AI control; without a navigator that can build the panel it shows no Ask-AI control.
//
// Thread: GUI thread. Ownership: the stores belong to the app and the navigator to whoever
// presents the viewer; both outlive it. The viewer owns its session (with the document loader and
// the AI study context) and its surfaces. Signals: dismissRequested when Done is chosen (after
// the positions were flushed; the viewer then closes itself). Positions are flushed when the
// window stops being active, when the viewer is hidden, on Done and on a switch.
// Cancellation: a component switch or "Try Again" supersedes the running preparation; what it
// finishes late changes nothing.

#include "catalogue/LernitComponent.h"
#include "learning/ComponentLearningPosition.h"
#include "learning/LearningAnchor.h"
#include "study/common/ComponentStudyContext.h"
#include "study/common/StudyEnvironment.h"
#include "study/viewer/AskAISheetHeight.h"

#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

namespace study {

class AIStudyContext;
class DocumentStudyLoader;
class StudyNavigator;
class StudySession;

class LernitComponentViewer : public QWidget
{
    Q_OBJECT

public:
    LernitComponentViewer(catalogue::LernitComponent component, std::optional<QUrl> localURL,
        std::optional<ComponentStudyContext> context, std::optional<learning::LearningAnchor> initialAnchor,
        StudyEnvironment environment, StudyNavigator &navigator, QWidget *parent = nullptr);
    ~LernitComponentViewer() override;

    // The sheet height the Ask-AI sheet starts at (medium unless set before the sheet first shows).
    void setInitialAISheetHeight(AskAISheetHeight sheetHeight);

    const catalogue::LernitComponent &component() const;
    const std::optional<ComponentStudyContext> &context() const;
    const catalogue::LernitComponent &current() const;
    const std::optional<QUrl> &currentLocalURL() const;
    const std::optional<learning::LearningAnchor> &initialAnchor() const;
    StudySession *session() const;
    AIStudyContext *aiStudy() const;
    DocumentStudyLoader *documentLoader() const;

    // Derived from the stores each time.
    std::optional<learning::ComponentLearningPosition> savedPosition() const;
    std::optional<qsizetype> currentIndex() const;
    std::optional<catalogue::LernitComponent> previousComponent() const;
    std::optional<catalogue::LernitComponent> nextComponent() const;
    learning::LearningAnchor currentAnchor() const;
    bool isBookmarkSet() const;
    bool isCompletionShown() const;

    bool showsAI() const;
    void setShowsAI(bool shows);
    AskAISheetHeight aiSheetHeight() const;
    void setAISheetHeight(AskAISheetHeight sheetHeight);
    std::optional<qint64> navigationPage() const;
    quint64 navigationToken() const;
    int viewerWidth() const;
    const QString &searchTerm() const;
    bool showsSearchField() const;

    // The learner's actions (what the controls call).
    void toggleBookmark();
    void setCompleted(bool shownCompletion);
    void stepTo(std::optional<catalogue::LernitComponent> target);
    void switchComponent(std::optional<catalogue::LernitComponent> target);
    void flushPositions();
    void retryDocument();
    void done();

    // What the surfaces report.
    // Bound to the component whose player reports: a last pause sent while a player goes away after
    // a switch is recorded for the component it played.
    void recordVideoPosition(
        const catalogue::LernitComponent &component, double seconds, std::optional<double> duration, bool paused);
    void pageChanged(qint64 page, qint64 pageCount);
    void selectionChanged(const std::optional<QString> &text, std::optional<qint64> page);

Q_SIGNALS:
    void dismissRequested();
    // The state the controls show changed (for tests and for redrawing).
    void stateChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void refreshControls();
    void componentSwitched();
    void showSurface();
    void showDocumentState();
    void updateThumbnails();
    void applySearchTerm();
    void applyNavigation();

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace study
