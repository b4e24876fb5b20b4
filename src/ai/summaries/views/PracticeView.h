#pragma once

// PracticeView: one generated practice set inside the AI message that holds it, one question at a
// time. The learner picks an option or types a short answer, reveals the hint, checks or shows the
// answer and moves between questions. Every action records the question's whole attempt through
// the conversation store at once; the view keeps no copy and draws what the store holds, so it is
// brought up to date whenever the store publishes the open conversation.
//
// A short answer is marked by the model that wrote the set: the typed answer is recorded first
// (still unchecked), then one marking runs for the whole view ("Checking…" on every unchecked
// question meanwhile). Its outcome is recorded for the question that was checked, whichever one is
// shown by then, even when the view has gone. A marking that failed or could not be sent leaves the
// attempt unchecked with the answer kept, and the view says why under that question.
//
// Thread: GUI thread. Ownership: the store is borrowed (a view over a store that went shows the
// empty attempts and records nothing). A chip calls `openCitation` with its bare marker. Cancels:
// nothing; a running marking ends on its own.

#include "ai/practice/PracticeAttempt.h"
#include "ai/practice/PracticeSet.h"

#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QPlainTextEdit;
class QPushButton;

namespace ai::conversations {
class AIConversationStore;
} // namespace ai::conversations

namespace ui {
class ClampedText;
class RoundedSurface;
class SymbolButton;
class TextLinkButton;
} // namespace ui

namespace ai::summaries::views {

class PracticeOptionRow;

class PracticeView : public QWidget
{
    Q_OBJECT
public:
    using CitationOpener = std::function<void(const QString &marker)>;

    // `practice` holds at least one item.
    PracticeView(practice::PracticeSet practice, const QUuid &messageID,
        conversations::AIConversationStore *conversations, CitationOpener openCitation, QWidget *parent = nullptr);

    int index() const { return m_index; }
    QString typed() const { return m_typed; }
    bool isMarking() const { return m_marking; }
    // The shown question's attempt as the store holds it.
    practice::PracticeAttempt currentAttempt() const;

    // The actions, as the buttons call them.
    void choose(qint64 position);
    void revealHint();
    void check();
    void showAnswer();
    void goPrevious();
    void goNext();
    void goToNextQuestion();

protected:
    void changeEvent(QEvent *event) override;

private:
    void styleAnswerField();
    const practice::PracticeSet::Item &currentItem() const;
    void record(const practice::PracticeAttempt &attempt);
    // `kept`: the attempt as recorded with the typed answer, just before the request goes.
    void markShortAnswer(const practice::PracticeSet::Item &item, const practice::PracticeAttempt &kept);
    void moveTo(int index);
    void refresh();
    void rebuildQuestion();
    void refreshOptions(const practice::PracticeAttempt &attempt);
    void refreshAnswerField(const practice::PracticeAttempt &attempt);
    void refreshFeedback(const practice::PracticeAttempt &attempt);
    void refreshActions(const practice::PracticeAttempt &attempt);
    void fitAnswerField();

    practice::PracticeSet m_practice;
    QUuid m_messageID;
    QPointer<conversations::AIConversationStore> m_conversations;
    CitationOpener m_openCitation;

    int m_index = 0;
    QString m_typed;
    bool m_marking = false;
    // Why the last marking of a question gave no verdict, shown under that question.
    QString m_problemItemID;
    QString m_problem;

    // What the widgets show now, so a publication that changed nothing here redraws nothing.
    int m_builtIndex = -1;
    bool m_fieldShown = false;
    bool m_filling = false;
    std::optional<practice::PracticeAttempt> m_drawnFeedback;

    ui::ClampedText *m_counter;
    ui::ClampedText *m_model;
    QBoxLayout *m_questionSlot;
    QWidget *m_question = nullptr;
    QWidget *m_options;
    QList<PracticeOptionRow *> m_optionRows;
    QPlainTextEdit *m_answer;
    QWidget *m_hint;
    ui::ClampedText *m_hintText;
    ui::ClampedText *m_problemText;
    ui::RoundedSurface *m_feedback;
    QPushButton *m_hintButton;
    QPushButton *m_checkButton;
    QPushButton *m_nextQuestion;
    ui::TextLinkButton *m_showAnswer;
    ui::SymbolButton *m_previous;
    ui::SymbolButton *m_next;
};

} // namespace ai::summaries::views
