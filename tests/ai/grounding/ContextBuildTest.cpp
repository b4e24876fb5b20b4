// Whole builds over a real deck in a real study context: what each attachment adds, the budget,
// retrieval for ranges and the whole deck, carried sources, consents, notices and the PDF form.

#include "ContextTestSupport.h"
#include "ai/grounding/ContextBuilder.h"
#include "support/Await.h"

#include <gtest/gtest.h>

namespace {

using ai::AIContentPart;
using ai::AIModelCapabilities;
using ai::Tri;
using ai::grounding::SelectionMode;
using ai::grounding::SourceAttachment;
using ai::grounding::SourceChunk;
using ai::grounding::SourceLocator;
using ai::grounding::SourcePack;
namespace ContextBuilder = ai::grounding::ContextBuilder;
using context_test::markersOf;

// The only pages that share words with the question in request(), so retrieval is expected to pick
// from these three. Moving one also changes the expected markers and scope texts below.
const QList<int> quicksortPages = {5, 9, 30};

// Page n: two lines of its own; pages 5, 9 and 30 are about quicksort.
test::TestPdf::Deck lectureDeck(int pageCount)
{
    return extraction_test::linesDeck(pageCount, [](int page) {
        // Other pages get a topic word made of their own number, which keeps them from matching
        // the question.
        const QString topic
            = quicksortPages.contains(page) ? QStringLiteral("quicksort pivots") : QStringLiteral("topic%1").arg(page);
        return QStringList {QStringLiteral("Slide %1 covers %2").arg(page).arg(topic),
            QStringLiteral("with worked example number %1 of the lecture").arg(page * 7)};
    });
}

class ContextBuild : public testing::Test
{
protected:
    // Has to run before request() for a test that needs a deck, since request() takes the study
    // context from m_deck at that moment.
    void open(const test::TestPdf::Deck &pdf) { m_deck = context_test::openStudyDeck(pdf); }

    // Defaults for a roomy window and a model without image input. Tests change single fields
    // afterwards, so each test shows only what matters to it.
    ContextBuilder::Request request(QList<SourceAttachment> attachments) const
    {
        ContextBuilder::Request r;
        r.attachments = std::move(attachments);
        r.question = QStringLiteral("How does quicksort choose pivots?");
        // A borrowed pointer: m_deck has to outlive the build. It is null if open() was not
        // called, which one test uses on purpose.
        r.studyContext = m_deck ? m_deck->context.get() : nullptr;
        r.contextWindow = 200'000;
        r.maxOutputTokens = 4096;
        r.capabilities.imageInput = Tri::no;
        return r;
    }
    // A request whose budget is the floor of 1000 tokens.
    ContextBuilder::Request tight(QList<SourceAttachment> attachments) const
    {
        ContextBuilder::Request r = request(std::move(attachments));
        // 8192 less 4096 for the answer and 3000 for the system text leaves 1096 before anything
        // else is taken off, so the budget ends at the floor. That is too little for a long range
        // and forces retrieval.
        r.contextWindow = 8192;
        r.systemTokens = 3000;
        return r;
    }
    // Takes the request by value, so a test can run it, change a field and run it again. Awaiting
    // the task here lets the tests read as plain calls.
    static ContextBuilder::Built run(ContextBuilder::Request r)
    {
        return test::await(ContextBuilder::build(std::move(r)));
    }

