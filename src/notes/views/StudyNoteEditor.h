#pragma once

// StudyNoteEditor: the full-window editor of the one private note of a Lernit: typed text with
// formulas and handwriting, side by side on a wide window (the desk, at least 680 points wide at a
// standard text size) or one at a time. A header shows the Lernit's title and whether the note is
// saved; Cancel, Save and two Export buttons act on it.
//
// It never writes storage itself: Save hands the trimmed text and the encoded drawing (none
// without strokes) to the request's onSave and closes once that resolves without a failure; a
// failure shows "Couldn’t save note" and the editor stays open. Cancel, Escape and closing the
// window ask "Discard unsaved changes?" while there are changes. Handwriting stored in a form this
// version cannot read is kept as it was: it counts as saved content and goes back to onSave
// unchanged unless the learner clears it.
//
// Thread: GUI thread. Ownership: a parentless window; the caller shows it, and it deletes itself
// when closed when WA_DeleteOnClose is set (the app's factory sets it). The app settings (where
// the split of the panes is kept) are not owned and must outlive the editor. Signals: dismissed once,
// when it closes by Save, Cancel or Discard.

#include "notes/NoteDrawing.h"
#include "study/common/StudyNoteEditorRequest.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace ui {
class AppSettings;
class ClampedText;
class RoundedSurface;
class ShareSheet;
} // namespace ui

namespace notes {

class HandwritingPane;
class NoteButton;
class NoteTextPane;
class NoteWorkspace;

class StudyNoteEditor : public QWidget
{
    Q_OBJECT
public:
    StudyNoteEditor(study::StudyNoteEditorRequest request, ui::AppSettings *settings, QWidget *parent = nullptr);
    ~StudyNoteEditor() override;

    QString bodyText() const { return m_bodyText; }
    const NoteDrawing &drawing() const { return m_drawing; }
    bool keepsUnreadableHandwriting() const { return m_unreadable.has_value(); }
    bool hasChanges() const;
    bool hasSavedContent() const;
    bool hasContent() const;
    QString statusText() const;

    void cancel();
    void save();
    void exportPDF();
    void clearHandwriting();
    void discardChanges();

    // Where exports are written (the per-user export folder when empty); for tests.
    void setExportDirectory(const QString &directory) { m_exportDirectory = directory; }
    std::optional<QString> exportedPDF() const { return m_exportedPDF; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    NoteWorkspace *workspace() const { return m_workspace; }

Q_SIGNALS:
    void dismissed();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeToolbar();
    ui::RoundedSurface *makeHeader();
    void relayout();
    void refresh();
    void dismiss();
    void saveFinished(const std::optional<QString> &failure);
    void askToClear();

    catalogue::Lernit m_lernit;
    std::function<QCoro::Task<std::optional<QString>>(QString, std::optional<QByteArray>)> m_onSave;
    QString m_initialBodyText;
    NoteDrawing m_initialDrawing;
    std::optional<QByteArray> m_initialUnreadable;
    QString m_bodyText;
    NoteDrawing m_drawing;
    std::optional<QByteArray> m_unreadable;
    std::optional<QString> m_exportedPDF;
    std::optional<QString> m_errorMessage;
    QString m_exportDirectory;
    bool m_saving = false;
    bool m_dismissed = false;
    bool m_focusedOnce = false;

    QWidget *m_toolbar;
    ui::RoundedSurface *m_header;
    QLabel *m_statusDot;
    QLabel *m_status;
    ui::ClampedText *m_title;
    NoteTextPane *m_textPane;
    HandwritingPane *m_inkPane;
    NoteWorkspace *m_workspace;
    QWidget *m_bottomBar;
    NoteButton *m_exportIcon;
    QPushButton *m_exportButton;
    QPointer<ui::ShareSheet> m_shareSheet;
};

} // namespace notes
