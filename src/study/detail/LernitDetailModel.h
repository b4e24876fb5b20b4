#pragma once

// LernitDetailModel: the state of one Lernit page and everything it does with the shared stores:
// the detail load of each appearance (with the offline refresh, the snapshot and the opened mark),
// the learner's components (loaded while signed in, dropped when the session leaves signedIn, one
// forced load on each sign-in), the resume request, the page's actions (bookmark, saved details,
// status, downloads, note saving) and the hand-over of web pages to the desktop.
//
// Loads race sign-in: every components load carries a generation; a load that ends after a newer
// one began, or after the session left signedIn, changes nothing, and isLoadingComponents follows
// the latest load. A Lernit the catalogue does not hold (a stand-in known by its id and title)
// never replaces saved details or a snapshot already in the learner's record.
//
// Thread: GUI thread. Ownership: a QObject owned by its page; the stores outlive it. Work it
// starts runs detached: a store call finishes even when the page has gone, and its result is
// then dropped. Signals: detailChanged, componentsChanged, errorMessageChanged,
// selectedComponentChanged and removeConfirmationRequested, each after the state changed.

#include "ExternalWebPageOpener.h"
#include "LernitCourseContext.h"
#include "account/AuthenticationStore.h"
#include "catalogue/Lernit.h"
#include "catalogue/LernitComponent.h"
#include "learning/ComponentLearningPosition.h"
#include "learning/DownloadedComponentRecord.h"
#include "learning/LearningStore.h"
#include "learning/LernitLearningRecord.h"
#include "learning/LernitLearningStatus.h"
#include "study/common/ComponentStudyContext.h"
#include "study/common/StudyEnvironment.h"
#include "study/common/StudyNoteEditorRequest.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <optional>

namespace study {

class LernitDetailModel : public QObject
{
    Q_OBJECT
public:
    enum class Force {
        No,
        Yes,
    };

    LernitDetailModel(StudyEnvironment environment, catalogue::Lernit lernit,
        std::optional<LernitCourseContext> courseContext, std::optional<qint64> resumeComponentID,
        QObject *parent = nullptr);
    ~LernitDetailModel() override;

    const StudyEnvironment &environment() const { return m_env; }
    const catalogue::Lernit &lernit() const { return m_lernit; }
    const std::optional<LernitCourseContext> &courseContext() const { return m_courseContext; }
    const std::optional<qint64> &resumeComponentID() const { return m_resumeComponentID; }

    // State.
    const std::optional<catalogue::Lernit> &resolvedLernit() const { return m_resolvedLernit; }
    const catalogue::Lernit &displayedLernit() const { return m_resolvedLernit ? *m_resolvedLernit : m_lernit; }
    bool didAttemptDetail() const { return m_didAttemptDetail; }
    const QList<catalogue::LernitComponent> &components() const { return m_components; }
    bool isLoadingComponents() const { return m_isLoadingComponents; }
    bool didLoadComponents() const { return m_didLoadComponents; }
    const std::optional<QString> &componentError() const { return m_componentError; }
    bool componentAccessDenied() const { return m_componentAccessDenied; }
    const std::optional<catalogue::LernitComponent> &selectedComponent() const { return m_selectedComponent; }
    bool didHonourResume() const { return m_didHonourResume; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }

    // Values derived from the stores for the displayed Lernit.
    bool isSaved() const;
    bool isDownloadingCover() const;
    bool coverDownloadFailed() const;
    std::optional<learning::LernitLearningRecord> record() const;
    bool isBookmarked() const;
    // The learner's own label once they chose one; before that, what the components' completion
    // under this page's course key says (Not started while none is complete).
    learning::LernitLearningStatus learningStatus() const;
    bool isEnrolled() const;
    std::optional<learning::ComponentLearningPosition> savedPosition(const catalogue::LernitComponent &component) const;
    std::optional<learning::DownloadedComponentRecord> downloadRecord(
        const catalogue::LernitComponent &component) const;
    bool isDownloading(const catalogue::LernitComponent &component) const;
    std::optional<catalogue::LernitComponent> primaryComponent() const;
    std::optional<catalogue::LernitComponent> nextDownloadableComponent() const;
    // Whether `lernit` is the platform's own copy rather than a stand-in.
    bool isCatalogueCopy(const catalogue::Lernit &lernit) const;

    // Loading. prepare() is the appearance task; disappear() drops what it has not applied yet.
    void prepare();
    void disappear();
    void loadComponents(Force force);

    // Actions.
    void toggleBookmark();
    void toggleSavedDetails();
    void saveDetails();
    void removeSavedDetails();
    void setStatus(learning::LernitLearningStatus status);
    void downloadComponent(const catalogue::LernitComponent &component);
    void retryComponents() { loadComponents(Force::Yes); }
    void refreshEnrolments();
    void openComponent(const catalogue::LernitComponent &component);
    void closeComponent();
    void openWebPage(const QUrl &url);
    void setErrorMessage(std::optional<QString> message);

    // What the note editor is built with; its onSave stores the snapshot, then the note.
    StudyNoteEditorRequest noteEditorRequest() const;
    // What the study viewer is built with for a component.
    ComponentStudyContext studyContext() const;
    std::optional<QUrl> localURL(const catalogue::LernitComponent &component) const;

    ExternalWebPageOpener &webPageOpener() const { return *m_opener; }

Q_SIGNALS:
    void detailChanged();
    void componentsChanged();
    void errorMessageChanged();
    void selectedComponentChanged();
    void removeConfirmationRequested();

private:
    using ComponentsOutcome = core::Result<QList<catalogue::LernitComponent>, account::AccountError>;

    void signInChanged(account::AuthenticationStore::Phase phase);
    void finishDetail(catalogue::Lernit returned);
    void finishComponentsLoad(quint64 generation, ComponentsOutcome outcome);
    void honourResume();
    void setComponentError(std::optional<QString> error);
    bool isStandIn() const { return !isCatalogueCopy(displayedLernit()); }

    StudyEnvironment m_env;
    catalogue::Lernit m_lernit;
    std::optional<LernitCourseContext> m_courseContext;
    std::optional<qint64> m_resumeComponentID;

    std::optional<catalogue::Lernit> m_resolvedLernit;
    bool m_didAttemptDetail = false;
    QList<catalogue::LernitComponent> m_components;
    bool m_isLoadingComponents = false;
    bool m_didLoadComponents = false;
    std::optional<QString> m_componentError;
    bool m_componentAccessDenied = false;
    std::optional<catalogue::LernitComponent> m_selectedComponent;
    bool m_didHonourResume = false;
    std::optional<QString> m_errorMessage;

    quint64 m_loadGeneration = 0; // raised by every components load and by leaving signedIn
    quint64 m_appearance = 0; // raised by every appearance and disappearance
    ExternalWebPageOpener *m_opener;
};

} // namespace study
