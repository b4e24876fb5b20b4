// Zooming the PDF page view offscreen on a real PDF: the zoom controls and their percentage, the
// point being read staying put under the pointer or at the centre, Ctrl+0 back to fit, and no
// scroll bar left behind once the page fits again, at many view sizes.

#include "study/pdf/views/DocumentStudyViewer.h"
#include "study/pdf/views/FittingPDFView.h"
#include "support/TestPdf.h"
#include "ui/MotionPreference.h"

#include <QApplication>
#include <QLabel>
#include <QPdfDocument>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

using study::DocumentStudyViewer;
using study::FittingPDFView;

namespace {

class PdfZoomTest : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir();
        ASSERT_TRUE(test::TestPdf::write(folder->filePath(QStringLiteral("deck.pdf")), 3));
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    void SetUp() override
    {
        ui::setMotionPreference(ui::Motion::Reduced);
        viewer.resize(900, 700);
        viewer.show();
        auto document = std::make_shared<QPdfDocument>();
        ASSERT_EQ(document->load(folder->filePath(QStringLiteral("deck.pdf"))), QPdfDocument::Error::None);
        viewer.setDocument(document, 1);
        QApplication::processEvents();
    }
    void TearDown() override { ui::setMotionPreference(ui::Motion::Full); }

    FittingPDFView *page() { return viewer.findChild<FittingPDFView *>(QStringLiteral("pdf-page-view")); }
    QToolButton *button(const char *name) { return viewer.findChild<QToolButton *>(QString::fromLatin1(name)); }

    // The page point (in points) shown at a viewport point.
    QPointF pagePointAt(QPointF viewportPoint)
    {
        return (viewportPoint - page()->pageRect().topLeft()) / page()->scale();
    }