    // Owns the study context and the document the requests point to, and stays alive until the
    // test ends.
    std::unique_ptr<context_test::StudyDeck> m_deck;
};

TEST(ContextBudget, LeavesTheWindowBesideAnswerAndReserveWithAFloor)
{
    EXPECT_EQ(ContextBuilder::sourceBudget(200'000, 4096, 800, 250, 0), 192'854);
    // 8192 less 4096, 1500, 1500 and 500 leaves 596, below the floor, so 1000 is returned.
    EXPECT_EQ(ContextBuilder::sourceBudget(8192, 4096, 1500, 1500, 500), 1000);
    EXPECT_EQ(ContextBuilder::sourceBudget(8192, 4096, 1000, 1000, 500), 1500);
}

TEST_F(ContextBuild, NothingAttachedGivesAnEmptyPack)
{
    open(lectureDeck(3));
    const auto built = run(request({}));
    EXPECT_TRUE(built.pack.chunks.isEmpty());
    EXPECT_TRUE(built.parts.isEmpty());
    EXPECT_EQ(built.pack.selection, SelectionMode::none());
    EXPECT_EQ(built.pack.estimatedTokens, 0);
    EXPECT_EQ(built.pack.scopeDescription, u"No course material attached"_qs);
    // The page count comes from the open deck, not from the chunks, so it is set even for an empty
    // pack.
    EXPECT_EQ(built.pack.deckPageCount, 3);
}

TEST_F(ContextBuild, CurrentPageThenItsImageMakesOneChunk)
{
    open(lectureDeck(6));
    // The order of the two attachments is the point. The current page comes first and takes p5 as
    // text, and the image attachment that follows adds no second chunk and no image, although the
    // model accepts images.
    ContextBuilder::Request r = request({SourceAttachment::currentPage(5), SourceAttachment::pageImage(5)});
    r.capabilities.imageInput = Tri::yes;
    const auto first = run(r);
    EXPECT_EQ(markersOf(first.pack.chunks), QStringList({"p5"}));
    EXPECT_FALSE(first.pack.chunks.first().imageSent);
    EXPECT_FALSE(first.needsImageConsent);
    EXPECT_EQ(first.pack.scopeDescription, QString::fromUtf8("page 5 of \xE2\x80\x9cSorting\xE2\x80\x9d"));
    EXPECT_EQ(first.pack.selection, SelectionMode::explicitPages());

    // The image attempt first: the page goes with its image, the current page adds its label.
    r.attachments = {SourceAttachment::pageImage(5), SourceAttachment::currentPage(5)};
    const auto second = run(r);
    EXPECT_EQ(markersOf(second.pack.chunks), QStringList({"p5"}));
    EXPECT_TRUE(second.pack.chunks.first().imageSent);
    EXPECT_TRUE(second.needsImageConsent);
    EXPECT_TRUE(second.pack.includesImages);
    // One chunk gives two parts here, its text and then its image.
    ASSERT_EQ(second.parts.size(), 2);
    EXPECT_TRUE(std::holds_alternative<AIContentPart::Image>(second.parts[1].value));
    // Both packs hold the same page text, so the difference is the flat 1000 tokens estimated for
    // one image.
    EXPECT_EQ(second.pack.estimatedTokens, first.pack.estimatedTokens + 1000);
}

TEST_F(ContextBuild, WithoutStudyContextPagesAddOnlyTheirLabel)
{
    // open() is not called, so the request carries no study context. Pasted code needs none and is
    // sent. The current page leaves only its label, and the whole deck and the note leave nothing.
    ContextBuilder::Request r
        = request({SourceAttachment::currentPage(3), SourceAttachment::code(u"s1"_qs, u"L"_qs, u"print(1)"_qs),
            SourceAttachment::wholeDeck(), SourceAttachment::note()});
    r.noteText = QStringLiteral("a note");
    const auto built = run(r);
    EXPECT_EQ(markersOf(built.pack.chunks), QStringList({"code1"}));
    EXPECT_EQ(built.pack.chunks.first().ref.lernitID, 0);
    EXPECT_EQ(built.pack.scopeDescription, u"page 3 + your L snippet"_qs);
    // The note text is set but not sent, so no consent may be asked for it.
    EXPECT_FALSE(built.needsNoteConsent);
    EXPECT_FALSE(built.pack.deckPageCount);
}

TEST_F(ContextBuild, CodeSnippetsAreNumberedAndReplaceACarriedFirstOne)
{
    open(lectureDeck(3));
    ContextBuilder::Request r = request({SourceAttachment::code(u"a"_qs, u"Python"_qs, u"x = 1"_qs),
        SourceAttachment::code(u"b"_qs, u"C"_qs, u"int y;"_qs)});
    SourcePack previous;
    // Uses the marker the first new snippet will get. The new code1 has to win, or the model would
    // read the old code under the marker of the new one.
    previous.chunks << SourceChunk::make(u"code1"_qs, {}, u"old"_qs, u"old code"_qs,
        ai::grounding::ExtractionMethod::UserProvided, ai::grounding::ExtractionQuality::Good);
    r.previousPack = previous;
    const auto built = run(r);
    ASSERT_EQ(markersOf(built.pack.chunks), QStringList({"code1", "code2"}));
    const SourceChunk &code = built.pack.chunks.first();
    EXPECT_EQ(code.text, u"x = 1"_qs);
    EXPECT_EQ(code.title, u"Python code pasted by the learner"_qs);
    // The locator keeps the identifier of the attachment, while the marker is a running number.
    EXPECT_EQ(code.ref.locator, SourceLocator::code(u"a"_qs));
    EXPECT_EQ(code.ref.lernitID, 120);
    EXPECT_EQ(code.ref.courseID, 3);
    // Course and Lernit come from the study context, but pasted code belongs to no component of
    // it, so this field stays empty.
    EXPECT_FALSE(code.ref.componentID);
    EXPECT_EQ(code.extraction, ai::grounding::ExtractionMethod::UserProvided);
    EXPECT_EQ(built.pack.scopeDescription,
        QString::fromUtf8("your Python snippet + your C snippet of \xE2\x80\x9cSorting\xE2\x80\x9d"));
}

TEST_F(ContextBuild, NoteIsSentAsWrittenAndABlankOneIsNothing)
{
    open(lectureDeck(3));
    ContextBuilder::Request r = request({SourceAttachment::note()});
    // Whitespace alone counts as no note, and consent is not asked for it either.
    r.noteText = QStringLiteral(" \n\t ");
    const auto blank = run(r);
    EXPECT_TRUE(blank.pack.chunks.isEmpty());
    EXPECT_FALSE(blank.needsNoteConsent);

    r.noteText = QStringLiteral("  pivot = median \n");
    const auto written = run(r);
    ASSERT_EQ(markersOf(written.pack.chunks), QStringList({"note"}));
    // The blanks around the text are still there: trimming only decides whether there is a note,
    // it does not change what is sent.
    EXPECT_EQ(written.pack.chunks.first().text, *r.noteText);
    EXPECT_EQ(written.pack.chunks.first().title, u"Your study note for this Lernit"_qs);
    EXPECT_EQ(written.pack.chunks.first().ref.locator, SourceLocator::note());
    EXPECT_TRUE(written.needsNoteConsent);
}

TEST_F(ContextBuild, LernitDescriptionJoinsItsNonEmptyTexts)
{
    open(lectureDeck(3));
    catalogue::Lernit::Fields fields;
    fields.id = 120;
    fields.title = QStringLiteral("Sorting algorithms");
    fields.description = QStringLiteral("How lists get sorted.");
    // A copy, so the context that m_deck owns keeps having no Lernit record for the second half of
    // the test.
    study::ComponentStudyContext withLernit = m_deck->context->context();
    withLernit.lernit = catalogue::Lernit(fields);
    study::AIStudyContext context(withLernit, context_test::deckComponent(7, u"Sorting"_qs));
    ContextBuilder::Request r = request({SourceAttachment::lernitDescription()});
    // Points to a local object, which has to stay alive until run() returns.
    r.studyContext = &context;
    const auto built = run(r);
    ASSERT_EQ(markersOf(built.pack.chunks), QStringList({"c1"}));
    const SourceChunk &chunk = built.pack.chunks.first();
    // The two texts that were set are joined by a blank line. The fields left empty add no extra
    // blank lines.
    EXPECT_EQ(chunk.text, u"Sorting algorithms\n\nHow lists get sorted."_qs);
    EXPECT_EQ(chunk.title, u"Lernit description: Sorting algorithms"_qs);
    EXPECT_EQ(chunk.ref.locator, SourceLocator::lernitText());
    EXPECT_EQ(chunk.extraction, ai::grounding::ExtractionMethod::Catalogue);
    // The scope text names the component, "Sorting", while the chunk title above names the Lernit,
    // "Sorting algorithms".
    EXPECT_EQ(
        built.pack.scopeDescription, QString::fromUtf8("the Lernit description of \xE2\x80\x9cSorting\xE2\x80\x9d"));

    // Without the Lernit record the attachment adds nothing.
    r.studyContext = m_deck->context.get();
    EXPECT_TRUE(run(r).pack.chunks.isEmpty());
}

TEST_F(ContextBuild, RangeThatFitsGoesWhole)
{
    open(lectureDeck(12));
    const auto built = run(request({SourceAttachment::pageRange(2, 4)}));
    EXPECT_EQ(markersOf(built.pack.chunks), QStringList({"p2", "p3", "p4"}));
    // Sent whole, the pages count as chosen by the learner, not as retrieved, and no notice is
    // due.
    EXPECT_EQ(built.pack.selection, SelectionMode::explicitPages());
    EXPECT_TRUE(built.pack.notices.isEmpty());
    EXPECT_EQ(built.pack.chunks.first().title, u"Sorting, page 2 of 12"_qs);
    EXPECT_EQ(built.pack.scopeDescription,
        QString::fromUtf8("pages 2\xE2\x80\x93"
                          "4 of \xE2\x80\x9cSorting\xE2\x80\x9d"));
}

TEST_F(ContextBuild, RangeOverTheBudgetIsChosenByRetrieval)
{
    open(lectureDeck(45));
    const auto built = run(tight({SourceAttachment::pageRange(3, 40)}));
    EXPECT_EQ(markersOf(built.pack.chunks), QStringList({"p5", "p9", "p30"}));
    // The number is the size of the searched range, pages 3 to 40, not the deck's 45 pages or the
    // three that were chosen.
    EXPECT_EQ(built.pack.selection, SelectionMode::retrieved(38));
    EXPECT_EQ(built.pack.notices,
        QList<QString>({QString::fromUtf8("Pages 3\xE2\x80\x93"
                                          "40 are more than the model can read at once; the "
                                          "most relevant 3 were attached.")}));
}

TEST_F(ContextBuild, RangesWithoutPagesDoNotFail)
{
    open(lectureDeck(5));
    // A reversed range is not turned round, unlike a page token in an answer. It gives no pages,
    // and its label repeats the numbers as they were given.
    const auto reversed = run(request({SourceAttachment::pageRange(40, 3)}));
    EXPECT_TRUE(reversed.pack.chunks.isEmpty());
    EXPECT_EQ(reversed.pack.scopeDescription,
        QString::fromUtf8("pages 40\xE2\x80\x93"
                          "3 of \xE2\x80\x9cSorting\xE2\x80\x9d"));
    EXPECT_TRUE(reversed.pack.notices.isEmpty());
    // Page 0 is pulled up to the first page, so the range still gives p1.
    EXPECT_EQ(markersOf(run(request({SourceAttachment::pageRange(0, 0)})).pack.chunks), QStringList({"p1"}));
    // The end is cut to the deck's five pages, so the size of the result depends on the deck and
    // not on the number in the request.
    EXPECT_EQ(run(request({SourceAttachment::pageRange(1, 1'000'000'000)})).pack.chunks.size(), 5);
}

TEST_F(ContextBuild, WholeDeckGoesWholeWhenItFitsAndIsChosenWhenNot)
{
    open(lectureDeck(45));
    const auto fits = run(request({SourceAttachment::wholeDeck()}));
    EXPECT_EQ(fits.pack.chunks.size(), 45);
    EXPECT_EQ(fits.pack.selection, SelectionMode::explicitPages());
    EXPECT_EQ(fits.pack.scopeDescription, QString::fromUtf8("the whole deck of \xE2\x80\x9cSorting\xE2\x80\x9d"));

    // Page 2 does not match the question. It is there because it was attached itself, and
    // retrieval adds 5, 9 and 30 within the tight budget.
    const auto chosen = run(tight({SourceAttachment::currentPage(2), SourceAttachment::wholeDeck()}));
    EXPECT_EQ(markersOf(chosen.pack.chunks), QStringList({"p2", "p5", "p9", "p30"}));
    EXPECT_EQ(chosen.pack.selection, SelectionMode::retrieved(45));
    // Page 2 is named twice: once as its own attachment and once among the pages of the deck that
    // were sent.
    EXPECT_EQ(chosen.pack.scopeDescription,
        QString::fromUtf8("page 2 + auto-selected pages 2, 5, 9, 30 (of 45) of \xE2\x80\x9cSorting\xE2\x80\x9d"));
}

TEST_F(ContextBuild, AutomaticSelectionKeepsTheCurrentPageWithoutNotice)
{
    open(lectureDeck(12));
    m_deck->context->setCurrentPage(7);
    ContextBuilder::Request r = request({SourceAttachment::autoSelectPages()});
    // No page shares a word with this question, so retrieval has nothing to rank and the current
    // page is what remains.
    r.question = QStringLiteral("nothing here matches");
    const auto built = run(r);
    EXPECT_EQ(markersOf(built.pack.chunks), QStringList({"p7"}));
    // Unlike a range over the budget, automatic selection is expected to choose, so it says
    // nothing about pages left out.
    EXPECT_TRUE(built.pack.notices.isEmpty());
    EXPECT_EQ(built.pack.selection, SelectionMode::retrieved(12));
}

TEST_F(ContextBuild, CarriesEarlierSourcesOfTheSameDeckWithoutImages)
{
    open(lectureDeck(6));
    ContextBuilder::Request first
        = request({SourceAttachment::currentPage(2), SourceAttachment::pageImage(3), SourceAttachment::note()});
    first.capabilities.imageInput = Tri::yes;
    first.noteText = QStringLiteral("my note");
    const SourcePack previous = run(first).pack;
    // Makes sure page 3 really went with its image the first time. Otherwise the check below that
    // the carried chunk has no image would prove nothing.
    ASSERT_TRUE(previous.chunks[1].imageSent);

    ContextBuilder::Request followUp = request({});
    // The follow-up attaches nothing itself, so whatever its pack holds was carried over.
    followUp.previousPack = previous;
    const auto carried = run(followUp);
    EXPECT_EQ(markersOf(carried.pack.chunks), QStringList({"p2", "p3", "note"}));
    EXPECT_FALSE(carried.pack.chunks[1].imageSent);
    EXPECT_FALSE(carried.pack.includesImages);
    EXPECT_FALSE(carried.needsImageConsent);
    // The note text is sent again with the follow-up, so its consent is needed again. The image
    // stays behind and needs none.
    EXPECT_TRUE(carried.needsNoteConsent);
    EXPECT_EQ(carried.pack.scopeDescription, u"Earlier sources of this conversation"_qs);

    // Another deck: only what belongs to no document comes along.
    m_deck->context->setDocument(m_deck->deck.document, u"ffeeddccbbaa99887766554433221100"_qs);
    EXPECT_EQ(markersOf(run(followUp).pack.chunks), QStringList({"note"}));
}

TEST_F(ContextBuild, PoorPageForABlindModelIsNamedInANotice)
{
    test::TestPdf::Deck pdf = lectureDeck(5);
    // The list counts from 0, so index 3 is page 4, the page named in the notice.
    pdf.pages[3].lines = context_test::sparseLines();
    open(pdf);
    const auto built = run(request({SourceAttachment::pageRange(3, 5)}));
    // Pages 3 and 5 have normal text and are not listed. The warning depends on the model taking
    // no images, which is the default of request().
    EXPECT_EQ(built.unreadablePages, QList<int>({4}));
    EXPECT_EQ(built.pack.notices,
        QList<QString>({u"This model cannot see images. Page 4 has little readable text, so formulas, charts and "
                        u"tables there may be missing from its input."_qs}));
}

TEST_F(ContextBuild, PdfFormCarriesThePagesAndOnlyWhereTheModelTakesPdf)
{
    open(lectureDeck(8));
    // Attached as page 7, note, page 2, but the pack puts the pages in order before the note.
    ContextBuilder::Request r
        = request({SourceAttachment::currentPage(7), SourceAttachment::note(), SourceAttachment::pageRange(2, 2)});
    r.noteText = QStringLiteral("my note");
    r.pageForm = ContextBuilder::PageForm::PdfWhereAccepted;
    r.capabilities.pdfInput = Tri::yes;
    const auto pdf = run(r);
    EXPECT_EQ(markersOf(pdf.pack.chunks), QStringList({"p2", "p7", "note"}));
    // Three chunks but two parts: both pages share one PDF, and the note, which is no page, goes
    // as text.
    ASSERT_EQ(pdf.parts.size(), 2);
    const auto &document = std::get<AIContentPart::Pdf>(pdf.parts[0].value);
    EXPECT_EQ(document.title, u"Sorting"_qs);
    EXPECT_TRUE(document.data.startsWith("%PDF"));
    EXPECT_TRUE(std::get<AIContentPart::Text>(pdf.parts[1].value).text.startsWith(u"SOURCE [note]"_qs));

    // Unknown counts as not accepted. The same request then falls back to one text part for each
    // chunk, in pack order.
    r.capabilities.pdfInput = Tri::unknown;
    const auto text = run(r);
    ASSERT_EQ(text.parts.size(), 3);
    EXPECT_TRUE(std::get<AIContentPart::Text>(text.parts[0].value).text.startsWith(u"SOURCE [p2]"_qs));
}

TEST_F(ContextBuild, PagesThePdfCannotCarryGoAsText)
{
    open(lectureDeck(8));
    // A carried page of this deck that the document does not have (its pages changed since).
    SourcePack previous;
    // The reference is built from this deck's own context, so the chunk passes as a source of the
    // same document and is carried, although the deck has only 8 pages.
    previous.chunks << SourceChunk::make(u"p40"_qs, ai::grounding::sourceRef(*m_deck->context, SourceLocator::page(40)),
        u"Sorting, page 40"_qs, u"old page"_qs, ai::grounding::ExtractionMethod::TextLayer,
        ai::grounding::ExtractionQuality::Good);
    ContextBuilder::Request r = request({SourceAttachment::currentPage(2)});
    r.previousPack = previous;
    r.pageForm = ContextBuilder::PageForm::PdfWhereAccepted;
    r.capabilities.pdfInput = Tri::yes;
    const auto built = run(r);
    EXPECT_EQ(markersOf(built.pack.chunks), QStringList({"p2", "p40"}));
    // Page 2 is in the PDF. Page 40 cannot be taken from the document, so its stored text follows
    // as a part of its own and the source is not lost.
    ASSERT_EQ(built.parts.size(), 2);
    EXPECT_TRUE(std::holds_alternative<AIContentPart::Pdf>(built.parts[0].value));
    EXPECT_TRUE(std::get<AIContentPart::Text>(built.parts[1].value).text.startsWith(u"SOURCE [p40]"_qs));

    // Without page dictionaries there is no PDF at all: every page goes as text.
    study::AIStudyContext plain(context_test::lernitContext(), context_test::deckComponent(7, u"Sorting"_qs));
    // A folder of its own inside the test deck's folder, which keeps this extractor's files apart.
    const QString caches = m_deck->folder.filePath(u"plain"_qs);
    plain.setExtractorFactory(
        [caches](std::shared_ptr<QPdfDocument> document, QString key) -> std::shared_ptr<study::DocumentExtractor> {
            return ai::grounding::SourceExtractor::create(std::move(document), std::move(key), nullptr, caches);
        });
    plain.setDocument(m_deck->deck.document, context_test::deckFingerprint);
    // Replaces the borrowed context for the last run. The rest of the request still asks for the
    // PDF form, so only the extractor differs.
    r.studyContext = &plain;
    const auto text = run(r);
    ASSERT_EQ(text.parts.size(), 2);
    EXPECT_TRUE(std::get<AIContentPart::Text>(text.parts[0].value).text.startsWith(u"SOURCE [p2]"_qs));
}

TEST_F(ContextBuild, CancelledReadingBuildsWithThePagesRead)
{
    open(lectureDeck(90));
    core::CancelToken cancel;
    // The task is started but not yet awaited, so the cancel below arrives while pages are still
    // being read.
    QCoro::Task<ContextBuilder::Built> task
        = ContextBuilder::build(tight({SourceAttachment::autoSelectPages()}), cancel);
    cancel.cancel();
    const auto built = test::await(std::move(task));
    // 20 of the 90 pages had been read, and only those are searched. Page 30 would match the
    // question too but lies beyond them, which leaves 5 and 9.
    EXPECT_EQ(built.pack.selection, SelectionMode::retrieved(20));
    EXPECT_EQ(markersOf(built.pack.chunks), QStringList({"p5", "p9"}));
}

TEST_F(ContextBuild, DocumentSwitchWhileReadingSendsNothingOfTheOldDeck)
{
    open(lectureDeck(45));
    // Both attachments need pages of the old deck, so the switch has to stop the second one as
    // well as the first.
    QCoro::Task<ContextBuilder::Built> task
        = ContextBuilder::build(request({SourceAttachment::wholeDeck(), SourceAttachment::pageRange(1, 10)}));
    // The viewer moves to another component; the old extractor and document are dropped.
    m_deck->context->setComponent(context_test::deckComponent(8, u"Other"_qs));
    // Gives up the test's own hold on the document while the build is pending, so the build cannot
    // rely on the test to keep it alive.
    m_deck->deck.document.reset();
    const auto built = test::await(std::move(task));
    // Pages already read must not be sent either, as they would appear as sources of a component
    // the learner has left.
    EXPECT_TRUE(built.pack.chunks.isEmpty());
    EXPECT_TRUE(built.parts.isEmpty());
}

} // namespace
