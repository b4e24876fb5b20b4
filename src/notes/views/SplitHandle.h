#pragma once

// SplitHandle: the 24-point strip between the text and handwriting panes of the note desk: a
// divider line and a grip that grows while dragged. Dragging (any press moves the split at once)
// stores the share of the text pane under the handle's centre; a double click stores an even
// split; the arrow keys step it (Right or Up widens the text pane, Left or Down narrows it). The
// share is the learner's setting "studyNoteTextSplitFraction" in the app's settings.
//
// Thread: GUI thread. Ownership: the settings are not owned and must outlive the handle. Signals:
// evenChanged when the effective split enters or leaves the middle (the cue that stands in for a
// selection haptic); resizingChanged when a drag starts or ends.

#include <QWidget>

namespace ui {
class AppSettings;
}

namespace notes {

class SplitHandle : public QWidget
{
    Q_OBJECT
public:
    explicit SplitHandle(ui::AppSettings *settings, QWidget *parent = nullptr);

    bool isResizing() const { return m_resizing; }
    // Where the desk the handle divides lies in the handle's parent: its leading edge and width
    // (the drag's divisor is the width less 24).
    void setDesk(qreal left, qreal width)
    {
        m_deskLeft = left;
        m_deskWidth = width;
    }

    double storedFraction() const;
    void storeFraction(double fraction);

Q_SIGNALS:
    void resizingChanged(bool resizing);
    void evenChanged(bool even);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void dragTo(const QPointF &local);
    void setResizing(bool resizing);
    void settingChanged();

    ui::AppSettings *m_settings;
    qreal m_deskLeft = 0;
    qreal m_deskWidth = 0;
    bool m_resizing = false;
    bool m_even = false;
};

} // namespace notes
