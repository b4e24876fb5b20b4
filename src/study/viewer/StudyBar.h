#pragma once

// StudyBar: the bar under the study surface: the document search field (only while asked for),
// then previous, the completion button and next. It shows what the viewer tells it and reports
// the learner's input; it decides nothing itself.
// Thread: GUI thread. Signals: previousClicked, nextClicked, completionClicked(shownCompletion),
// searchTermEdited(term), searchSubmitted.

#include <QWidget>

class QLineEdit;

namespace ui {
class SearchField;
class SymbolButton;
} // namespace ui

namespace study {

class CompletionButton;

class StudyBar : public QWidget
{
    Q_OBJECT

public:
    explicit StudyBar(QWidget *parent = nullptr);

    void setSearchFieldShown(bool shown);
    void setSearchTerm(const QString &term);
    void setStepsEnabled(bool previous, bool next);
    void setComplete(bool complete);

    ui::SearchField *searchField() const { return m_searchField; }
    QLineEdit *searchLineEdit() const;
    ui::SymbolButton *previousButton() const { return m_previous; }
    ui::SymbolButton *nextButton() const { return m_next; }
    CompletionButton *completionButton() const { return m_completion; }

Q_SIGNALS:
    void previousClicked();
    void nextClicked();
    void completionClicked(bool shownCompletion);
    void searchTermEdited(const QString &term);
    // Return in the search field: the next match.
    void searchSubmitted();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ui::SearchField *m_searchField;
    ui::SymbolButton *m_previous;
    ui::SymbolButton *m_next;
    CompletionButton *m_completion;
};

} // namespace study
