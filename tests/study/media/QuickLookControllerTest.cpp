// The quick-look preview on real files: image, text and other files, the title it is given, the
// hand-over to the default application, a missing file; screenshots in light and dark.

#include "study/media/QuickLookController.h"

#include "MediaTestSupport.h"
#include "study/media/MediaTexts.h"
#include "ui/ExternalUrlOpener.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Presentation = study::QuickLookItem::Presentation;

// Gives each test its own folder of real files and replaces the application's URL opener with one
// that records, so a click on the open button starts no outside program.
class QuickLookControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // The opener captures this fixture, so TearDown must put the previous one back before the
        // fixture is destroyed; a later call would otherwise reach a dead object.
        m_previousOpener = ui::setExternalUrlOpener([this](const QUrl &url) { m_opened.append(url); });
    }
    void TearDown() override
    {
        ui::setExternalUrlOpener(m_previousOpener);
        // Scheme and palette belong to the whole application, so a dark run would leak into the
        // tests that follow.
        mediatest::applyScheme(ui::ColorScheme::Light);
    }

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        // EXPECT rather than ASSERT, because ASSERT returns void and cannot be used in a function
        // that returns a value. The file is flushed and closed when it goes out of scope, before
        // the caller uses the path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    QString writeDiagram()
    {
        QImage image(480, 300, QImage::Format_RGB32);
        image.fill(QColor(0xf4, 0xf1, 0xe8));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0x2b, 0x59, 0xc3));
        painter.drawEllipse(QRect(40, 60, 180, 180));
        painter.setBrush(QColor(0xe0, 0x6c, 0x4f));
        painter.drawRect(QRect(260, 80, 180, 140));
        // Painting has to end before the image is saved, as the painter is still active on it
        // until then.
        painter.end();
        const QString path = m_folder.filePath(u"diagram.png"_qs);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // The caller owns the view and must keep the pointer as long as it uses any child found
    // through it.
    std::unique_ptr<study::QuickLookController> show(const QString &path, const QString &title)
    {
        auto view = std::make_unique<study::QuickLookController>(QUrl::fromLocalFile(path), title);
        view->resize(720, 480);
        view->show();
        // Lets the pending show and layout events run, so the test sees a laid-out window.
        QApplication::processEvents();
        return view;
    }

    QTemporaryDir m_folder;
    QList<QUrl> m_opened;
    ui::ExternalUrlOpener m_previousOpener;
};

TEST_F(QuickLookControllerTest, ImageIsShownUnderTheComponentTitle)
{
    const QString path = writeDiagram();
    auto view = show(path, u"Lecture 3 · Diagram"_qs);
    EXPECT_EQ(view->objectName(), u"component-quick-look"_qs);
    EXPECT_EQ(view->presentation(), Presentation::Image);
    auto *title = view->findChild<QLabel *>(u"component-quick-look-title"_qs);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), u"Lecture 3 · Diagram"_qs);
    auto *image = view->findChild<QWidget *>(u"component-quick-look-image"_qs);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->isVisible());
    EXPECT_EQ(view->dataSource().numberOfPreviewItems(), 1);
    // Index 3 is past the single item on purpose: the data source gives the same item for it
    // instead of failing.
    EXPECT_EQ(view->dataSource().previewItem(3).previewItemTitle(), u"Lecture 3 · Diagram"_qs);

    auto *open = view->findChild<QPushButton *>(u"component-quick-look-open"_qs);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->text(), u"Open in Default App"_qs);
    open->click();
    // Read straight after the click with no event processing in between, so the hand-over has to
    // happen within the click itself.
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_EQ(m_opened.front(), QUrl::fromLocalFile(path));
}

TEST_F(QuickLookControllerTest, TextIsShownPlainAndReadOnly)
{
    // The tags are there to show that the content is not taken as rich text: if it were, they
    // would be missing from the plain text compared below.
    const QString path = write(u"exercise.py"_qs, "def f(x):\n    return x ** 2  # <b>not bold</b>\n");
    auto view = show(path, u"Exercise code"_qs);
    EXPECT_EQ(view->presentation(), Presentation::Text);
    auto *text = view->findChild<QPlainTextEdit *>(u"component-quick-look-text"_qs);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->toPlainText(), u"def f(x):\n    return x ** 2  # <b>not bold</b>\n"_qs);
    EXPECT_FALSE(view->findChild<QLabel *>(u"component-quick-look-notice"_qs));
}

TEST_F(QuickLookControllerTest, OtherFilesShowTheirFacts)
{
    // 4 header bytes and 2044 zeros make 2048 bytes, the size expected in the facts below.
    const QString path = write(u"dataset.zip"_qs, QByteArray("PK\x03\x04", 4) + QByteArray(2044, '\0'));
    auto view = show(path, u"Data set"_qs);
    EXPECT_EQ(view->presentation(), Presentation::Facts);
    auto *facts = view->findChild<QWidget *>(u"component-quick-look-facts"_qs);
    ASSERT_TRUE(facts);
    QStringList texts;
    // Gathers the text of all labels, so the test does not depend on their order or object names.
    for (QLabel *label : facts->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(u"dataset.zip"_qs)) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QLocale().formattedDataSize(2048))) << texts.join(u'|').toStdString();
    auto *notice = view->findChild<QLabel *>(u"component-quick-look-notice"_qs);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text(), study::MediaTexts::previewUnavailable());
    // A file that cannot be previewed can still be handed over, unlike a missing one.
    EXPECT_TRUE(view->findChild<QPushButton *>(u"component-quick-look-open"_qs)->isEnabled());
}

TEST_F(QuickLookControllerTest, MissingFileSaysSoAndOpensNothing)
{
    // The path is never written, so the view is built for a file that does not exist.
    auto view = show(m_folder.filePath(u"deleted.pdf"_qs), u"Handout"_qs);
    EXPECT_EQ(view->presentation(), Presentation::Facts);
    auto *notice = view->findChild<QLabel *>(u"component-quick-look-notice"_qs);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text(), study::MediaTexts::fileMissing());
    auto *open = view->findChild<QPushButton *>(u"component-quick-look-open"_qs);
    EXPECT_FALSE(open->isEnabled());
    // A disabled button ignores click(), so the recorded list must stay empty.
    open->click();
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(QuickLookControllerTest, Screenshots)
{
    const QString image = writeDiagram();
    const QString text = write(u"notes.md"_qs,
        "# Week 2 reading\n\n- Chapter 4, sections 4.1–4.3\n- The proof of Lemma 2 “by parts”\n- Exercise 7…\n");
    const QString other = write(u"dataset.zip"_qs, QByteArray("PK\x03\x04", 4) + QByteArray(123456, '\0'));
    for (const ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
        // Applied before the views are created, so they are built and painted in this scheme.
        mediatest::applyScheme(scheme);
        // The temporary view lives until the end of the full statement, so it is still there while
        // it is grabbed.
        mediatest::saveScreenshot(show(image, u"Lecture 3 · Diagram"_qs).get(), u"quick-look-image"_qs, scheme);
        mediatest::saveScreenshot(show(text, u"Week 2 reading list"_qs).get(), u"quick-look-text"_qs, scheme);
        const QImage shot = mediatest::saveScreenshot(
            show(other, u"Data set for exercise 7"_qs).get(), u"quick-look-facts"_qs, scheme);
        // The page follows the scheme: its corner is the canvas colour of that scheme.
        EXPECT_EQ(shot.pixelColor(2, 2).rgb(), ui::VarnelTheme::color(ui::NamedColor::VCanvas, scheme).rgb());
    }
}

} // namespace
