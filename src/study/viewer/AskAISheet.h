#pragma once

// AskAISheet: the Ask-AI panel in a sheet over a narrow study viewer, anchored to the bottom edge
// at one of two heights: medium (half the viewer; the viewer above it stays usable) or large
// (all but the top 40 points). A grabber at the top switches the height when clicked and, when
// dragged down past a third of the sheet, dismisses it; Escape dismisses it too. Drags inside the
// panel belong to the panel.
// Thread: GUI thread. Ownership: a child of the viewer; takes the panel. Signals: dismissed when
// the learner dismisses it; detentChosen when the learner picks the other height.

#include "study/viewer/StudyAIDetent.h"

#include <QWidget>

#include <optional>

namespace study {

class AskAISheet : public QWidget
{
    Q_OBJECT

public:
    explicit AskAISheet(QWidget *parent);

    // The panel shown in the sheet (replacing an earlier one).
    void setPanel(QWidget *panel);
    QWidget *panel() const { return m_panel; }
    StudyAIDetent detent() const { return m_detent; }
    void setDetent(StudyAIDetent detent);
    // Places the sheet in its parent for the detent.
    void place();
    static int heightFor(StudyAIDetent detent, int viewerHeight);

Q_SIGNALS:
    void dismissed();
    void detentChosen(study::StudyAIDetent detent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    StudyAIDetent m_detent = StudyAIDetent::Medium;
    QWidget *m_panel = nullptr;
    std::optional<int> m_dragStart;
    int m_dragOffset = 0;
};

} // namespace study
