// The demo platform's study material read back by QtPdf, as the app reads it: a long lecture deck
// with a text layer, formulas and figures, and a scanned deck of image-only pages.

#include "demo-platform/DemoDecks.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPdfDocument>

#include <gtest/gtest.h>

namespace {

// Returns the path for a PNG and creates the folder on the way. VARNEL_TEST_OUTPUT chooses the
// root, else a folder under the system's temporary one. mkpath also succeeds when the folder
// already exists.
QString screenshotPath(const QString &name)
{
    const QString root
        = qEnvironmentVariable("VARNEL_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/varnel-test-output"));
    QDir().mkpath(root + QStringLiteral("/screenshots"));
    return root + QStringLiteral("/screenshots/") + name + QStringLiteral(".png");
}

// The order of the members matters: the document reads from the buffer and the buffer from data,
// so they are built in this order and destroyed in reverse.
struct OpenDeck
{
    explicit OpenDeck(const QByteArray &bytes) : buffer(&data)
    {
        // The buffer holds only a pointer to data, so the bytes must be in place before it is
        // opened.
        data = bytes;
        buffer.open(QIODevice::ReadOnly);
        document.load(&buffer);
    }
    QByteArray data;
    QBuffer buffer;
    QPdfDocument document;
};

// Renders at one pixel per point and puts the page on white, since QtPdf leaves the paper
// transparent and the colour counts need a background.
QImage render(QPdfDocument &document, int page)
{
    const QSizeF points = document.pagePointSize(page);
    QImage image(points.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    const QImage drawn = document.render(page, points.toSize());
    QImage composed = image;
    for (int y = 0; y < composed.height(); ++y)
        for (int x = 0; x < composed.width(); ++x) {
            const QColor over = drawn.pixelColor(x, y);
            // Pixels that were drawn replace the white outright and are not blended with it;
            // untouched ones stay white.
            if (over.alpha() > 0)
                composed.setPixelColor(x, y, over);
        }
    return composed;
}

// Pixels clearly coloured (not grey) and clearly dark.
std::pair<int, int> colouredAndDark(const QImage &image)
{
    int coloured = 0, dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The comparison adds 0 or 1. A pixel of 200, 150, 130 has a spread of 70 and counts
            // as coloured, while a grey one has a spread of 0.
            coloured += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60;
            // Counted apart from colour, so a deep blue pixel can raise both numbers.
            dark += c.lightness() < 100;
        }
    return {coloured, dark};
}

TEST(DemoDecks, TheLectureDeckHasSixtyPagesOfTextFormulasAndFigures)
{
    OpenDeck deck(demo::demoLectureDeck(7));
    ASSERT_EQ(deck.document.status(), QPdfDocument::Status::Ready);
    ASSERT_EQ(deck.document.pageCount(), 60);
    // A second run must give the same bytes, so nothing such as the time of making may enter the
    // file.
    EXPECT_EQ(deck.data, demo::demoLectureDeck(7)) << "the same deck for the same id";
    // Zero-based samples from the start, the middle and the end. Index 29 must read "slide 30" and
    // "lecture30x"; the closing x keeps a search for page 1 from also matching page 10.
    for (int page : {0, 1, 2, 29, 59}) {
        SCOPED_TRACE(page + 1);
        const QString text = deck.document.getAllText(page).text();
        EXPECT_TRUE(text.contains(QStringLiteral("Lecture 7: slide %1").arg(page + 1))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("lecture%1x").arg(page + 1))) << "a unique word to search for";
        const QImage image = render(deck.document, page);
        image.save(screenshotPath(QStringLiteral("demo-lecture-deck-page-%1").arg(page + 1)));
        const auto [coloured, dark] = colouredAndDark(image);
        EXPECT_GT(coloured, 1000) << "a figure in colour";
        EXPECT_GT(dark, 2000) << "text";
    }
    // Formulas in the Symbol font read back as Greek letters and mathematical signs.
    QString all;
    // The signs may be spread over several pages, so the text of the first six is joined before
    // the search.
    for (int page = 0; page < 6; ++page)
        all += deck.document.getAllText(page).text();
    for (const QString &sign : {u"\u222B"_qs, u"\u03C0"_qs, u"\u03BB"_qs, u"\u03A3"_qs, u"\u2202"_qs})
        EXPECT_TRUE(all.contains(sign)) << sign.toStdString();
}

TEST(DemoDecks, TheScannedDeckHasImagesOnly)
{
    OpenDeck deck(demo::demoScannedDeck(7));
    ASSERT_EQ(deck.document.status(), QPdfDocument::Status::Ready);
    ASSERT_EQ(deck.document.pageCount(), demo::scannedDeckPages);
    // Every page is checked here, because a single one with text would spoil the deck as a scan.
    for (int page = 0; page < deck.document.pageCount(); ++page) {
        SCOPED_TRACE(page + 1);
        EXPECT_TRUE(deck.document.getAllText(page).text().trimmed().isEmpty()) << "no text layer";
        const QImage image = render(deck.document, page);
        image.save(screenshotPath(QStringLiteral("demo-scanned-deck-page-%1").arg(page + 1)));
        const auto [coloured, dark] = colouredAndDark(image);
        // Exactly none, though the spread of 60 allowed by colouredAndDark still forgives a slight
        // tint.
        EXPECT_EQ(coloured, 0) << "grey like a scan";
        EXPECT_GT(dark, 20000) << "lines of writing";
    }
}

} // namespace
