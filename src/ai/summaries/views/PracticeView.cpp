/*
 * Shows a practice set one question at a time and lets the learner answer, ask for a hint, check
 * and move on. Attempts live in the conversation store: an action reads the current one, has a
 * progress function derive the next, and passes it to record, which stores it and calls refresh.
 * refresh draws from the stored attempt and rebuilds the question and its option rows only when
 * the index has changed. A short answer is stored first and then marked by a detached task, whose
 * result can be recorded after the view is gone. The typed text, the marking flag and the last
 * marking problem stay in the view.
 */
#include "PracticeView.h"

#include "CitationChip.h"
#include "PracticeOptionRow.h"
#include "PracticeProgress.h"
#include "ai/conversations/AIConversationStore.h"
#include "core/DetachedTasks.h"
#include "rendering/views/InlineText.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ClampedText.h"
#include "ui/views/PushButton.h"
#include "ui/views/RoundedSurface.h"
#include "ui/views/SymbolButton.h"
#include "ui/views/SymbolView.h"
#include "ui/views/TextLinkButton.h"
#include "ui/views/VarnelButtonStyle.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <algorithm>

namespace ai::summaries::views {

using practice::PracticeAttempt;
using practice::PracticeSet;

namespace {

constexpr int questionNavigationFrame = 44;

ui::ClampedText *plainText(const QString &text, const QFont &font, ui::NamedColor color, QWidget *parent)
{
    auto *label = new ui::ClampedText(text, parent);
    label->setFont(font);
    label->setColor(color);
    return label;
}

QPushButton *houseButton(const QString &text, ui::VarnelButtonStyle *style, QWidget *parent)
{
    auto *button = new ui::PushButton(text, parent);
    // setStyle takes no ownership: one shared style can serve several buttons and has to outlive
    // them.
    button->setStyle(style);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Adding the text to the row's layout makes the row its parent, whatever parent it was created
// with. Hiding the returned row therefore hides symbol and text together.
QWidget *symbolLabel(const QString &symbol, ui::NamedColor symbolColor, ui::ClampedText *text, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new ui::SymbolView(symbol, 16, symbolColor, row), 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return row;
}

// Whether the open conversation holds the message.
bool opens(const conversations::AIConversationStore &store, const QUuid &messageID)
{
    // With no conversation open the answer is false, the same as for a conversation that lacks the
    // message.
    const std::optional<conversations::AIConversation> &open = store.currentConversation();
    return open
        && std::any_of(open->messages.cbegin(), open->messages.cend(),
            [&messageID](const conversations::AIMessage &message) { return message.id == messageID; });
}

} // namespace

// Creates the permanent parts once and leaves their content and visibility to refresh. The store
// may be null: the view then works from empty attempts and records nothing.
PracticeView::PracticeView(PracticeSet practice, const QUuid &messageID,
    conversations::AIConversationStore *conversations, CitationOpener openCitation, QWidget *parent)
    : QWidget(parent), m_practice(std::move(practice)), m_messageID(messageID), m_conversations(conversations),
      m_openCitation(std::move(openCitation))
{
    // currentItem and moveTo both count back from the size of the set, so they need at least one
    // question to land on.
    Q_ASSERT(!m_practice.items.isEmpty());
    setObjectName(QStringLiteral("practice-view"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    auto *header = new QHBoxLayout;
    m_counter = plainText({}, ui::VarnelTheme::font(13, QFont::DemiBold), ui::NamedColor::VInkSecondary, this);
    m_counter->setObjectName(QStringLiteral("practice-counter"));
    header->addWidget(m_counter, 1);
    m_model = plainText(m_practice.generatedBy ? m_practice.generatedBy->model : QString(),
        // Tertiary ink reads below 4.5:1 on the message card; the secondary one holds.
        ui::VarnelTheme::font(ui::TextStyle::Caption2), ui::NamedColor::VInkSecondary, this);
    m_model->setObjectName(QStringLiteral("practice-model"));
    m_model->setVisible(m_practice.generatedBy.has_value());
    header->addWidget(m_model, 0, Qt::AlignRight | Qt::AlignVCenter);
    stack->addLayout(header);

    m_questionSlot = new QVBoxLayout;
    m_questionSlot->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(m_questionSlot);

    m_options = new QWidget(this);
    m_options->setObjectName(QStringLiteral("practice-options"));
    auto *options = new QVBoxLayout(m_options);
    options->setContentsMargins(0, 0, 0, 0);
    options->setSpacing(8);
    stack->addWidget(m_options);

    m_answer = new QPlainTextEdit(this);
    m_answer->setObjectName(QStringLiteral("practice-answer"));
    m_answer->setPlaceholderText(tr("Your answer"));
    m_answer->setAccessibleName(tr("Your answer"));
    m_answer->setFont(ui::VarnelTheme::font(ui::TextStyle::Body));
    // Tab moves on to the buttons instead of typing a tab character, so the keyboard can leave the
    // field.
    m_answer->setTabChangesFocus(true);
    m_answer->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    styleAnswerField();
    connect(m_answer, &QPlainTextEdit::textChanged, this, [this] {
        fitAnswerField();
        // refreshAnswerField sets this flag while it fills the field. The height must follow that
        // text as well, but the change is not the learner's typing, so m_typed and the buttons are
        // left alone.
        if (m_filling)
            return;
        m_typed = m_answer->toPlainText();
        // Typing can change whether Check is enabled and nothing else in the view, so a full
        // refresh is not needed.
        refreshActions(currentAttempt());
    });
    stack->addWidget(m_answer);

    m_hintText = plainText({}, ui::VarnelTheme::font(ui::TextStyle::Callout), ui::NamedColor::VInkSecondary, this);
    m_hintText->setObjectName(QStringLiteral("practice-hint-text"));
    m_hint = symbolLabel(QStringLiteral("lightbulb"), ui::NamedColor::VInkSecondary, m_hintText, this);
    stack->addWidget(m_hint);

    m_problemText = plainText({}, ui::VarnelTheme::font(ui::TextStyle::Callout), ui::NamedColor::VWarningText, this);
    m_problemText->setObjectName(QStringLiteral("practice-marking-problem"));
    stack->addWidget(m_problemText);

    m_feedback = new ui::RoundedSurface(ui::NamedColor::VSurfaceMuted, 10, this);
    m_feedback->setObjectName(QStringLiteral("practice-feedback"));
    auto *feedback = new QVBoxLayout(m_feedback);
    feedback->setContentsMargins(10, 10, 10, 10);
    feedback->setSpacing(6);
    stack->addWidget(m_feedback);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    m_hintButton = houseButton(tr("Hint"), ui::VarnelSecondaryButtonStyle::shared(), this);
    m_hintButton->setObjectName(QStringLiteral("practice-hint"));
    connect(m_hintButton, &QPushButton::clicked, this, &PracticeView::revealHint);
    actions->addWidget(m_hintButton);
    m_checkButton = houseButton(tr("Check answer"), ui::VarnelPrimaryButtonStyle::shared(), this);
    m_checkButton->setObjectName(QStringLiteral("practice-check"));
    connect(m_checkButton, &QPushButton::clicked, this, &PracticeView::check);
    actions->addWidget(m_checkButton);
    m_nextQuestion = houseButton(tr("Next question"), ui::VarnelPrimaryButtonStyle::shared(), this);
    m_nextQuestion->setObjectName(QStringLiteral("practice-next-question"));
    connect(m_nextQuestion, &QPushButton::clicked, this, &PracticeView::goToNextQuestion);
    actions->addWidget(m_nextQuestion);
    stack->addLayout(actions);

    m_showAnswer = new ui::TextLinkButton(
        tr("Show answer"), ui::VarnelTheme::font(ui::TextStyle::Footnote), ui::NamedColor::VAccentText, this);
    m_showAnswer->setObjectName(QStringLiteral("practice-show-answer"));
    connect(m_showAnswer, &QAbstractButton::clicked, this, &PracticeView::showAnswer);
    stack->addWidget(m_showAnswer, 0, Qt::AlignLeft);

    auto *navigation = new QHBoxLayout;
    navigation->setSpacing(10);
    // A bar button: dimmed while disabled, its label the accessible name.
    m_previous = new ui::SymbolButton(ui::SymbolButton::Content::SymbolOnly, QStringLiteral("chevron.left"),
        tr("Previous question"), ui::NamedColor::VAccentText, this);
    m_previous->setSquareFrame(questionNavigationFrame);
    m_previous->setObjectName(QStringLiteral("practice-previous"));
    connect(m_previous, &QAbstractButton::clicked, this, &PracticeView::goPrevious);
    navigation->addWidget(m_previous);
    navigation->addStretch(1);
    m_next = new ui::SymbolButton(ui::SymbolButton::Content::SymbolOnly, QStringLiteral("chevron.right"),
        tr("Next question"), ui::NamedColor::VAccentText, this);
    m_next->setSquareFrame(questionNavigationFrame);
    m_next->setObjectName(QStringLiteral("practice-next"));
    connect(m_next, &QAbstractButton::clicked, this, &PracticeView::goNext);
    navigation->addWidget(m_next);
    stack->addLayout(navigation);

    // Changes made through the store from elsewhere reach the view this way. A single record may
    // thus lead to two refreshes, which is harmless because refresh draws the same state again.
    if (m_conversations) {
        connect(m_conversations, &conversations::AIConversationStore::currentConversationChanged, this,
            &PracticeView::refresh);
    }
    refresh();
}

void PracticeView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The style sheet holds fixed colour values, so it has to be written anew when the theme
    // changes the palette.
    if (event->type() == QEvent::PaletteChange)
        styleAnswerField();
}

void PracticeView::styleAnswerField()
{
    // A rounded field in the theme's colours; a checked answer stays readable, one step lighter.
    const auto hex = [](ui::NamedColor name) { return ui::VarnelTheme::color(name).name(QColor::HexArgb); };
    // HexArgb writes #AARRGGBB, so a colour that is partly transparent keeps its alpha in the
    // style sheet.
    m_answer->setStyleSheet(
        QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 8px; background: %2; color: %3; "
                       "padding: 2px 4px; }"
                       "QPlainTextEdit:focus { border: 2px solid %4; }"
                       "QPlainTextEdit:disabled { color: %5; }")
            .arg(hex(ui::NamedColor::VControlBorder), hex(ui::NamedColor::VSurface), hex(ui::NamedColor::VInk),
                hex(ui::NamedColor::VAccentText), hex(ui::NamedColor::VInkSecondary)));
}

const PracticeSet::Item &PracticeView::currentItem() const
{
    // The reference points into m_practice and is good for as long as the view lives. Code that
    // can outlast the view has to copy what it needs.
    return m_practice.items.at(std::min<qsizetype>(m_index, m_practice.items.size() - 1));
}

PracticeAttempt PracticeView::currentAttempt() const
{
    if (!m_conversations)
        return {};
    return m_conversations->practiceAttempt(m_messageID, currentItem().id);
}

// Files the attempt under the question on screen now, so it must have been built from
// currentAttempt with no move in between. The marking callback does not come through here, because
// the learner may have moved on by then.
void PracticeView::record(const PracticeAttempt &attempt)
{
    if (m_conversations)
        m_conversations->recordPracticeAttempt(attempt, m_messageID, currentItem().id);
    // The store publishes only a conversation that holds the message; draw in any case.
    refresh();
}

void PracticeView::choose(qint64 position)
{
    // Once the question is checked chooseOption gives nothing, and a click on a row has no effect.
    if (const std::optional<PracticeAttempt> next = progress::chooseOption(currentAttempt(), position))
        record(*next);
}

void PracticeView::revealHint()
{
    record(progress::revealHint(currentAttempt()));
}

void PracticeView::check()
{
    const PracticeSet::Item &item = currentItem();
    const PracticeAttempt attempt = currentAttempt();
    // m_marking belongs to the view and not to a question: while one short answer is being marked,
    // no other question can be checked either.
    if (attempt.checked || m_marking || !progress::canCheck(item, attempt, m_typed))
        return;
    if (progress::isMultipleChoice(item)) {
        record(progress::checkChoice(item, attempt));
        return;
    }
    const PracticeAttempt kept = progress::keepTypedAnswer(attempt, m_typed);
    // Stored before the request goes out, so the typed text survives a failed marking or a view
    // that closes meanwhile.
    record(kept);
    markShortAnswer(item, kept);
}

void PracticeView::markShortAnswer(const PracticeSet::Item &item, const PracticeAttempt &kept)
{
    // Leaves before m_marking is set, since no callback would follow to clear it.
    if (!m_conversations)
        return;
    m_marking = true;
    // An earlier problem with this question disappears while it is tried again. A problem that
    // belongs to another question is left in place.
    if (m_problemItemID == item.id)
        m_problem.clear();
    refresh();
    // The task may finish after the view is destroyed; the guarded pointer is null by then. The
    // ids are copied for the same reason, as members of the view could no longer be read.
    QPointer<PracticeView> view(this);
    const QUuid messageID = m_messageID;
    const QString itemID = item.id;
    core::startDetached(m_conversations.data(),
        m_conversations->markShortAnswer(messageID, item, kept.typedAnswer.value_or(QString())),
        [view, messageID, itemID, kept](
            conversations::AIConversationStore *store, conversations::ShortAnswerMarking marking) {
            // The attempt may have changed meanwhile ("Show answer"): the outcome goes on top of it.
            // Once another conversation is open the store can show only the empty attempt, and
            // building on that would drop the typed answer: the attempt as it was sent stands in.
            const PracticeAttempt now = opens(*store, messageID) ? store->practiceAttempt(messageID, itemID) : kept;
            const progress::MarkingOutcome outcome = progress::markingFinished(now, marking);
            // A problem outcome stores nothing, so the attempt stays unchecked with its typed
            // answer. The captured ids make sure a verdict reaches the question that was sent,
            // whichever one is on screen.
            if (const auto *attempt = std::get_if<PracticeAttempt>(&outcome))
                store->recordPracticeAttempt(*attempt, messageID, itemID);
            // The store has its result by now; a closed view misses only the redraw and the
            // problem message.
            if (!view)
                return;
            // Cleared for a verdict and a problem alike, and before the refresh, or the button
            // would go on reading "Checking…".
            view->m_marking = false;
            if (const auto *problem = std::get_if<progress::MarkingProblem>(&outcome)) {
                // The id ties the message to its question. If the learner is elsewhere, refresh
                // keeps it hidden until they come back.
                view->m_problemItemID = itemID;
                view->m_problem = problem->message;
            }
            view->refresh();
        });
}

void PracticeView::showAnswer()
{
    record(progress::showAnswer(currentAttempt()));
}

void PracticeView::moveTo(int index)
{
    // With five questions, index 5 is brought back to 4, so goNext needs no check of its own at
    // the end.
    m_index = std::clamp(index, 0, int(m_practice.items.size()) - 1);
    // The text belongs to the question being left. It reaches the store only through check, so
    // text that was not checked ends with the move.
    m_typed.clear();
    refresh();
}

void PracticeView::goPrevious()
{
    moveTo(std::max(m_index - 1, 0));
}

void PracticeView::goNext()
{
    moveTo(m_index + 1);
}

void PracticeView::goToNextQuestion()
{
    if (m_index + 1 < m_practice.items.size())
        moveTo(m_index + 1);
}

// The order matters. rebuildQuestion comes first because it creates the rows that refreshOptions
// marks and resets the feedback that refreshFeedback compares with. refreshAnswerField has to run
// before refreshActions because it may replace m_typed, which decides whether Check is enabled.
// The attempt is read once, so all parts show the same state.
void PracticeView::refresh()
{
    const PracticeAttempt attempt = currentAttempt();
    if (m_builtIndex != m_index)
        rebuildQuestion();
    refreshOptions(attempt);
    refreshAnswerField(attempt);
    const PracticeSet::Item &item = currentItem();
    m_hintText->setText(item.hint.value_or(QString()));
    m_hint->setVisible(attempt.revealedHint && item.hint.has_value());
    // Once the attempt is checked, for example through "Show answer", the problem no longer
    // matters and is hidden, even though m_problem still holds its text.
    const bool problemShown = !attempt.checked && m_problemItemID == item.id && !m_problem.isEmpty();
    m_problemText->setText(problemShown ? m_problem : QString());
    m_problemText->setVisible(problemShown);
    refreshFeedback(attempt);
    refreshActions(attempt);
}

void PracticeView::rebuildQuestion()
{
    m_builtIndex = m_index;
    // Two questions can have equal attempts, such as option 1 chosen and correct in both. Without
    // the reset refreshFeedback would take the second for already drawn and leave the first one's
    // explanation standing.
    m_drawnFeedback.reset();
    const PracticeSet::Item &item = currentItem();
    m_counter->setText(tr("Question %1 of %2").arg(m_index + 1).arg(m_practice.items.size()));

    // Deleting the widget also takes it out of the slot's layout, so the new question has the
    // place to itself.
    delete m_question;
    auto *question
        = new rendering::InlineText(item.question, ui::TextStyle::Body, QFont::DemiBold, ui::NamedColor::VInk, this);
    question->setObjectName(QStringLiteral("practice-question"));
    m_question = question;
    m_questionSlot->addWidget(m_question);

    // A click on a row does not lead here, because choose leaves m_index as it is. A row is
    // therefore not deleted in the middle of its own signal.
    qDeleteAll(m_optionRows);
    m_optionRows.clear();
    if (item.options) {
        for (qsizetype position = 0; position < item.options->size(); ++position) {
            // Position 1 with the text "Paris" gives "B  Paris".
            const QString label = tr("%1  %2").arg(progress::optionLetter(position), item.options->at(position));
            auto *row = new PracticeOptionRow(label, m_options);
            row->setObjectName(QStringLiteral("practice-option-%1").arg(position));
            // The position is captured by value, so each row reports its own number after the loop
            // has moved on.
            connect(row, &QAbstractButton::clicked, this, [this, position] { choose(position); });
            m_options->layout()->addWidget(row);
            m_optionRows.append(row);
        }
    }
    m_options->setVisible(item.options.has_value());
}

void PracticeView::refreshOptions(const PracticeAttempt &attempt)
{
    const PracticeSet::Item &item = currentItem();
    for (qsizetype position = 0; position < m_optionRows.size(); ++position) {
        PracticeOptionRow *row = m_optionRows.at(position);
        const bool selected = attempt.chosenIndex == position;
        // The answer is given away only after the check. With option 1 chosen and 2 correct, row 1
        // then keeps its accent plate and the Selected mark while row 2 gets the Correct one.
        const bool correct = attempt.checked && item.answerIndex == position;
        row->setSelected(selected);
        row->setMark(correct ? PracticeOptionRow::Mark::Correct
                             : (selected ? PracticeOptionRow::Mark::Selected : PracticeOptionRow::Mark::None));
    }
}

void PracticeView::refreshAnswerField(const PracticeAttempt &attempt)
{
    // The field and the option rows exclude each other: the presence of options decides which is
    // shown.
    const bool shown = !currentItem().options.has_value();
    m_filling = true;
    // `typed` is one text for all short answers: filled from the attempt only when the field
    // appears, so a move between two short answers leaves it empty.
    if (shown && !m_fieldShown)
        m_typed = attempt.typedAnswer.value_or(QString());
    // Setting the same text again would put the cursor back at the start and drop the undo
    // history, and refresh can run while the learner is typing.
    if (shown && m_answer->toPlainText() != m_typed)
        m_answer->setPlainText(m_typed);
    m_filling = false;
    // Remembered for the next refresh, which has to tell a field that has just appeared from one
    // that was already there.
    m_fieldShown = shown;
    m_answer->setVisible(shown);
    m_answer->setEnabled(!attempt.checked);
    fitAnswerField();
}

// Runs on each text change and each refresh, since both the text and the width available for
// wrapping may have changed.
void PracticeView::fitAnswerField()
{
    // Two to six lines, growing with the text.
    const QFontMetrics metrics(m_answer->font());
    int lines = 0;
    // The width a line of text really has, without the document's margin on either side. The lower
    // bound of 1 covers a viewport that has no usable width yet.
    const int width = std::max(1, m_answer->viewport()->width() - 2 * int(m_answer->document()->documentMargin()));
    // Each block is one paragraph, measured with wrapping, and an empty one still counts as a
    // line. A paragraph wrapping to three lines, an empty one and a short one give 3 + 1 + 1 = 5.
    for (QTextBlock block = m_answer->document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1,
            metrics.boundingRect(0, 0, width, 100000, Qt::TextWordWrap, block.text()).height()
                / std::max(1, metrics.lineSpacing()));
    // A single line still gets room for two, and nine lines get room for six, with the scroll bar
    // taking care of the rest.
    lines = std::clamp(lines, 2, 6);
    const int frame = 2 * m_answer->frameWidth() + 2 * int(m_answer->document()->documentMargin());
    // With a line spacing of 18, a frame of 1 and a document margin of 4, two lines make 36 + 2 +
    // 8 = 46.
    m_answer->setFixedHeight(lines * metrics.lineSpacing() + frame);
}

void PracticeView::refreshFeedback(const PracticeAttempt &attempt)
{
    m_feedback->setVisible(attempt.checked);
    // refresh runs far more often than the feedback changes; an attempt equal to the one last
    // drawn keeps its widgets.
    if (!attempt.checked || m_drawnFeedback == attempt)
        return;
    m_drawnFeedback = attempt;
    QLayout *box = m_feedback->layout();
    // takeAt hands the item over without deleting it or its widget. Deleting the item alone would
    // leave the old widget visible inside m_feedback.
    while (QLayoutItem *child = box->takeAt(0)) {
        delete child->widget();
        delete child;
    }
    const PracticeSet::Item &item = currentItem();
    const QFont callout = ui::VarnelTheme::font(ui::TextStyle::Callout);
    // Tests whether there is a verdict, not what it is: a stored false still draws "Not quite.",
    // while "Show answer" leaves no verdict and draws no line.
    if (attempt.correct) {
        const bool correct = *attempt.correct;
        auto *verdict = plainText(correct ? tr("Correct.") : tr("Not quite."),
            ui::VarnelTheme::font(15, QFont::DemiBold), ui::NamedColor::VInk, m_feedback);
        QWidget *row = symbolLabel(correct ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("xmark.circle"),
            correct ? ui::NamedColor::VSuccess : ui::NamedColor::VWarningText, verdict, m_feedback);
        row->setObjectName(QStringLiteral("practice-verdict"));
        verdict->setObjectName(QStringLiteral("practice-verdict-text"));
        box->addWidget(row);
    }
    if (item.referenceAnswer) {
        auto *reference
            = plainText(tr("Reference answer: ") + *item.referenceAnswer, callout, ui::NamedColor::VInk, m_feedback);
        reference->setObjectName(QStringLiteral("practice-reference"));
        box->addWidget(reference);
    }
    if (attempt.feedback) {
        // The marker's words as they came: not Markdown, not translated.
        auto *feedback = plainText(*attempt.feedback, callout, ui::NamedColor::VInk, m_feedback);
        feedback->setObjectName(QStringLiteral("practice-feedback-text"));
        box->addWidget(feedback);
    }
    auto *explanation = new rendering::InlineText(
        item.explanation, ui::TextStyle::Callout, QFont::Normal, ui::NamedColor::VInkSecondary, m_feedback);
    explanation->setObjectName(QStringLiteral("practice-explanation"));
    box->addWidget(explanation);
    if (item.citations && !item.citations->isEmpty()) {
        auto *chips = new QWidget(m_feedback);
        chips->setObjectName(QStringLiteral("practice-citations"));
        auto *row = new QHBoxLayout(chips);
        row->setContentsMargins(0, 0, 0, 0);
        for (const QString &marker : *item.citations) {
            auto *chip = new CitationChip(marker, chips);
            connect(chip, &CitationChip::opened, this, [this](const QString &opened) {
                // The opener may be unset; a click on a chip then does nothing.
                if (m_openCitation)
                    m_openCitation(opened);
            });
            row->addWidget(chip);
        }
        // The stretch takes up the spare width, so the chips stay together at the start of the
        // row.
        row->addStretch(1);
        box->addWidget(chips);
    }
}

// Also called straight from the text field's handler, so it must depend only on the attempt, the
// question and the view's own flags, not on other steps of refresh.
void PracticeView::refreshActions(const PracticeAttempt &attempt)
{
    const PracticeSet::Item &item = currentItem();
    const bool last = m_index + 1 >= m_practice.items.size();
    // The button goes away once the hint is showing, and also after the check, when the
    // explanation takes over.
    m_hintButton->setVisible(item.hint.has_value() && !attempt.revealedHint && !attempt.checked);
    m_checkButton->setVisible(!attempt.checked);
    m_checkButton->setText(m_marking ? tr("Checking…") : tr("Check answer"));
    m_checkButton->setEnabled(!m_marking && progress::canCheck(item, attempt, m_typed));
    // This button appears after the check and stays away on the last question, where there is
    // nothing to go on to. The arrow buttons work without a check, so questions can be skipped.
    m_nextQuestion->setVisible(attempt.checked && !last);
    m_showAnswer->setVisible(!attempt.checked);
    m_previous->setEnabled(m_index > 0);
    m_next->setEnabled(!last);
}

} // namespace ai::summaries::views
