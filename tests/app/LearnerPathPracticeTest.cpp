// The learner's path through notes, a bookmark and practice, through the app as main() builds it
// and driven through its widgets only: signed in, the platform's lecture deck in the viewer and a
// Chat Completions connection made, an answer is saved to notes and the note editor shows it, the
// note is exported as a PDF whose text poppler reads back, a slide is bookmarked, and the panel's
// practice action brings a set of one multiple-choice and one short question that the learner
// answers (the short one marked by the provider). The app quits and starts again in the same
// folders: the note, the bookmark and the practice attempts are all still there.

#include "LearnerPathFixture.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/summaries/views/PracticeView.h"
#include "learning/AnchoredBookmarkStore.h"
#include "learning/LearningStore.h"
#include "learning/LernitLearningRecord.h"
#include "notes/StudyNotePDF.h"
#include "rendering/views/InlineText.h"
#include "study/pdf/views/FittingPDFView.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <mutex>
#include <regex>

using namespace apptest;
using Phase = account::AuthenticationStore::Phase;

namespace {

// The provider of the path: a set of two questions when asked for practice, a verdict when asked
// to mark an answer, and a one-line answer to anything else. Every set cites the pages it was sent.
class PracticeProvider
{
public:
    // The phrase "the area under a curve" stands here once, and the note checks later count it to
    // show that the block was saved one time, so keep it unique if this text changes.
    static inline const QString answerText
        = QStringLiteral("The slide introduces the lecture's key idea, the area under a curve [p1].");
    // Shown word for word as the feedback on the short question, so the test compares the whole
    // string and not just the leading "Correct.".
    static inline const QString verdict
        = QStringLiteral("Correct. The area under the curve is what the slide's integral measures.");

    // One handler serves the three kinds of request, telling them apart by phrases of the prompt
    // in the raw body. If the app's prompts are reworded, requests fall through to the plain
    // answer and the practice steps fail. The handler keeps `this`, so the object must outlive the
    // requests the server can still deliver.
    explicit PracticeProvider(test::HttpsTestServer &server)
    {
        server.server().Post(
            "/p/v1/chat/completions", [this](const httplib::Request &request, httplib::Response &response) {
                QString text;
                // Held until the reply is set: the server runs handlers on its own threads while
                // the test reads the same members through the getters.
                std::lock_guard lock(m_mutex);
                // Marking is looked for first, so a body that holds both phrases counts as a
                // marking request and leaves the practice marker alone.
                if (request.body.find("Mark the learner's answer") != std::string::npos) {
                    m_markings.append(QString::fromStdString(request.body));
                    text = verdict;
                } else if (request.body.find("practice questions based only on") != std::string::npos) {
                    // The page of this request is the last source: the earlier turns' come first.
                    static const std::regex source(R"(SOURCE \[(p\d+)\])");
                    // Without this, a practice request that names no source would keep the marker
                    // of the one before, and the test could pass on a stale page.
                    m_practiceMarker.clear();
                    // Each match overwrites the last one, and group 1 leaves the brackets out: a
                    // body with SOURCE [p1] and later SOURCE [p3] ends with "p3".
                    for (auto it = std::sregex_iterator(request.body.begin(), request.body.end(), source);
                         it != std::sregex_iterator(); ++it)
                        m_practiceMarker = QString::fromStdString((*it)[1].str());
                    // The set cites the page just read from the request, so its citations name a
                    // source the app really sent.
                    text = practiceSet(m_practiceMarker);
                } else {
                    text = answerText;
                }
                response.set_content(chatCompletionsReply(text), "text/event-stream");
            });
    }

    // Returns a copy made under the lock, so the caller can go on reading it while another request
    // is being handled.
    QStringList markings() const
    {
        std::lock_guard lock(m_mutex);
        return m_markings;
    }
    // The page the practice request was sent; empty when it named none.
    QString practiceMarker() const
    {
        std::lock_guard lock(m_mutex);
        return m_practiceMarker;
    }

