#pragma once

// AskAISheet: the Ask-AI panel in a sheet over a narrow study viewer, anchored to the bottom edge
// at one of two heights: medium (half the viewer; the viewer above it stays usable) or large
// (all but the top 40 points). A grabber at the top switches the height when clicked and, when
// dragged down past a third of the sheet, dismisses it; Escape dismisses it too. Drags inside the
// panel belong to the panel.
// Thread: GUI thread. Ownership: a child of the viewer; takes the panel. Signals: dismissed when
// the learner dismisses it; sheetHeightChosen when the learner picks the other height.

#include "study/viewer/AskAISheetHeight.h"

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
    // Lets the panel go without deleting it (the host moves it beside the document).
    void releasePanel() { m_panel = nullptr; }
    QWidget *panel() const { return m_panel; }
    AskAISheetHeight sheetHeight() const { return m_sheetHeight; }
    void setSheetHeight(AskAISheetHeight sheetHeight);
    // Places the sheet in its parent for the sheetHeight.
    void place();
    static int heightFor(AskAISheetHeight sheetHeight, int viewerHeight);

Q_SIGNALS:
    void dismissed();
    void sheetHeightChosen(study::AskAISheetHeight sheetHeight);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    AskAISheetHeight m_sheetHeight = AskAISheetHeight::Medium;
    QWidget *m_panel = nullptr;
    std::optional<int> m_dragStart;
    int m_dragOffset = 0;
};

} // namespace study
