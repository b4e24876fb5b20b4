#pragma once

// StudySession: one sitting of the study viewer without its widgets: which component of the
// Lernit is open (and its downloaded file), where it starts (the anchor it was opened at, else the
// saved place), the document being loaded for it, the search, the page a citation asked for, and
// what the learner's records say about it (bookmark, completion, resume position). The viewer
// draws it and forwards the learner's input and what its surfaces report; the AI study context
// follows the component, document, page and selection.
//
// Records are written to the shared stores as the rules of StudyRecords say; what the position
// throttle holds is written on flushPositions(), when the application stops being active, on a
// switch and when the session ends. Without a context nothing is recorded and no step, bookmark
// or search field is offered.
//
// Thread: GUI thread. Ownership: the stores belong to the app and outlive the session; the session
// owns its document loader and its AI study context. Signals: changed when what the controls show
// may have changed (records, document phase, search field); componentSwitched after the current
// component changed, before its preparation starts; documentStateChanged after the loader moved
// and the study context took its document; searchTermChanged; navigationRequested after a
// citation asked for a page of the current component (navigationPage, navigationToken).
// Cancellation: a switch or retryDocument supersedes the running load; what it finishes late
// changes nothing.

#include "catalogue/LernitComponent.h"
#include "learning/ComponentLearningPosition.h"
#include "learning/LearningAnchor.h"
#include "study/common/ComponentStudyContext.h"
#include "study/common/StudyEnvironment.h"
#include "study/viewer/StudyRecords.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace study {

class AIStudyContext;
class DocumentStudyLoader;

class StudySession : public QObject
{
    Q_OBJECT

public:
    StudySession(catalogue::LernitComponent component, std::optional<QUrl> localURL,
        std::optional<ComponentStudyContext> context, std::optional<learning::LearningAnchor> initialAnchor,
        StudyEnvironment environment, QObject *parent = nullptr);
    ~StudySession() override;

    // The component the session was opened with.
    const catalogue::LernitComponent &component() const { return m_component; }
    const std::optional<ComponentStudyContext> &context() const { return m_context; }
    bool hasContext() const { return m_context.has_value(); }
    const catalogue::LernitComponent &current() const { return m_current; }
    const std::optional<QUrl> &currentLocalURL() const { return m_currentLocalURL; }
    // Dropped on the first switch: it belongs to the component opened first.
    const std::optional<learning::LearningAnchor> &initialAnchor() const { return m_initialAnchor; }
    AIStudyContext *aiStudy() const { return m_aiStudy; }
    DocumentStudyLoader *documentLoader() const { return m_documentLoader; }

    // Derived from the stores each time.
    std::optional<learning::ComponentLearningPosition> savedPosition() const;
    std::optional<qsizetype> currentIndex() const;
    std::optional<catalogue::LernitComponent> previousComponent() const;
    std::optional<catalogue::LernitComponent> nextComponent() const;
    learning::LearningAnchor currentAnchor() const;
    bool isBookmarkSet() const;
    bool isCompletionShown() const;

    // Where the current component starts: the initial anchor when it is this component's, else
    // the saved place.
    std::optional<double> videoStartAt() const;
    std::optional<int> documentStartPage() const;

    const QString &searchTerm() const { return m_searchTerm; }
    bool showsSearchField() const { return m_showsSearchField; }
    // Searching is offered for a PDF once its document is ready; the field only for a PDF.
    bool searchButtonShown() const;
    bool searchFieldShown() const;

    std::optional<qint64> navigationPage() const { return m_navigationPage; }
    // Counts the requests, so that asking twice for the same page moves there twice.
    quint64 navigationToken() const { return m_navigationToken; }

    // Records the opening (once per component, or again while nothing is saved for it) and starts
    // loading a PDF. The viewer calls it when it first shows.
    void prepare();
    void toggleBookmark();
    // Stores the opposite of the completion the learner saw as their own mark.
    void setCompleted(bool shownCompletion);
    // Nothing happens without a target or a context.
    void switchComponent(std::optional<catalogue::LernitComponent> target);
    void retryDocument();
    void setSearchTerm(const QString &term);
    void toggleSearchField();
    void flushPositions();

    // What the surfaces report.
    // Bound to the component whose player reports: a last pause sent while a player goes away after
    // a switch is recorded for the component it played.
    void recordVideoPosition(
        const catalogue::LernitComponent &component, double seconds, std::optional<double> duration, bool paused);
    void recordPage(qint64 page, qint64 pageCount);
    // No text or no page clears the selection.
    void setSelection(const std::optional<QString> &text, std::optional<qint64> page);

Q_SIGNALS:
    void changed();
    void componentSwitched();
    void documentStateChanged();
    void searchTermChanged();
    void navigationRequested();

private:
    void followNavigationRequest();
    void loaderStateChanged();

    StudyEnvironment m_environment;
    StudyRecords m_records;
    catalogue::LernitComponent m_component;
    std::optional<ComponentStudyContext> m_context;
    std::optional<learning::LearningAnchor> m_initialAnchor;
    catalogue::LernitComponent m_current;
    std::optional<QUrl> m_currentLocalURL;
    bool m_didPrepare = false;
    QString m_searchTerm;
    bool m_showsSearchField = false;
    std::optional<qint64> m_navigationPage;
    quint64 m_navigationToken = 0;
    DocumentStudyLoader *m_documentLoader = nullptr;
    AIStudyContext *m_aiStudy = nullptr;
};

} // namespace study
