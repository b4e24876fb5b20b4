// Which study surface shows a component, and where the Ask-AI panel goes for a width.

#include "study/viewer/AskAIPlacement.h"
#include "study/viewer/StudySurfaceChoice.h"
#include "study/viewer/StudyViewerTexts.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using study::StudySurfaceChoice;
using Kind = StudySurfaceChoice::Kind;

// Checks three parts that the viewer relies on, by direct calls with no widget or event loop: the
// choice of a study surface, the width rules of the Ask-AI panel and the exact texts. A
// SurfaceCase row is turned into a component, its local file is passed beside it, and the whole
// returned choice is compared, address as well as kind. The width checks sit close to each limit,
// so that a shifted limit fails.
struct SurfaceCase
{
    const char *name;
    QString type;
    std::optional<QUrl> stream;
    std::optional<QUrl> download;
    std::optional<QUrl> local;
    StudySurfaceChoice expected;
};

TEST(StudySurfaceChoice, FirstRuleThatAppliesDecides)
{
    const QUrl stream(QStringLiteral("https://cdn.varnel.example/v/lecture.m3u8"));
    const QUrl download(QStringLiteral("https://files.varnel.example/lecture.mp4"));
    const QUrl local = QUrl::fromLocalFile(QStringLiteral("/tmp/Files/120-3.mp4"));
    const QUrl pdfDownload(QStringLiteral("https://files.varnel.example/deck.pdf"));
    const QUrl page(QStringLiteral("https://varnel.example/notebook/4"));
    const QUrl notebookFile(QStringLiteral("https://files.varnel.example/notebook4.ipynb"));
    // The video rows take away the preferred address one at a time: local file, then stream, then
    // download. The PDF row has two addresses but expects none in the choice, only the kind. An
    // expected value of {} is a default-constructed choice, used where the address given must not
    // be opened or there is none.
    const QList<SurfaceCase> cases {
        {"downloaded video plays its file", QStringLiteral("video"), stream, download, local, {Kind::Video, local}},
        {"video streams before download", QStringLiteral("video"), stream, download, {}, {Kind::Video, stream}},
        {"video without stream downloads", QStringLiteral("video"), {}, download, {}, {Kind::Video, download}},
        {"plain http video is refused", QStringLiteral("video"), QUrl(QStringLiteral("http://cdn.example/a.mp4")), {},
            {}, {}},
        {"video without any address is unsupported", QStringLiteral("video"), {}, {}, {}, {Kind::Unsupported, {}}},
        {"PDF goes to the document pane", QStringLiteral("pdf"), page, pdfDownload, {}, {Kind::Document, {}}},
        {"downloaded document is previewed", QStringLiteral("document"), page, {}, local, {Kind::QuickLook, local}},
        {"web page opens its stream address", QStringLiteral("notebook"), page, notebookFile, {},
            {Kind::WebPage, page}},
        {"web page falls back to download", QStringLiteral("notebook"), {}, notebookFile, {},
            {Kind::WebPage, notebookFile}},
        {"a file address is no web page", QStringLiteral("notebook"), QUrl(QStringLiteral("file:///etc/passwd")), {},
            {}, {}},
        {"nothing at all", QStringLiteral("notebook"), {}, {}, {}, {}},
    };
    for (const SurfaceCase &c : cases) {
        catalogue::LernitComponent component;
        component.id = 3;
        component.type = c.type;
        component.streamURL = c.stream;
        component.downloadURL = c.download;
        // The row's name is printed on failure, and EXPECT lets the remaining rows run.
        EXPECT_EQ(StudySurfaceChoice::choose(component, c.local), c.expected) << c.name;
    }
}

TEST(StudySurfaceChoice, VideoWithoutAddressesButAPdfMimeTypeIsADocument)
{
    // With no address the type alone would give Unsupported, as in the table above; here the MIME
    // type turns the answer into Document.
    catalogue::LernitComponent component;
    component.type = QStringLiteral("video");
    component.mimeType = QStringLiteral("application/pdf");
    EXPECT_EQ(StudySurfaceChoice::choose(component, std::nullopt).kind, Kind::Document);
}

TEST(AskAIPlacement, SideFrom900PointsWithClampedWidth)
{
    EXPECT_FALSE(study::askai::usesSidePanel(899));
    // The width is a fraction here, so rounding 899.9 up to 900 would fail.
    EXPECT_FALSE(study::askai::usesSidePanel(899.9));
    EXPECT_TRUE(study::askai::usesSidePanel(900));
    // Comparisons with NaN are false, so a rule written as "not below 900" would wrongly choose
    // the side panel.
    EXPECT_FALSE(study::askai::usesSidePanel(std::numeric_limits<double>::quiet_NaN()));
    // The figures fit 34 percent of the width, held between 360 and 440: 900 gives 306 and is
    // raised, 1100 gives 374, 1400 gives 476 and is cut.
    EXPECT_DOUBLE_EQ(study::askai::sidePanelWidth(900), 360);
    EXPECT_DOUBLE_EQ(study::askai::sidePanelWidth(1100), 374);
    EXPECT_DOUBLE_EQ(study::askai::sidePanelWidth(1400), 440);
    // These widths lie next to the points where the limits take over, 360 / 0.34 = 1058.82 and 440
    // / 0.34 = 1294.12.
    EXPECT_NEAR(study::askai::sidePanelWidth(1058.8), 360, 0.01);
    EXPECT_NEAR(study::askai::sidePanelWidth(1294.2), 440, 0.01);
}

TEST(StudyViewerTexts, ExactCodePoints)
{
    using namespace study::texts;
    EXPECT_EQ(openingDocument(), QString::fromUtf8("Opening document\u2026"));
    EXPECT_EQ(openingBookmark(), QString::fromUtf8("Opening bookmark\u2026"));
    EXPECT_EQ(couldNotOpenBookmark(), QString::fromUtf8("Couldn\u2019t open bookmark"));
    EXPECT_EQ(positionOf(3, 5), QStringLiteral("3 of 5"));
    // The Lernit title is the first argument but is printed after the course; without a course no
    // separator may remain.
    EXPECT_EQ(
        headerTitle(QStringLiteral("Entropy"), QStringLiteral("Physics")), QString::fromUtf8("Physics \u00b7 Entropy"));
    EXPECT_EQ(headerTitle(QStringLiteral("Entropy"), {}), QStringLiteral("Entropy"));
    EXPECT_EQ(notSupportedDescription(QStringLiteral("Notebook"), QStringLiteral("varnel.example")),
        QString::fromUtf8("Varnel describes this component as \u201cNotebook\u201d, which this version of the app "
                          "cannot open. It will become available in a later update, and it remains accessible on "
                          "varnel.example."));
    EXPECT_EQ(
        signInToOpen(), QStringLiteral("Sign in to open this Lernit, or download the document for offline access."));
    EXPECT_EQ(noLongerAvailable(), QStringLiteral("This item is no longer available in the Lernit."));
    // A kind label holding a placeholder is shown as it is.
    EXPECT_EQ(notSupportedDescription(QStringLiteral("%2"), QStringLiteral("h")).left(48),
        QString::fromUtf8("Varnel describes this component as \u201c%2\u201d, which t"));
}

} // namespace
