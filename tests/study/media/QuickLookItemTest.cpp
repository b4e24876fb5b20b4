// What the quick-look preview shows for a file: an image, text, or its facts; bounded reading;
// the one item of its data source.

#include "study/media/QuickLookItem.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Presentation = study::QuickLookItem::Presentation;

// Returns an empty path when the file cannot be opened or fully written, so a setup failure shows
// up in the checks of the calling test.
QString writeFile(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

class QuickLookItemTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    QTemporaryDir m_folder;
};

TEST_F(QuickLookItemTest, TitleIsTheGivenTitleNotTheFileName)
{
    const QString path = writeFile(m_folder, u"notes-v3.txt"_qs, "hello");
    const study::QuickLookItem item(QUrl::fromLocalFile(path), u"Week 2 · Reading list"_qs);
    EXPECT_EQ(item.previewItemTitle(), u"Week 2 · Reading list"_qs);
    EXPECT_EQ(item.previewItemURL(), QUrl::fromLocalFile(path));
}

TEST_F(QuickLookItemTest, DataSourceHasOneItemAtAnyIndex)
{
    // The file need not exist: count and title do not depend on reading it.
    const study::QuickLookDataSource source(study::QuickLookItem(QUrl::fromLocalFile(u"/x"_qs), u"T"_qs));
    EXPECT_EQ(source.numberOfPreviewItems(), 1);
    // Compares addresses, so the source must return a reference to one stored item and not a fresh
    // copy for each index.
    EXPECT_EQ(&source.previewItem(3), &source.previewItem(0));
    EXPECT_EQ(source.previewItem(3).previewItemTitle(), u"T"_qs);
}

TEST_F(QuickLookItemTest, ImageTextAndFacts)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString png = m_folder.filePath(u"figure.png"_qs);
    ASSERT_TRUE(image.save(png));
    const study::QuickLookItem imageItem(QUrl::fromLocalFile(png), u"Figure"_qs);
    EXPECT_EQ(imageItem.presentation(), Presentation::Image);
    // The size matches the 40 by 30 pixels saved above, so a small image is read without scaling.
    EXPECT_EQ(imageItem.readImage().size(), QSize(40, 30));

    const QString text = writeFile(m_folder, u"readme.md"_qs, "# Title\nSome words ünïcode\n");
    const study::QuickLookItem textItem(QUrl::fromLocalFile(text), u"Readme"_qs);
    EXPECT_EQ(textItem.presentation(), Presentation::Text);
    ASSERT_TRUE(textItem.readText());
    // The accented letters take two bytes each in the file, so this also checks that it is decoded
    // as UTF-8.
    EXPECT_EQ(textItem.readText()->text, u"# Title\nSome words ünïcode\n"_qs);
    EXPECT_FALSE(textItem.readText()->shortened);

    const QString zip = writeFile(m_folder, u"bundle.zip"_qs, QByteArray("PK\x03\x04", 4) + QByteArray(100, '\0'));
    const study::QuickLookItem zipItem(QUrl::fromLocalFile(zip), u"Bundle"_qs);
    EXPECT_EQ(zipItem.presentation(), Presentation::Facts);
    const study::QuickLookFacts facts = zipItem.facts();
    EXPECT_EQ(facts.fileName, u"bundle.zip"_qs);
    // 4 header bytes plus 100 zeros.
    EXPECT_EQ(facts.byteCount, 104);
    EXPECT_EQ(facts.mimeType, u"application/zip"_qs);
    EXPECT_FALSE(facts.kindDescription.isEmpty());
    EXPECT_TRUE(facts.modified.isValid());
}

TEST_F(QuickLookItemTest, DamagedImageFallsBackWithoutCrashing)
{
    // A valid PNG signature followed by junk: both name and first bytes say PNG, so the failure
    // comes only when the content is decoded. readImage reports it as a null image.
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    bytes += QByteArray(64, '\x7f');
    const QString path = writeFile(m_folder, u"broken.png"_qs, bytes);
    const study::QuickLookItem item(QUrl::fromLocalFile(path), u"Broken"_qs);
    EXPECT_TRUE(item.readImage().isNull());
}

TEST_F(QuickLookItemTest, LongTextIsCutAtTheLimitAndSaysSo)
{
    // Leaves one byte of room below the limit. The first byte of the next character fits and the
    // second does not, so a plain cut at the limit would split it.
    QByteArray bytes(study::QuickLookItem::maxTextBytes - 1, 'a');
    bytes += "\xc3\xa9"; // a two-byte character across the limit
    bytes += QByteArray(1000, 'b');
    const QString path = writeFile(m_folder, u"long.txt"_qs, bytes);
    const auto text = study::QuickLookItem(QUrl::fromLocalFile(path), u"Long"_qs).readText();
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->shortened);
    // The half character is dropped whole, leaving the letters a, which take one UTF-16 unit each.
    // That is why a byte limit can be compared with a string length here.
    EXPECT_EQ(text->text.size(), study::QuickLookItem::maxTextBytes - 1);
    EXPECT_FALSE(text->text.contains(QChar::ReplacementCharacter));
}

TEST_F(QuickLookItemTest, InvalidUtf8IsReplacedNotFatal)
{
    // The bytes 0xff and 0xfe never occur in valid UTF-8. The text around them must survive,
    // whatever replaces them.
    const QString path = writeFile(m_folder, u"odd.txt"_qs, "ok \xff\xfe end");
    const auto text = study::QuickLookItem(QUrl::fromLocalFile(path), u"Odd"_qs).readText();
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->text.startsWith(u"ok "_qs));
    EXPECT_TRUE(text->text.endsWith(u" end"_qs));
}

TEST_F(QuickLookItemTest, MissingFileOrLinkShowsFactsOnly)
{
    const study::QuickLookItem missing(QUrl::fromLocalFile(m_folder.filePath(u"gone.txt"_qs)), u"Gone"_qs);
    EXPECT_EQ(missing.presentation(), Presentation::Facts);
    EXPECT_FALSE(missing.fileIsReadable());
    EXPECT_FALSE(missing.readText());
    // The name comes from the URL and is known even without a file; the byte count needs the file
    // and stays empty.
    EXPECT_EQ(missing.facts().fileName, u"gone.txt"_qs);
    EXPECT_FALSE(missing.facts().byteCount);

    // The target is an ordinary readable text file, so the missing text below is due to the link
    // and not to the content.
    const QString target = writeFile(m_folder, u"secret.txt"_qs, "do not follow");
    const QString link = m_folder.filePath(u"link.txt"_qs);
    ASSERT_TRUE(QFile::link(target, link));
    const study::QuickLookItem linked(QUrl::fromLocalFile(link), u"Link"_qs);
    EXPECT_EQ(linked.presentation(), Presentation::Facts);
    EXPECT_FALSE(linked.readText());

    // A folder exists on disk, so an existence check alone would not keep it from being read as
    // text.
    const study::QuickLookItem folder(QUrl::fromLocalFile(m_folder.path()), u"Folder"_qs);
    EXPECT_EQ(folder.presentation(), Presentation::Facts);
    EXPECT_FALSE(folder.readText());
}

} // namespace
