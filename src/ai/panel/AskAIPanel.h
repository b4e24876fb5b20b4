#pragma once

// AskAIPanel: the Ask-AI panel beside (or in a sheet over) the study viewer. This version shows
// what a question would be grounded in: the component, the page shown with the page count, and
// the selected text with its page, kept current from the study context; and it closes. Asking
// comes with the conversation store.
//
// Thread: GUI thread. Ownership: the study context and the learning store are not owned and
// outlive the panel. Callbacks: onClose when the learner closes the panel; onCitationOpened after
// the panel has asked the study context to show a citation's place (openCitation).

#include "study/viewer/AIStudyContext.h"
#include "study/viewer/StudyNavigationRequest.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace learning {
class LearningStore;
}

namespace ai {

class AskAIPanel : public QWidget
{
    Q_OBJECT

public:
    AskAIPanel(study::AIStudyContext *studyContext, learning::LearningStore *learningStore,
        std::function<void()> onCitationOpened, std::function<void()> onClose, QWidget *parent = nullptr);

    // The texts shown for the material a question would carry.
    QString pageText() const;
    QString selectionText() const;

    // Asks the study context to show the place and then tells the presenter.
    void openCitation(const study::StudyNavigationRequest &request);

private:
    void refresh();

    study::AIStudyContext *m_studyContext;
    learning::LearningStore *m_learningStore;
    std::function<void()> m_onCitationOpened;
    std::function<void()> m_onClose;
    QLabel *m_componentLabel;
    QLabel *m_pageLabel;
    QLabel *m_selectionLabel;
};

} // namespace ai
