// The AI study context: what each operation clears and which signals it sends.

#include "study/viewer/AIStudyContext.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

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
    study.setDocument(std::make_shared<QPdfDocument>(), QStringLiteral("0123456789abcdef0123456789abcdef"));
    study.setCurrentPage(3);
    study.setPageCount(12);
    study.setSelection(study::StudySelection {QStringLiteral("entropy"), 3});
    study.setNavigationRequest(study::StudyNavigationRequest::toMoment(7, 12.5));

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

} // namespace
