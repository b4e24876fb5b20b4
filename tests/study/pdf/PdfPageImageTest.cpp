// Page pictures and kept page text on real PDFs written at test time: a page flattened onto white
// in its own buffer is, pixel for pixel, the page QtPdf renders painted onto a white image (text
// edges and see-through fills included), and kept page text is QtPdf's text layer.

#include "study/pdf/PdfPageImage.h"

#include "study/pdf/PageTextCache.h"
#include "study/pdf/PdfTextSearch.h"
#include "support/TestPdf.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A page of see-through shapes over nothing: fills at several opacities, a gradient that fades to
// nothing, and text, so that every alpha from 0 to 255 is likely to occur.
bool writeTransparentPdf(const QString &path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    QPainter painter(&writer);
    if (!painter.isActive())
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(40, 40, 300, 200), QColor(220, 30, 30, 77));
    painter.fillRect(QRectF(180, 120, 300, 200), QColor(20, 90, 230, 140));
    QLinearGradient fade(QPointF(40, 400), QPointF(540, 400));
    fade.setColorAt(0, QColor(10, 160, 60, 255));
    fade.setColorAt(1, QColor(10, 160, 60, 0));
    painter.fillRect(QRectF(40, 360, 500, 120), fade);
    painter.setPen(QPen(QColor(0, 0, 0, 200), 3));
    painter.drawEllipse(QRectF(100, 520, 380, 220));
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 22));
    painter.drawText(QPointF(60, 780), QStringLiteral("Half-seen text over nothing"));
    return painter.end();
}

QImage paintedOntoWhite(const QImage &page, QSize size)
{
    QImage onWhite(size, QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    QPainter painter(&onWhite);
    painter.drawImage(QPoint(0, 0), page);
    painter.end();
    return onWhite;
}

} // namespace

TEST(PdfPageImage, FlattenedPageIsThePagePaintedOntoWhite)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString text = folder.filePath(QStringLiteral("text.pdf"));
    const QString seeThrough = folder.filePath(QStringLiteral("see-through.pdf"));
    ASSERT_TRUE(test::TestPdf::write(text, 2));
    ASSERT_TRUE(writeTransparentPdf(seeThrough));

    for (const QString &path : {text, seeThrough}) {
        SCOPED_TRACE(path.toStdString());
        auto document = std::make_shared<QPdfDocument>();
        ASSERT_EQ(document->load(path), QPdfDocument::Error::None);
        // 150 DPI, and an odd size so rows are not all the same length in bytes.
        for (const QSize size :
            {study::pagePixelSize(document->pagePointSize(0), 150.0 / 72.0, 1.0, 1 << 14), QSize(301, 433)}) {
            const QImage page = document->render(0, size);
            ASSERT_FALSE(page.isNull());
            int partial = 0;
            for (int y = 0; y < page.height(); ++y)
                for (int x = 0; x < page.width(); ++x)
                    partial += qAlpha(page.pixel(x, y)) > 0 && qAlpha(page.pixel(x, y)) < 255;
            EXPECT_GT(partial, 100); // the page really has see-through pixels to flatten

            const QImage flattened = study::renderPageOnWhite(document, 0, size);
            ASSERT_EQ(flattened.size(), size);
            EXPECT_EQ(flattened.format(), QImage::Format_RGB32);
            const QImage expected = paintedOntoWhite(page, size);
            int differing = 0;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    differing += flattened.pixel(x, y) != expected.pixel(x, y);
            EXPECT_EQ(differing, 0);
        }
    }
}

TEST(PageTextCache, KeepsQtPdfsTextLayerAndSearchesAlikeTwice)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("deck.pdf"));
    ASSERT_TRUE(test::TestPdf::write(path, 9));
    auto document = std::make_shared<QPdfDocument>();
    ASSERT_EQ(document->load(path), QPdfDocument::Error::None);
    auto texts = std::make_shared<study::PageTextCache>(document);
    ASSERT_EQ(texts->pageCount(), 9);

    const auto search = [&](const QString &term) {
        std::vector<std::pair<int, QList<QRectF>>> found;
        for (const study::PdfSearchMatch &match : study::findInDocument(texts, term, nullptr))
            found.emplace_back(match.page, match.rectangles);
        return found;
    };
    const auto first = search(QStringLiteral("PHOTOSYNTHESIS"));
    ASSERT_EQ(first.size(), 3u); // pages 3, 6 and 9
    EXPECT_EQ(first[0].first, 2);
    EXPECT_FALSE(first[0].second.isEmpty());
    EXPECT_EQ(search(QStringLiteral("photosynthesis")), first); // from the kept text

    for (int page = 0; page < 9; ++page)
        EXPECT_EQ(texts->pageText(page), document->getAllText(page).text()) << page;
    EXPECT_TRUE(texts->pageText(-1).isEmpty());
    EXPECT_TRUE(texts->pageText(9).isEmpty());
    EXPECT_TRUE(study::PageTextCache(nullptr).pageText(0).isEmpty());
}