    // Public because the test compares them with the question on screen, and the short one also
    // with the body of the marking request.
    static inline const QString mcqQuestion = QStringLiteral("What does the integral on the slide measure?");
    static inline const QString shortQuestion = QStringLiteral("In a few words, what is the lecture's key idea?");

private:
    // Builds the set as compact JSON, which travels as the text of an ordinary chat answer. The
    // item ids "q-mcq" and "q-short" are the keys the test later uses to look up the saved
    // attempts.
    static QString practiceSet(const QString &marker)
    {
        // The marker gets its brackets back here: "p3" becomes the citation "[p3]", the same form
        // the explanations use.
        const QJsonArray cited {QStringLiteral("[%1]").arg(marker)};
        // The right answer is option 0, which is the one the test clicks; reordering the options
        // means changing answerIndex and that click together.
        const QJsonObject mcq {{QStringLiteral("id"), QStringLiteral("q-mcq")},
            {QStringLiteral("type"), QStringLiteral("mcq")}, {QStringLiteral("question"), mcqQuestion},
            {QStringLiteral("options"),
                QJsonArray {QStringLiteral("The area under the curve"), QStringLiteral("The slope of the curve"),
                    QStringLiteral("The length of the curve"), QStringLiteral("The highest point")}},
            {QStringLiteral("answerIndex"), 0}, {QStringLiteral("hint"), QStringLiteral("Think of what adds up.")},
            {QStringLiteral("explanation"), QStringLiteral("An integral adds up the area [%1].").arg(marker)},
            {QStringLiteral("citations"), cited}};
        // A short item has a reference answer in place of options and an index, and the learner's
        // words go back to the provider for a verdict.
        const QJsonObject shortItem {{QStringLiteral("id"), QStringLiteral("q-short")},
            {QStringLiteral("type"), QStringLiteral("short")}, {QStringLiteral("question"), shortQuestion},
            {QStringLiteral("referenceAnswer"), QStringLiteral("The area under a curve")},
            {QStringLiteral("hint"), QStringLiteral("The first slide names it.")},
            {QStringLiteral("explanation"), QStringLiteral("The slide names it first [%1].").arg(marker)},
            {QStringLiteral("citations"), cited}};
        const QJsonObject set {{QStringLiteral("schemaVersion"), 1},
            {QStringLiteral("kind"), QStringLiteral("practiceSet")},
            {QStringLiteral("items"), QJsonArray {mcq, shortItem}}};
        return QString::fromUtf8(QJsonDocument(set).toJson(QJsonDocument::Compact));
    }

    // Mutable so that the const getters can lock it.
    mutable std::mutex m_mutex;
    // Whole request bodies, one for each marking request, so the test can check both how many were
    // sent and what they held.
    QStringList m_markings;
    QString m_practiceMarker;
};

// Holds the app fixture, the scripted provider and small helpers for the one long case below. The
// helpers look widgets and stores up at each call and cache nothing, so they work the same before
// and after the app restarts.
class LearnerPathPractice : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!path.ready())
            VARNEL_MISSING_PEER(path.whyNot.toStdString());
        // The full path is kept for pdfText(); an empty result means the tool is not on the search
        // path, and the case does not go on without it.
        m_pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (m_pdftotext.isEmpty())
            VARNEL_MISSING_PEER("pdftotext (poppler-utils) reads the exported note back");
    }

    void screenshot(const QString &name, QWidget *widget = nullptr)
    {
        path.screenshot(QStringLiteral("learner-path-practice-") + name, widget);
    }

    // The text poppler reads from a PDF; empty when it could not.
    QString pdfText(const QString &file) const
    {
        QProcess process;
        // The "-" makes pdftotext write to standard output, so no text file is left behind.
        process.start(m_pdftotext, {file, QStringLiteral("-")});
        // Covers a tool that fails to start, one that runs past the deadline and one that reports
        // an error; each gives empty text, which the caller's contains() checks then reject.
        if (!process.waitForFinished(pathDeadline) || process.exitCode() != 0)
            return {};
        // Decoded as UTF-8 because the expected words include an en dash and a middle dot.
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // The question the practice view shows.
    QString shownQuestion() const
    {
        auto *question = path.find<rendering::InlineText>(QStringLiteral("practice-question"));
        // A missing question gives an empty string, so a comparison fails with a readable message
        // instead of following a null pointer.
        return question ? question->text() : QString();
    }

    // Asks the current app's store each time, which lets the same check serve on both sides of the
    // restart.
    std::optional<learning::LernitLearningRecord> record() { return path.stores().learning().record(lernitID); }

    // Opens the panel beside the deck unless it is there already.
    void showPanel()
    {
        // An ASSERT leaves only the function it stands in, so callers wrap this helper in
        // ASSERT_NO_FATAL_FAILURE to stop the case as well.
        if (!path.find(QStringLiteral("ask-ai-panel")))
            ASSERT_NO_FATAL_FAILURE(path.click(QStringLiteral("component-ask-ai")));
        ASSERT_NE(path.waitFor(QStringLiteral("ask-ai-panel")), nullptr);
    }

    // The Lernit's note in its editor, from the Lernit's page.
    QTextEdit *openNoteEditor()
    {
        // Looks without waiting, so the Lernit's page must already be up; both callers wait for it
        // first. ASSERT needs a void function, so trouble is reported as null and the callers
        // assert on that.
        if (!path.find(QStringLiteral("lernit-note-button")))
            return nullptr;
        path.click(QStringLiteral("lernit-note-button"));
        if (!path.waitFor(QStringLiteral("study-note-editor")))
            return nullptr;
        return path.waitFor<QTextEdit>(QStringLiteral("study-note-text"));
    }

    static constexpr qint64 lernitID = LearnerPathFixture::deckLernitID;
    // Declared before the fixture so that it is destroyed after it: members go in reverse order,
    // and the server's handler holds a plain pointer to this object.
    std::unique_ptr<PracticeProvider> provider;
    LearnerPathFixture path;
    QString m_pdftotext;
};

} // namespace

