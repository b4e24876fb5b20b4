#pragma once

// NoteTextPane: the typed half of the note editor: the heading "Plain-text note", the formula text
// view (formulas typeset except the one under the caret) with its placeholder while the note is
// empty, and below it the formula section: the Formula tools control, the snippet palette and a
// preview of the whole note when it holds a formula (a hint otherwise).
//
// Heights: at a compact height (below 500) there is no heading, the Formula tools control is a
// menu and there is no palette, preview or hint; at a very compact height (below 260) there is no
// formula section at all. The tools flag survives height changes.
//
// Thread: GUI thread. Signals: textChanged with the whole source after every edit.

#include <QWidget>

class QLabel;
class QMenu;
class QTimer;

namespace rendering {
class AttributedTextView;
class FormulaPalette;
class FormulaTextView;
} // namespace rendering

namespace ui {
class RoundedSurface;
}

namespace notes {

class NoteButton;

class NoteTextPane : public QWidget
{
    Q_OBJECT
public:
    NoteTextPane(const QString &text, const QString &lernitTitle, QWidget *parent = nullptr);

    QString text() const;
    // Replaces the whole text (as a paste over everything would), with the caret at the end.
    void setText(const QString &text);
    void setHeightFlags(bool compactHeight, bool veryCompactHeight);
    bool showsFormulaTools() const { return m_showsFormulaTools; }
    void toggleFormulaTools();
    // Inserts a snippet at the caret ("|" marks where the caret goes).
    void insertSnippet(const QString &snippet);
    rendering::FormulaTextView *textView() const { return m_editor; }
    // The note as the preview shows it. While the learner types the preview waits for a pause
    // (kPreviewPauseMs), then shows the text as it stands.
    QString previewSource() const { return m_previewSource; }
    static constexpr int kPreviewPauseMs = 200;
    QMenu *formulaMenu() const { return m_menu; }

Q_SIGNALS:
    void textChanged(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void updateSection();
    void updatePreview();
    void schedulePreview();

    rendering::FormulaTextView *m_editor;
    QLabel *m_heading;
    QLabel *m_placeholder;
    NoteButton *m_toggle;
    QMenu *m_menu;
    rendering::FormulaPalette *m_palette = nullptr;
    ui::RoundedSurface *m_preview;
    rendering::AttributedTextView *m_previewText;
    QLabel *m_hint;
    QWidget *m_section;
    QTimer *m_previewPause;
    QString m_previewSource;
    bool m_showsFormulaTools = false;
    bool m_compactHeight = false;
    bool m_veryCompactHeight = false;
};

} // namespace notes
