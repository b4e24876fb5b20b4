#pragma once

// PageRangeSheet: the window-modal "Pages" sheet in which the learner picks a page range to attach
// to the next question or to summarise alone: "From page N" and "To page N" steppers, the note that
// the pages go with the next message (and that Summarise deck accounts for every page), then
// "Summarise pages a–b" and "Attach pages a–b". "Cancel" (or Escape) closes it and changes nothing.
//
// The last page is the study's page count when it is known and at least 2, else 1. "From" runs
// from 1 to the last page, "To" from the first page chosen to the last; a range handed in outside
// those bounds is brought inside them (read rangeStart() and rangeEnd() after making the sheet), so
// the steppers never hold an empty range. Raising the first page past the last raises the last with it. The bounds
// follow the study's page count while the sheet is open.
//
// Identifiers: the dialog "ai-range-sheet"; "ai-range-from", "ai-range-to" (their labels "-label"
// after), "ai-range-footnote", "ai-range-summarise", "ai-range-attach", "ai-range-cancel".
//
// Thread: GUI thread. Ownership: the study context is borrowed and watched; the sheet deletes
// itself once closed. Signals: rangeChanged(first, last) after every change of the range (the
// panel keeps it between openings); summariseRequested(first, last) or attachRequested(first,
// last) once, before the sheet closes.

#include <QDialog>
#include <QPointer>

#include <optional>

class QPushButton;
class QSpinBox;

namespace study {
class AIStudyContext;
}

namespace ui {
class ClampedText;
}

namespace ai::panel {

class PageRangeSheet : public QDialog
{
    Q_OBJECT
public:
    PageRangeSheet(int rangeStart, int rangeEnd, study::AIStudyContext *study, QWidget *presenter);

    // The study's page count when it is at least 2, else 1.
    static int lastPage(const std::optional<qint64> &pageCount);

    int rangeStart() const { return m_start; }
    int rangeEnd() const { return m_end; }
    // Whether a question can be sent now; "Summarise pages" is enabled only then.
    void setCanSend(bool canSend);

Q_SIGNALS:
    void rangeChanged(int first, int last);
    void summariseRequested(int first, int last);
    void attachRequested(int first, int last);

private:
    void setRange(int start, int end);
    int lastPage() const;

    QPointer<study::AIStudyContext> m_study;
    int m_start = 1;
    int m_end = 1;
    QSpinBox *m_from;
    QSpinBox *m_to;
    ui::ClampedText *m_fromLabel;
    ui::ClampedText *m_toLabel;
    QPushButton *m_summarise;
    QPushButton *m_attach;
};

} // namespace ai::panel
