// The AI study context: what each operation clears and which signals it sends.

#include "study/viewer/AIStudyContext.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Drives the study context through its setters and reads the result back through its getters, with
// signal spies counting what was sent. Two rules run through the tests: a setter given the value
// already held stays silent, and a component with another id empties what was tied to the old one.
// The components built here carry an id and a type and nothing more.
catalogue::LernitComponent makeComponent(qint64 id, const QString &type)
{
    catalogue::LernitComponent component;
    component.id = id;
    component.type = type;
    return component;
}

TEST(AIStudyContext, StartsEmptyForItsComponent)
{
    study::ComponentStudyContext context;
    context.lernitID = 120;
    study::AIStudyContext study(context, makeComponent(7, QStringLiteral("pdf")));
    EXPECT_EQ(study.context().lernitID, 120);
    EXPECT_EQ(study.component().id, 7);
    EXPECT_EQ(study.document(), nullptr);
    EXPECT_FALSE(study.fingerprint());
    EXPECT_FALSE(study.currentPage());
    EXPECT_FALSE(study.pageCount());
    EXPECT_FALSE(study.selection());
    EXPECT_FALSE(study.navigationRequest());
}

TEST(AIStudyContext, SetComponentClearsWhatBelongedToTheOldOne)
{
    study::AIStudyContext study({}, makeComponent(7, QStringLiteral("pdf")));
    // Comes before setPageCount because setDocument writes the page count too; an unloaded
    // document would put it at 0.
    study.setDocument(std::make_shared<QPdfDocument>(), QStringLiteral("0123456789abcdef0123456789abcdef"));
    study.setCurrentPage(3);
    study.setPageCount(12);
    study.setSelection(study::StudySelection {QStringLiteral("entropy"), 3});
    study.setNavigationRequest(study::StudyNavigationRequest::toMoment(7, 12.5));

    // The spies start after the set-up calls, so the counts of 1 below belong to setComponent
    // alone.
    QSignalSpy documentSpy(&study, &study::AIStudyContext::documentChanged);
    QSignalSpy pageSpy(&study, &study::AIStudyContext::currentPageChanged);
    study.setComponent(makeComponent(8, QStringLiteral("video")));

    EXPECT_EQ(study.component().id, 8);
    EXPECT_EQ(study.document(), nullptr);
    EXPECT_FALSE(study.fingerprint());
    EXPECT_FALSE(study.currentPage());
    EXPECT_FALSE(study.pageCount());
    EXPECT_FALSE(study.selection());
    // A request names its own component; switching does not drop it.
    EXPECT_TRUE(study.navigationRequest());
    EXPECT_EQ(documentSpy.count(), 1);
    EXPECT_EQ(pageSpy.count(), 1);
}

// Each setter gets an equal value twice. The two selections are separate objects, so the check
// also shows that they are compared by content.
TEST(AIStudyContext, SignalsOnlyOnRealChange)
{
    study::AIStudyContext study({}, makeComponent(7, QStringLiteral("pdf")));
    QSignalSpy pageSpy(&study, &study::AIStudyContext::currentPageChanged);
    QSignalSpy selectionSpy(&study, &study::AIStudyContext::selectionChanged);
    study.setCurrentPage(4);
    study.setCurrentPage(4);
    study.setSelection(study::StudySelection {QStringLiteral("a"), 4});
    study.setSelection(study::StudySelection {QStringLiteral("a"), 4});
    EXPECT_EQ(pageSpy.count(), 1);
    EXPECT_EQ(selectionSpy.count(), 1);
}

// The fingerprint may come after the document. The first call leaves the fingerprint empty and the
// second passes the same pointer, so each call changes one field and each signal is sent once.
TEST(AIStudyContext, DocumentAndFingerprintArriveApart)
{
    study::AIStudyContext study({}, makeComponent(7, QStringLiteral("pdf")));
    auto document = std::make_shared<QPdfDocument>();
    QSignalSpy documentSpy(&study, &study::AIStudyContext::documentChanged);
    QSignalSpy fingerprintSpy(&study, &study::AIStudyContext::fingerprintChanged);
    study.setDocument(document, std::nullopt);
    study.setDocument(document, QStringLiteral("00112233445566778899aabbccddeeff"));
    EXPECT_EQ(study.document(), document);
    EXPECT_EQ(documentSpy.count(), 1);
    EXPECT_EQ(fingerprintSpy.count(), 1);
}

// The extractor follows the document: made once both fields are set, kept while nothing changes,
// keyed provisionally until the fingerprint arrives, dropped with the document.
TEST(AIStudyContext, MakesOneExtractorPerDocumentAndFingerprint)
{
    // Keeps the key it was made with, so the test can tell which extractor the context holds.
    struct Made : study::DocumentExtractor
    {
        QString key;
    };
    QStringList keys;
    study::AIStudyContext study({}, makeComponent(42, QStringLiteral("pdf")));
    study.setExtractorFactory([&keys](std::shared_ptr<QPdfDocument>, QString key) {
        keys.append(key);
        auto made = std::make_shared<Made>();
        made->key = key;
        return made;
    });
    auto document = std::make_shared<QPdfDocument>();
    // Set before there is a document, so the end of the test can show that losing the document
    // leaves the page alone.
    study.setCurrentPage(3);

    study.setDocument(document, std::nullopt);
    study.setDocument(document, std::nullopt);
    EXPECT_EQ(keys, QStringList {QStringLiteral("unfingerprinted-42")});
    // An unloaded document has 0 pages. That is a held value: an empty count would not equal 0.
    EXPECT_EQ(study.pageCount(), 0);

    const QString fingerprint = QStringLiteral("00112233445566778899aabbccddeeff");
    QSignalSpy fingerprintSpy(&study, &study::AIStudyContext::fingerprintChanged);
    study.setDocument(document, fingerprint);
    study.setDocument(document, fingerprint);
    // The extra parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(keys, (QStringList {QStringLiteral("unfingerprinted-42"), fingerprint}));
    EXPECT_EQ(fingerprintSpy.count(), 1);
    // The cast holds because the factory above returns nothing but Made.
    EXPECT_EQ(static_cast<const Made &>(*study.extractor()).key, fingerprint);

    // The same component again keeps everything; no document drops the extractor only.
    study.setComponent(makeComponent(42, QStringLiteral("video")));
    EXPECT_TRUE(study.extractor());
    EXPECT_EQ(study.document(), document);
    study.setDocument(nullptr, std::nullopt);
    EXPECT_FALSE(study.extractor());
    EXPECT_EQ(study.currentPage(), 3);
    EXPECT_EQ(study.pageCount(), 0);
    // Still two keys: neither the repeated component nor the null document called the factory.
    EXPECT_EQ(keys.size(), 2);
}

} // namespace
