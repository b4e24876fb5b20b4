#pragma once

// FormulaTextView: the editable text area of the study note editor. The learner types plain text
// with LaTeX formulas between dollar signs; every formula is shown rendered, except those under
// the caret, which show as source in the tint colour. The view keeps the note's source text: the
// rest of the editor only ever sees plain source (source(), sourceChanged).
//
// - Typing, deleting and pasting render the note again (formulas drawn before come from the
//   kept attachments of MathRichText) and write the new source; the document is rewritten only
//   from the first to the last character that differs, so only the lines touched are laid out
//   again. Moving the caret re-renders only when a formula must turn into source or back into an
//   image.
// - setSource() from outside re-renders and puts the caret at the end; the same text changes
//   nothing. Pasted rich text or images insert their plain text only.
// - Undo and redo (the usual keys, or undo()/redo()) step through the source texts, so they work
//   across re-renders.
// - Inserter::insert() puts a snippet at the caret: its first "|" marks where the caret goes and
//   every "|" is removed; a selection is replaced; the view takes focus. An inserter whose view has
//   gone inserts nothing.
//
// Thread: GUI thread.

#include "rendering/MathRichText.h"
#include "ui/ColorScheme.h"

#include <QPointer>
#include <QTextEdit>

namespace rendering {

class FormulaTextView : public QTextEdit
{
    Q_OBJECT
public:
    class Inserter
    {
    public:
        Inserter() = default;
        explicit Inserter(FormulaTextView *view) : m_view(view) { }
        void insert(const QString &snippet) const;
        bool isAttached() const { return !m_view.isNull(); }

    private:
        QPointer<FormulaTextView> m_view;
    };

    explicit FormulaTextView(const QString &source = {}, QWidget *parent = nullptr);

    QString source() const { return m_source; }
    void setSource(const QString &source);
    Inserter inserter() { return Inserter(this); }

    // The caret's place in the source (the start of a selection).
    qsizetype caretSourceOffset() const;
    // The source text shown as typed text right now (the formulas under the caret).
    QString displayedText() const;

    void undo();
    void redo();

    // Pasting and dropping take plain text only.
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

Q_SIGNALS:
    void sourceChanged(const QString &source);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    void changeEvent(QEvent *event) override;

private:
    struct State
    {
        QString source;
        qsizetype caret = 0;
    };

    void apply(const QString &source, qsizetype caret);
    void documentChanged();
    void caretMoved();
    MathRichText::Style style() const;
    QTextCharFormat typingFormat() const;
    void insertSnippet(const QString &snippet);
    void restore(QList<State> &from, QList<State> &to);

    QString m_source;
    bool m_applying = false;
    QList<State> m_undo;
    QList<State> m_redo;
    ui::ColorScheme m_builtFor = ui::ColorScheme::Light;
    // Changes of the document's contents so far, and when it last showed a render of the source
    // with the caret it then had.
    qint64 m_edits = 0;
    struct
    {
        qint64 edits = -1;
        int anchor = -1;
        int position = -1;
    } m_rendered;
};

} // namespace rendering