// One case in four stages, each building on the last: the note, then the bookmark on slide three,
// then practice on that slide, then a restart that checks them again. What must be compared across
// the restart is kept by value, as the first run's widgets and stores are not used after
// closeApp().
TEST_F(LearnerPathPractice, NotesBookmarkAndPracticeKeptAcrossRestart)
{
    // The handler is in place before the app is connected, so requests sent from then on find an
    // answer.
    provider = std::make_unique<PracticeProvider>(path.provider());
    ASSERT_NO_FATAL_FAILURE(path.signInAndOpenDeck());
    ASSERT_NO_FATAL_FAILURE(path.connectChatProvider(QStringLiteral("sk-practice-3c9d17e2a4b6")));

    // 1. A question, its answer saved to notes; the note editor shows the block, and its PDF
    // holds the answer's words.
    ASSERT_NO_FATAL_FAILURE(path.ask(QStringLiteral("What does this slide introduce?")));
    // Belongs to the first run of the app; after the restart the store is fetched again as
    // `reopened`.
    ai::conversations::AIConversationStore &conversations = path.stores().aiServices().conversations();
    ASSERT_EQ(conversations.currentConversation()->messages.last().text, PracticeProvider::answerText);
    const QString blockWords = QStringLiteral("the area under a curve");
    // Exactly one occurrence is wanted: none means the note is not saved yet, two would mean the
    // block was added twice. A Lernit with no record yet counts as not saved, so the wait keeps
    // polling.
    const auto noteHoldsBlock = [&] {
        const auto saved = record();
        return saved && saved->typedNote.count(blockWords) == 1;
    };
    ASSERT_NO_FATAL_FAILURE(path.click(QStringLiteral("ai-save-to-notes")));
    ASSERT_TRUE(QTest::qWaitFor(noteHoldsBlock, pathDeadline));
    screenshot(QStringLiteral("1-saved-to-notes"));

    ASSERT_NO_FATAL_FAILURE(path.click(QStringLiteral("component-viewer-done")));
    ASSERT_NE(path.waitFor(QStringLiteral("lernit-detail-%1").arg(lernitID)), nullptr);
    QTextEdit *noteText = openNoteEditor();
    ASSERT_NE(noteText, nullptr);
    // The wait above read the stored record; this reads what the editor loaded from it.
    EXPECT_EQ(noteText->toPlainText().count(blockWords), 1) << noteText->toPlainText().toStdString();
    screenshot(QStringLiteral("1-note-editor"), path.find(QStringLiteral("study-note-editor")));
    ASSERT_NO_FATAL_FAILURE(path.click(QStringLiteral("study-note-export")));
    ASSERT_NE(path.waitFor(QStringLiteral("study-note-share-sheet")), nullptr);
    // The sheet's subject is the exported file's name, which is how the file is found in the
    // export folder below.
    const QString exportedName = path.shownText(QStringLiteral("share-subject"));
    ASSERT_TRUE(exportedName.endsWith(QStringLiteral(".pdf"))) << exportedName.toStdString();
    screenshot(QStringLiteral("1-share-sheet"), path.find(QStringLiteral("study-note-share-sheet")));
    const auto folder = notes::StudyNotePDF::exportDirectory();
    ASSERT_TRUE(folder.ok());
    const QString exported = folder.value() + u'/' + exportedName;
    // Line breaks and runs of spaces become single spaces, so a phrase the PDF wraps over two
    // lines still matches.
    const QString read = pdfText(exported).simplified();
    EXPECT_TRUE(read.contains(blockWords)) << read.toStdString();
    EXPECT_TRUE(read.contains(QStringLiteral("Page 1"))) << read.toStdString();
    EXPECT_TRUE(read.contains(QStringLiteral("Topology – advanced topics (1001)"))) << read.toStdString();
    EXPECT_TRUE(read.contains(QStringLiteral("Study note · "))) << read.toStdString();
    EXPECT_TRUE(read.contains(QStringLiteral("AI answer"))) << read.toStdString();
    // Removed once its text has been read, so the export does not stay in the folder after the
    // case.
    QFile::remove(exported);
    ASSERT_NO_FATAL_FAILURE(path.click(QStringLiteral("share-cancel")));
    // The sheet must be gone before the next click, which is meant for the editor beneath it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !path.find(QStringLiteral("study-note-share-sheet")); }, pathDeadline));
    ASSERT_NO_FATAL_FAILURE(path.click(QStringLiteral("study-note-cancel")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !path.find(QStringLiteral("study-note-editor")); }, pathDeadline));
    ASSERT_NO_FATAL_FAILURE(path.studyFromLernitPage());

    // 2. On to the third slide, bookmarked from the viewer's toolbar.
    auto *pages = path.waitFor<study::FittingPDFView>(QStringLiteral("pdf-page-view"));
    ASSERT_NE(pages, nullptr);
    pages->setFocus(Qt::OtherFocusReason);
    // Page indexes start at 0, so two steps from the first slide lead to index 2, the third slide.
    QTest::keyClick(pages, Qt::Key_Right);
    QTest::keyClick(pages, Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pages->currentPageIndex() == 2 && !pages->isRendering(); }, pathDeadline));
    learning::AnchoredBookmarkStore &bookmarks = path.stores().anchoredBookmarks();
    // Starting from none ties the single bookmark found below to this click.
    ASSERT_TRUE(bookmarks.activeBookmarks().isEmpty());
    ASSERT_NO_FATAL_FAILURE(path.click(QStringLiteral("component-bookmark-button")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bookmarks.activeBookmarks().size() == 1; }, pathDeadline));
    // A copy, because its clientID is compared after the restart and used to find its row in the
    // Library.
    const learning::AnchoredBookmark bookmark = bookmarks.activeBookmarks().first();
    EXPECT_EQ(bookmark.lernitID, lernitID);
    auto *bookmarkButton = path.waitFor(QStringLiteral("component-bookmark-button"));
    ASSERT_NE(bookmarkButton, nullptr);
    // The name says what the next click would do, so "Remove bookmark" means the slide is now
    // bookmarked.
    EXPECT_EQ(bookmarkButton->accessibleName(), QStringLiteral("Remove bookmark"));
    screenshot(QStringLiteral("2-bookmarked"));

    // 3. Practice from the panel's quick action: three mixed questions asked, the provider's set
    // of two shown; the multiple-choice one answered and checked, the short one typed and marked.
    ASSERT_NO_FATAL_FAILURE(showPanel());
    ASSERT_NO_FATAL_FAILURE(path.clickEnabled(QStringLiteral("ai-quick-practice")));
    QMenu *menu = nullptr;
    // The lambda stores the popup as it tests for it; `menu` is set once the wait succeeds.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr; }, pathDeadline));
    EXPECT_EQ(menu->objectName(), QStringLiteral("ai-quick-practice-menu"));
    screenshot(QStringLiteral("3-practice-menu"), menu);
    // Picks the entry for three questions. The provider sends two whatever number is asked for, so
    // the counter below reads "1 of 2".
    QTest::keyClick(menu, Qt::Key_3);
    settlePath();
    auto *practice = path.waitFor<ai::summaries::views::PracticeView>(QStringLiteral("practice-view"));
    ASSERT_NE(practice, nullptr);
    // The view can be there before the answer has finished, and the ids below are taken from the
    // last message, so both waits are needed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return path.answerSettled(); }, pathDeadline));
    // Index 2 is page 3. The earlier question was asked on page 1, so "p3" shows that the request
    // carried the slide now open as its last source.
    EXPECT_EQ(provider->practiceMarker(), QStringLiteral("p3"));
    // Attempts are looked up by message id and question id together, so this id is needed to find
    // them after the restart.
    const QUuid practiceMessage = conversations.currentConversation()->messages.last().id;
    const QUuid conversationID = conversations.currentConversation()->id;
    EXPECT_EQ(path.shownText(QStringLiteral("practice-counter")), QStringLiteral("Question 1 of 2"));
    EXPECT_EQ(shownQuestion(), PracticeProvider::mcqQuestion);
    settlePath();
    screenshot(QStringLiteral("3-practice-set"), path.find(QStringLiteral("ask-ai-panel")));
    ASSERT_NO_FATAL_FAILURE(path.click(QStringLiteral("practice-option-0")));
    ASSERT_NO_FATAL_FAILURE(path.clickEnabled(QStringLiteral("practice-check")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return path.shownText(QStringLiteral("practice-verdict-text")) == QStringLiteral("Correct."); },
        pathDeadline))
        << path.shownText(QStringLiteral("practice-verdict-text")).toStdString();
    screenshot(QStringLiteral("3-mcq-checked"), path.find(QStringLiteral("ask-ai-panel")));
    ASSERT_NO_FATAL_FAILURE(path.clickEnabled(QStringLiteral("practice-next-question")));
    // The view's index starts at 0 while the counter on screen starts at 1, so 1 is the second
    // question.
    ASSERT_TRUE(QTest::qWaitFor([&] { return practice->index() == 1; }, pathDeadline));
    EXPECT_EQ(shownQuestion(), PracticeProvider::shortQuestion);
    auto *answer = path.waitFor<QPlainTextEdit>(QStringLiteral("practice-answer"));
    ASSERT_NE(answer, nullptr);
    const QString typedAnswer = QStringLiteral("The area under a curve between two points");
    // In a scrolling text widget the viewport takes the mouse events, so the click goes there and
    // the keys go to the widget itself.
    QTest::mouseClick(answer->viewport(), Qt::LeftButton);
    QTest::keyClicks(answer, typedAnswer);
    settlePath();
    ASSERT_NO_FATAL_FAILURE(path.clickEnabled(QStringLiteral("practice-check")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return path.shownText(QStringLiteral("practice-feedback-text")) == PracticeProvider::verdict; },
        pathDeadline))
        << path.shownText(QStringLiteral("practice-marking-problem")).toStdString();
    // One marking request for two answered questions: the multiple-choice answer was checked
    // without asking the provider.
    ASSERT_EQ(provider->markings().size(), 1);
    // The raw JSON body can be searched directly because neither string has a character that JSON
    // must escape; a double quote in either would break the match.
    EXPECT_TRUE(provider->markings().first().contains(typedAnswer));
    EXPECT_TRUE(provider->markings().first().contains(PracticeProvider::shortQuestion));
    settlePath();
    screenshot(QStringLiteral("3-short-marked"), path.find(QStringLiteral("ask-ai-panel")));

    // 4. Quit and start again: Home's card reopens the bookmarked slide, the practice set shows
    // both answers as recorded, and the note in the editor still holds the block once.
    path.closeApp();
    path.startApp();
    // No sign-in step is taken here: the second start has to reach the signed-in phase from what
    // the first run left in its folders.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return path.stores().authentication().phase() == Phase::signedIn; }, pathDeadline));
    ASSERT_NO_FATAL_FAILURE(path.click(QStringLiteral("home-continue-learning")));
    ASSERT_NO_FATAL_FAILURE(path.studyFromLernitPage(true));
    pages = path.waitFor<study::FittingPDFView>(QStringLiteral("pdf-page-view"));
    ASSERT_NE(pages, nullptr);
    // The slide left at index 2 has to come back by itself, as no key is pressed after the
    // restart.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pages->currentPageIndex() == 2; }, pathDeadline))
        << pages->currentPageIndex();
    ASSERT_EQ(path.stores().anchoredBookmarks().activeBookmarks().size(), 1);
    // The same clientID shows this is the bookmark made before the quit and not a new one on the
    // same slide.
    EXPECT_EQ(path.stores().anchoredBookmarks().activeBookmarks().first().clientID, bookmark.clientID);
    bookmarkButton = path.waitFor(QStringLiteral("component-bookmark-button"));
    ASSERT_NE(bookmarkButton, nullptr);
    // Waited for, since the button can appear before its bookmarked state is applied.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return bookmarkButton->accessibleName() == QStringLiteral("Remove bookmark"); }, pathDeadline))
        << bookmarkButton->accessibleName().toStdString();

    ASSERT_NO_FATAL_FAILURE(showPanel());
    practice = path.waitFor<ai::summaries::views::PracticeView>(QStringLiteral("practice-view"));
    ASSERT_NE(practice, nullptr);
    ai::conversations::AIConversationStore &reopened = path.stores().aiServices().conversations();
    ASSERT_TRUE(reopened.currentConversation().has_value());
    EXPECT_EQ(reopened.currentConversation()->id, conversationID);
    const ai::practice::PracticeAttempt chosen = reopened.practiceAttempt(practiceMessage, QStringLiteral("q-mcq"));
    // Compared as an optional so that option 0 is told apart from no choice at all.
    EXPECT_EQ(chosen.chosenIndex, std::optional<qint64>(0));
    EXPECT_TRUE(chosen.checked);
    EXPECT_EQ(chosen.correct, std::optional<bool>(true));
    const ai::practice::PracticeAttempt typed = reopened.practiceAttempt(practiceMessage, QStringLiteral("q-short"));
    EXPECT_EQ(typed.typedAnswer, std::optional<QString>(typedAnswer));
    EXPECT_TRUE(typed.checked);
    EXPECT_EQ(typed.feedback, std::optional<QString>(PracticeProvider::verdict));
    // What the learner sees: the first question's verdict, then the second's answer and feedback.
    if (practice->index() != 0)
        ASSERT_NO_FATAL_FAILURE(path.clickEnabled(QStringLiteral("practice-previous")));
    // The view may reopen on either question, so the case goes back to the first one where needed
    // before it checks what is shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return practice->index() == 0; }, pathDeadline));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return path.shownText(QStringLiteral("practice-verdict-text")) == QStringLiteral("Correct."); },
        pathDeadline));
    settlePath();
    screenshot(QStringLiteral("4-reopened-mcq"), path.find(QStringLiteral("ask-ai-panel")));
    ASSERT_NO_FATAL_FAILURE(path.clickEnabled(QStringLiteral("practice-next")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return practice->index() == 1; }, pathDeadline));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return path.shownText(QStringLiteral("practice-feedback-text")) == PracticeProvider::verdict; },
        pathDeadline));
    // The text is compared only if the field is shown; the typed answer itself was already checked
    // in the store above.
    answer = path.waitFor<QPlainTextEdit>(QStringLiteral("practice-answer"));
    if (answer)
        EXPECT_EQ(answer->toPlainText(), typedAnswer);
    settlePath();
    screenshot(QStringLiteral("4-reopened-short"), path.find(QStringLiteral("ask-ai-panel")));

    // Reads the record again through the restarted app's store, so this covers what was saved and
    // not what the first run had in memory.
    EXPECT_TRUE(noteHoldsBlock());
    ASSERT_NO_FATAL_FAILURE(path.click(QStringLiteral("component-viewer-done")));
    ASSERT_NE(path.waitFor(QStringLiteral("lernit-detail-%1").arg(lernitID)), nullptr);
    noteText = openNoteEditor();
    ASSERT_NE(noteText, nullptr);
    EXPECT_EQ(noteText->toPlainText().count(blockWords), 1) << noteText->toPlainText().toStdString();
    screenshot(QStringLiteral("4-reopened-note"), path.find(QStringLiteral("study-note-editor")));
    ASSERT_NO_FATAL_FAILURE(path.click(QStringLiteral("study-note-cancel")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !path.find(QStringLiteral("study-note-editor")); }, pathDeadline));

    // The Library lists the bookmark, and opening it shows its slide.
    auto *root = path.waitFor<app::RootView>(QStringLiteral("root-view"));
    ASSERT_NE(root, nullptr);
    ASSERT_NO_FATAL_FAILURE(LearnerPathFixture::clickSection(*root, app::RootView::Section::Library));
    // Upper case without braces is the form of the id in the names of the Library's widgets, both
    // the row and its open button.
    const QString identity = bookmark.clientID.toString(QUuid::WithoutBraces).toUpper();
    ASSERT_NE(path.waitFor(QStringLiteral("anchored-bookmark-") + identity), nullptr);
    screenshot(QStringLiteral("4-library-bookmark"));
    ASSERT_NO_FATAL_FAILURE(path.click(QStringLiteral("open-bookmark-") + identity));
    ASSERT_NE(path.waitFor(QStringLiteral("bookmarked-study-view")), nullptr);
    pages = path.waitFor<study::FittingPDFView>(QStringLiteral("pdf-page-view"));
    ASSERT_NE(pages, nullptr);
    // Waits on the page actually drawn, not just the one selected, so the screenshot that follows
    // shows the third slide.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pages->renderedPageIndex() == 2 && !pages->isRendering(); }, pathDeadline))
        << pages->currentPageIndex();
    screenshot(QStringLiteral("4-bookmark-opened"));
}
