#pragma once

// AskAIHost: where the study viewer shows its Ask-AI panel and at which sheet height. From the
// side-panel width (AskAIPlacement.h) the panel sits beside the surface behind a divider; below it
// the panel sits in an AskAISheet over the viewer. The panel is made once, on first need, and moves
// between the two places, so what the learner typed stays when the viewer is resized across the width.
//
// Thread: GUI thread. Ownership: a child of the viewer; the divider, the side host and the sheet
// are children of the viewer, which puts divider() and sideHost() into its layout; the navigator
// that builds the panels outlives the viewer. Signals: showsAIChanged after the panel was placed
// for a new shown state; sheetHeightChanged after the sheet took a new height. Without a navigator
// that can build a panel or without a study context (`available` false) nothing is ever shown.

#include "study/viewer/AskAISheetHeight.h"

#include <QObject>
#include <QPointer>
#include <QSize>

class QWidget;

namespace learning {
class LearningStore;
}

namespace study {

class AIStudyContext;
class AskAISheet;
class StudyNavigator;

class AskAIHost : public QObject
{
    Q_OBJECT

public:
    AskAIHost(QWidget *viewer, StudyNavigator &navigator, AIStudyContext *studyContext,
        learning::LearningStore *learningStore, bool available);

    // True when a panel can ever show (the navigator can build one and a study context was given).
    bool isAvailable() const { return m_available; }
    QWidget *divider() const { return m_divider; }
    QWidget *sideHost() const { return m_sideHost; }

    bool showsAI() const { return m_showsAI; }
    // The one panel, once made.
    QWidget *panel() const { return m_panel; }
    void setShowsAI(bool shows);
    AskAISheetHeight sheetHeight() const { return m_sheetHeight; }
    void setSheetHeight(AskAISheetHeight sheetHeight);
    // Before the sheet first shows: the height it starts at, without a signal.
    void setInitialSheetHeight(AskAISheetHeight sheetHeight) { m_sheetHeight = sheetHeight; }
    int viewerWidth() const { return m_viewerWidth; }
    // Follows the viewer's new size: a new width may move the panel between side and sheet.
    void viewerResized(QSize size);

Q_SIGNALS:
    void showsAIChanged();
    void sheetHeightChanged();

private:
    void place();

    QWidget *m_viewer;
    StudyNavigator &m_navigator;
    AIStudyContext *m_studyContext;
    learning::LearningStore *m_learningStore;
    bool m_available;
    bool m_showsAI = false;
    AskAISheetHeight m_sheetHeight = AskAISheetHeight::Medium;
    int m_viewerWidth = 0;
    QWidget *m_divider = nullptr;
    QWidget *m_sideHost = nullptr;
    QPointer<QWidget> m_panel;
    AskAISheet *m_sheet = nullptr;
};

} // namespace study
