#pragma once

// NoteWorkspace: where the note editor places its two panes. On a wide window (the desk) a row of
// controls (the "Workspace layout" picker and, for the split, the split-width menu) sits above the
// panes, shown side by side with the resize handle between them, or one alone. On a narrow window
// the "Note mode" picker chooses the one pane shown; below 260 points of height the picker goes.
// The panes are the editor's: switching layouts keeps their content.
//
// Thread: GUI thread. Reads and follows the split setting of the app settings, which are not owned
// and must outlive the workspace.

#include "notes/NoteSplit.h"

#include <QWidget>

class QButtonGroup;
class QMenu;

namespace ui {
class AppSettings;
}

namespace notes {

class HandwritingPane;
class NoteButton;
class NoteTextPane;
class SplitHandle;

class NoteWorkspace : public QWidget
{
    Q_OBJECT
public:
    NoteWorkspace(
        NoteTextPane *textPane, HandwritingPane *inkPane, ui::AppSettings *settings, QWidget *parent = nullptr);

    void setArrangement(bool desk, bool compactHeight, bool veryCompactHeight);
    bool usesDesk() const { return m_desk; }
    NoteMode mode() const { return m_mode; }
    void setMode(NoteMode mode);
    DeskLayout deskLayout() const { return m_layout; }
    void setDeskLayout(DeskLayout layout);
    QMenu *splitMenu() const { return m_splitMenu; }
    SplitHandle *handle() const { return m_handle; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    void refreshSplitMenu();

    NoteTextPane *m_text;
    HandwritingPane *m_ink;
    QWidget *m_deskControls;
    QButtonGroup *m_layoutGroup;
    NoteButton *m_splitButton;
    QMenu *m_splitMenu;
    QWidget *m_modePicker;
    QButtonGroup *m_modeGroup;
    SplitHandle *m_handle;
    NoteMode m_mode = NoteMode::Text;
    DeskLayout m_layout = DeskLayout::Split;
    bool m_desk = false;
    bool m_compactHeight = false;
    bool m_veryCompactHeight = false;
};

} // namespace notes
