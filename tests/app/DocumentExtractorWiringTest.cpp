// The study viewer's decks reach the AI assistant's page extractor through the app: a real deck,
// fetched over HTTPS or opened from a saved file, read for text and images after its path is
// gone, with the extracts cached under the AI caches root until the caches are cleared.

#include "ai/client/AITransport.h"
#include "ai/foundation/InMemoryAICredentialVault.h"
#include "ai/grounding/StudyGrounding.h"
#include "ai/services/AIServices.h"
#include "app/DocumentExtractorFactory.h"
#include "study/pdf/DocumentFile.h"
#include "study/pdf/DocumentStudyLoader.h"
#include "study/viewer/LernitComponentViewer.h"
#include "study/viewer/StudyViewerFixture.h"
#include "support/TestNavigator.h"
#include "support/TestPdf.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using study::DocumentStudyLoader;

// Shared setup for both tests: the constructor wires the services and serves the deck, and open()
// then shows a viewer on it. The folder and server come from the base fixture, so they outlive
// every member here.
class DocumentExtractorWiringTest : public studytest::StudyViewerFixture
{
protected:
    DocumentExtractorWiringTest()
    {
        ai::AIServices::Parts parts;
        parts.vault = std::make_unique<ai::InMemoryAICredentialVault>();
        // Only the address is handed over. transport is declared before services and so is
        // destroyed after it.
        parts.transport = &transport;
        parts.supportRoot = folder.filePath(QStringLiteral("ai-support"));
        parts.cachesRoot = cachesRoot();
        services = std::make_unique<ai::AIServices>(std::move(parts));
        // The factory must be in the navigator before open() hands that navigator to the viewer.
        navigator.extractors = app::makeDocumentExtractorFactory(*services);

        // Page 2 holds a picture in its own resources; the others are text only.
        test::TestPdf::Deck pages;
        for (int page = 1; page <= 3; ++page)
            pages.pages.append({{QStringLiteral("Chapter %1 on membranes").arg(page)}, {595, 842}, page == 2});
        deck = test::TestPdf::deckBytes(pages);
        server.get("/files/deck.pdf", [this](const httplib::Request &, httplib::Response &response) {
            // The explicit size keeps zero bytes inside the PDF, where a plain C string would end
            // at the first one.
            response.set_content(std::string(deck.constData(), size_t(deck.size())), "application/pdf");
        });
    }

    QString cachesRoot() const { return folder.filePath(QStringLiteral("ai-caches")); }

    catalogue::LernitComponent deckComponent() const
    {
        catalogue::LernitComponent component;
        component.id = 2;
        component.type = QStringLiteral("pdf");
        component.title = QStringLiteral("Membranes");
        component.downloadURL = server.url(QStringLiteral("/files/deck.pdf"));
        return component;
    }

    // With std::nullopt the viewer has only the component's downloadURL to go by; with a URL it is
    // given the saved file.
    void open(std::optional<QUrl> local)
    {
        study::ComponentStudyContext context;
        context.lernitID = 120;
        context.lernitTitle = QStringLiteral("Cells");
        context.orderedComponents = {deckComponent()};
        viewer = std::make_unique<study::LernitComponentViewer>(
            deckComponent(), std::move(local), context, std::nullopt, environment(), navigator);
        viewer->resize(1000, 700);
        viewer->show();
    }

    QByteArray deck;
    ai::AITransport transport;
    std::unique_ptr<ai::AIServices> services;
    test::TestNavigator navigator;
    // Declared last so that it is destroyed first, while the navigator and services it was opened
    // with still exist.
    std::unique_ptr<study::LernitComponentViewer> viewer;
};

TEST_F(DocumentExtractorWiringTest, TheOpenDeckIsReadFromItsOwnFileUnderItsFingerprint)
{
    const QString saved = folder.filePath(QStringLiteral("120-2.pdf"));
    const struct
    {
        const char *name;
        std::optional<QUrl> local;
    } cases[] = {
        {"fetched over HTTPS", std::nullopt},
        {"saved on the device", QUrl::fromLocalFile(saved)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.local) {
            // The file closes at the end of this block, which flushes the buffered bytes to disk
            // before the viewer opens it.
            QFile file(saved);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(deck) == deck.size());
        }
        open(c.local);
        study::AIStudyContext &context = *viewer->aiStudy();
        // The fingerprint is empty until the deck has loaded, so this wait must pass before the
        // optional is dereferenced below.
        ASSERT_TRUE(waitUntil([&] { return context.fingerprint().has_value(); }))
            << viewer->documentLoader()->state().message.toStdString();
        // The learner deletes the saved copy while it is shown; a fetched body is unlinked already.
        if (c.local)
            ASSERT_TRUE(QFile::remove(saved));
        const std::shared_ptr<const study::DocumentFile> file = study::DocumentFile::of(context.document());
        ASSERT_NE(file, nullptr);
        // Linux appends " (deleted)" to a descriptor's link target once the name is unlinked, so
        // the extraction below has to work without the path.
        EXPECT_TRUE(QFile::symLinkTarget(file->descriptorPath()).endsWith(QStringLiteral(" (deleted)")));

        const std::shared_ptr<ai::grounding::SourceExtractor> extractor = ai::grounding::extractorOf(context);
        ASSERT_NE(extractor, nullptr);
        EXPECT_EQ(extractor->document(), context.document());
        EXPECT_EQ(extractor->fingerprint(), *context.fingerprint());
        const QString cacheFile
            = cachesRoot() + QStringLiteral("/extracts/") + *context.fingerprint() + QStringLiteral(".json");
        // Both sides are made absolute so that only the location counts, not its spelling; the
        // file need not exist yet.
        EXPECT_EQ(QFileInfo(extractor->cacheURL()).absoluteFilePath(), QFileInfo(cacheFile).absoluteFilePath());

        // Page numbers start at 1 and the range includes both ends, so 1 to 3 gives three extracts
        // and pages[0] is page 1.
        const QList<ai::grounding::PageExtract> pages = QCoro::waitFor(extractor->extractPages(1, 3));
        ASSERT_EQ(pages.size(), 3);
        EXPECT_EQ(pages[0].text, QStringLiteral("Chapter 1 on membranes"));
        // The outer parentheses keep the macro from splitting its arguments at the commas inside
        // the braces.
        EXPECT_EQ((QList<bool> {pages[0].hasImages, pages[1].hasImages, pages[2].hasImages}),
            (QList<bool> {false, true, false}));
        EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(cacheFile); }));

        // Clearing the AI caches takes the extracts with them.
        ASSERT_TRUE(services->clearAICaches().ok());
        EXPECT_FALSE(QFileInfo::exists(cachesRoot() + QStringLiteral("/extracts")));
        // Assigning a new viewer in open() would build it before destroying the old one; resetting
        // here keeps the two cases from overlapping.
        viewer.reset();
    }
}

TEST_F(DocumentExtractorWiringTest, WithoutAFactoryTheContextHoldsNoExtractor)
{
    navigator.extractors = {};
    open(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return viewer->aiStudy()->fingerprint().has_value(); }));
    // The document is there, so the null extractor comes from the empty factory and not from a
    // failed load.
    EXPECT_NE(viewer->aiStudy()->document(), nullptr);
    EXPECT_EQ(viewer->aiStudy()->extractor(), nullptr);
}

} // namespace