    void ctrlWheel(QPointF at, int notches)
    {
        QWheelEvent wheel(at, page()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
            Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(page()->viewport(), &wheel);
    }

    // Lets the scroll bars come and go (Qt shows or hides them on a later turn of the loop).
    static void settle()
    {
        for (int turn = 0; turn < 3; ++turn)
            QApplication::processEvents();
    }

    static QTemporaryDir *folder;
    DocumentStudyViewer viewer;
};

QTemporaryDir *PdfZoomTest::folder = nullptr;

TEST_F(PdfZoomTest, ZoomKeepsThePointBeingReadInPlace)
{
    struct Case
    {
        const char *what;
        QPointF anchor; // in viewport coordinates; (-1, -1): the viewport's centre
        std::function<void(PdfZoomTest &, QPointF)> zoom;
        std::function<void(PdfZoomTest &)> prepare = {};
    };
    const std::vector<Case> cases {
        {"ctrl+wheel in, upper left", {300, 150}, [](PdfZoomTest &t, QPointF at) { t.ctrlWheel(at, 2); }},
        {"ctrl+wheel far in, upper left", {300, 150}, [](PdfZoomTest &t, QPointF at) { t.ctrlWheel(at, 9); }},
        {"ctrl+wheel in, lower right", {520, 560}, [](PdfZoomTest &t, QPointF at) { t.ctrlWheel(at, 3); }},
        {"ctrl+wheel out after in", {300, 200},
            [](PdfZoomTest &t, QPointF at) {
                t.ctrlWheel(at, 6);
                settle();
                t.ctrlWheel(at, -2);
            }},
        {"ctrl+wheel in and out from a scrolled page", {420, 330},
            [](PdfZoomTest &t, QPointF at) {
                t.ctrlWheel(at, 1);
                settle();
                t.ctrlWheel(at, -3);
            },
            [](PdfZoomTest &t) {
                t.ctrlWheel({420, 330}, 10);
                settle();
                t.page()->horizontalScrollBar()->setValue(t.page()->horizontalScrollBar()->maximum() / 2);
                t.page()->verticalScrollBar()->setValue(t.page()->verticalScrollBar()->maximum() / 3);
            }},
        {"ctrl+minus from a scrolled page", {-1, -1},
            [](PdfZoomTest &t, QPointF) { QTest::keyClick(t.page(), Qt::Key_Minus, Qt::ControlModifier); },
            [](PdfZoomTest &t) {
                t.ctrlWheel({420, 330}, 12);
                settle();
                t.page()->horizontalScrollBar()->setValue(t.page()->horizontalScrollBar()->maximum() / 3);
                t.page()->verticalScrollBar()->setValue(t.page()->verticalScrollBar()->maximum() / 2);
            }},
        {"ctrl+=", {-1, -1},
            [](PdfZoomTest &t, QPointF) { QTest::keyClick(t.page(), Qt::Key_Equal, Qt::ControlModifier); }},
        {"ctrl+plus", {-1, -1},
            [](PdfZoomTest &t, QPointF) { QTest::keyClick(t.page(), Qt::Key_Plus, Qt::ControlModifier); }},
        {"zoom-in button twice", {-1, -1},
            [](PdfZoomTest &t, QPointF) {
                QTest::mouseClick(t.button("pdf-zoom-in"), Qt::LeftButton);
                settle();
                QTest::mouseClick(t.button("pdf-zoom-in"), Qt::LeftButton);
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTest::keyClick(page(), Qt::Key_0, Qt::ControlModifier);
        settle();
        ASSERT_DOUBLE_EQ(page()->scale(), page()->sizeToFitScale());
        if (c.prepare) {
            c.prepare(*this);
            settle();
        }
        const double scaleBefore = page()->scale();
        const bool atCentre = c.anchor.x() < 0;
        const auto anchorNow = [&] {
            return atCentre ? QPointF(page()->viewport()->width() / 2.0, page()->viewport()->height() / 2.0) : c.anchor;
        };
        const QPointF before = pagePointAt(anchorNow());
        c.zoom(*this, c.anchor);
        settle();
        EXPECT_NE(page()->scale(), scaleBefore);
        const QPointF after = pagePointAt(anchorNow());
        const QRectF shown = page()->pageRect();
        const QSize area = page()->viewport()->size();
        // Along an axis where the page overflows, the point stays within two screen pixels whatever
        // the scroll bars did on the way; where it does not, the page is centred.
        // A page edge never leaves a gap, so a point near one may stop short with the scroll bar at its end.
        const auto atEnd
            = [](QScrollBar *bar) { return bar->value() == bar->minimum() || bar->value() == bar->maximum(); };
        if (shown.width() <= area.width())
            EXPECT_NEAR(shown.center().x(), area.width() / 2.0, 1.0);
        else if (!atEnd(page()->horizontalScrollBar()))
            EXPECT_NEAR(after.x(), before.x(), 2.0 / page()->scale());
        ASSERT_GT(shown.height(), area.height());
        ASSERT_FALSE(atEnd(page()->verticalScrollBar()));
        EXPECT_NEAR(after.y(), before.y(), 2.0 / page()->scale());
    }
}

TEST_F(PdfZoomTest, ControlsShowThePercentageAndCtrlZeroFitsAgain)
{
    QToolButton *level = button("pdf-zoom-level");
    ASSERT_NE(level, nullptr);
    ASSERT_NE(button("pdf-zoom-in"), nullptr);
    ASSERT_NE(button("pdf-zoom-out"), nullptr);
    EXPECT_TRUE(level->isVisible());
    EXPECT_EQ(button("pdf-zoom-in")->accessibleName(), QStringLiteral("Zoom in"));
    EXPECT_EQ(button("pdf-zoom-out")->accessibleName(), QStringLiteral("Zoom out"));
    const auto percent = [&] { return QStringLiteral("%1%").arg(qRound(page()->scale() * 100)); };
    EXPECT_EQ(level->text(), percent());

    QTest::mouseClick(button("pdf-zoom-in"), Qt::LeftButton);
    EXPECT_NEAR(page()->scale(), 1.25 * page()->fittedScale(), 1e-9);
    EXPECT_EQ(level->text(), percent());
    QTest::keyClick(page(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(page()->scale(), page()->sizeToFitScale());
    EXPECT_EQ(level->text(), percent());

    // Out to the floor: the button that leads nowhere is off; the level button fits again.
    for (int click = 0; click < 10; ++click)
        QTest::mouseClick(button("pdf-zoom-out"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(page()->scale(), page()->minimumScale());
    EXPECT_FALSE(button("pdf-zoom-out")->isEnabled());
    QTest::mouseClick(level, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(page()->scale(), page()->sizeToFitScale());
    for (int click = 0; click < 20; ++click)
        QTest::mouseClick(button("pdf-zoom-in"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(page()->scale(), FittingPDFView::maximumScale);
    EXPECT_FALSE(button("pdf-zoom-in")->isEnabled());
    EXPECT_EQ(level->text(), QStringLiteral("600%"));
    // The page view keeps the keys.
    EXPECT_TRUE(page()->hasFocus());
}

TEST_F(PdfZoomTest, NoScrollBarStaysOnceThePageFitsAgain)
{
    // Heights such as a search bar or a panel above leave; widths such as a side panel leaves.
    for (int height = 420; height <= 760; height += 13) {
        for (int width : {520, 731, 900}) {
            SCOPED_TRACE(QStringLiteral("%1 x %2").arg(width).arg(height).toStdString());
            viewer.resize(width, height);
            QTest::keyClick(page(), Qt::Key_0, Qt::ControlModifier);
            settle();
            ctrlWheel(QPointF(100, 100), 4);
            settle();
            ASSERT_TRUE(page()->verticalScrollBar()->isVisible());
            QTest::keyClick(page(), Qt::Key_0, Qt::ControlModifier);
            settle();
            EXPECT_FALSE(page()->verticalScrollBar()->isVisible());
            EXPECT_FALSE(page()->horizontalScrollBar()->isVisible());
            EXPECT_NEAR(page()->scale(), page()->sizeToFitScale(), 1e-9);
            // Out by the wheel past the fit too.
            ctrlWheel(QPointF(100, 100), 4);
            settle();
            ctrlWheel(QPointF(100, 100), -8);
            settle();
            EXPECT_FALSE(page()->verticalScrollBar()->isVisible());
            EXPECT_FALSE(page()->horizontalScrollBar()->isVisible());
        }
    }
}

} // namespace
