// Text recognition of page pictures drawn at test time with QPainter (DejaVu, WenQuanYi for the
// Chinese line), encoded as JPEG or PNG, read by the real Tesseract engine and language data.

#include "ai/grounding/TextRecognizer.h"

#include "support/Await.h"
#include "support/MissingPeer.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

using ai::grounding::TextRecognizer;

constexpr int pageWidth = 2200;
constexpr int linePixels = 40;

QImage recognitionPage(const QStringList &lines, const QString &family = QStringLiteral("DejaVu Sans"))
{
    QImage page(pageWidth, 300 + int(lines.size()) * 2 * linePixels, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(family);
    font.setPixelSize(linePixels);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(QPoint(150, 150 + int(i + 1) * 2 * linePixels), lines[i]);
    return page;
}

QByteArray encodedPicture(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(80);
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes;
}

// A real JPEG whose frame header claims 30,000 x 30,000 pixels.
QByteArray hugeJpegHeader()
{
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::white);
    QByteArray bytes = encodedPicture(small, "jpeg");
    const qsizetype frame = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    EXPECT_GT(frame, 0);
    const char side[2] = {char(30000 >> 8), char(30000 & 0xFF)};
    bytes.replace(frame + 5, 2, side, 2);
    bytes.replace(frame + 7, 2, side, 2);
    return bytes;
}

// The share of `expected`'s words (letters and digits, any case) found among the words of `line`:
// the engine may misread a letter now and then.
double wordsFound(const QString &line, const QString &expected)
{
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{N}]+"));
    const QStringList seen = line.toLower().split(separators, Qt::SkipEmptyParts);
    const QStringList wanted = expected.toLower().split(separators, Qt::SkipEmptyParts);
    qsizetype found = 0;
    for (const QString &word : wanted)
        found += seen.contains(word) ? 1 : 0;
    return wanted.isEmpty() ? 0.0 : double(found) / double(wanted.size());
}

// Whether every language of `wanted` loads on this machine.
bool languagesInstalled(const QStringList &wanted)
{
    TextRecognizer::Settings settings;
    settings.languages = wanted;
    const QStringList present = TextRecognizer::languagesPresent(settings);
    for (const QString &language : wanted) {
        if (!present.contains(language))
            return false;
    }
    return true;
}

// A page the test no longer waits for is read to its end before the process exits, so that
// its engine is idle when the pool is joined.
class PagesEndBeforeExit : public ::testing::Environment
{
public:
    void TearDown() override { EXPECT_TRUE(TextRecognizer::waitForPages(std::chrono::seconds(120))); }
};
const ::testing::Environment *const pagesEndBeforeExit = ::testing::AddGlobalTestEnvironment(new PagesEndBeforeExit);

// English alone: loading the Chinese model takes seconds under the sanitizers, and only the
// language test needs it.
TextRecognizer::Settings english()
{
    TextRecognizer::Settings settings;
    settings.languages = {QStringLiteral("eng")};
    return settings;
}

void expectLinesRead(const std::optional<QString> &text, const QStringList &expected, const char *what)
{
    ASSERT_TRUE(text.has_value()) << what;
    EXPECT_FALSE(text->endsWith(QLatin1Char('\n'))) << what;
    const QStringList lines = text->split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), expected.size()) << what << ": " << text->toStdString();
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_GE(wordsFound(lines[i], expected[i]), 0.75) << what << " line " << i << ": " << lines[i].toStdString();
}

QCoro::Task<std::optional<QString>> recognizedWhile(QByteArray data, int *ticks)
{
    // The GUI thread keeps turning while the page is read elsewhere.
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [ticks] { ++*ticks; });
    ticker.start();
    co_return co_await TextRecognizer::recognizeText(std::move(data), english());
}

QCoro::Task<QList<std::optional<QString>>> recognizedTogether(QList<QByteArray> pictures, int *ticks)
{
    std::vector<QCoro::Task<std::optional<QString>>> running;
    for (QByteArray &picture : pictures)
        running.push_back(recognizedWhile(std::move(picture), ticks));
    QList<std::optional<QString>> texts;
    for (auto &task : running)
        texts.append(co_await std::move(task));
    co_return texts;
}

TEST(TextRecognizerTest, ReadsTheLinesOfJpegAndPngPagesInOrderOffTheGuiThread)
{
    if (!languagesInstalled({QStringLiteral("eng")}))
        VARNEL_MISSING_PEER("Tesseract's English language data (tesseract-ocr-eng)");
    const QStringList lines {QStringLiteral("Photosynthesis turns light into chemical energy"),
        QStringLiteral("Water moves from the roots to the leaves"),
        QStringLiteral("Chlorophyll absorbs red and blue light")};
    const QImage page = recognitionPage(lines);
    int ticks = 0;
    const QList<std::optional<QString>> texts
        = test::await(recognizedTogether({encodedPicture(page, "jpeg"), encodedPicture(page, "png")}, &ticks));
    expectLinesRead(texts[0], lines, "JPEG");
    expectLinesRead(texts[1], lines, "PNG");
    EXPECT_GT(ticks, 0);
}

TEST(TextRecognizerTest, ReadsGermanFrenchAndSimplifiedChinese)
{
    const QString chinese = QStringLiteral("WenQuanYi Micro Hei");
    if (!languagesInstalled(
            {QStringLiteral("eng"), QStringLiteral("chi_sim"), QStringLiteral("deu"), QStringLiteral("fra")}))
        VARNEL_MISSING_PEER("Tesseract's language data (tesseract-ocr-chi-sim, -deu, -fra)");
    if (!QFontDatabase::families().contains(chinese))
        VARNEL_MISSING_PEER("a font with Chinese characters (fonts-wqy-microhei)");
    const QStringList western {QStringLiteral("The lecture notes: Die Größe der Straße in München"),
        QStringLiteral("Le garçon était très déçu à Noël")};
    const QString hanzi = QStringLiteral("光合作用是植物利用光能");
    const std::optional<QString> westernText
        = test::await(TextRecognizer::recognizeText(encodedPicture(recognitionPage(western), "png")));
    expectLinesRead(westernText, western, "German and French");

    const std::optional<QString> hanziText
        = test::await(TextRecognizer::recognizeText(encodedPicture(recognitionPage({hanzi}, chinese), "png")));
    ASSERT_TRUE(hanziText.has_value());
    qsizetype found = 0;
    for (QChar character : hanzi)
        found += hanziText->contains(character) ? 1 : 0;
    EXPECT_GE(found, hanzi.size() * 7 / 10) << hanziText->toStdString();
}

TEST(TextRecognizerTest, GivesNothingForDataWithoutReadableText)
{
    if (!languagesInstalled({QStringLiteral("eng")}))
        VARNEL_MISSING_PEER("Tesseract's English language data (tesseract-ocr-eng)");
    const QImage blank = recognitionPage({});
    const struct
    {
        const char *what;
        QByteArray data;
    } cases[] = {
        {"no bytes", QByteArray()},
        {"not an image", QByteArrayLiteral("%PDF-1.7 this is no picture at all")},
        {"blank page, JPEG", encodedPicture(blank, "jpeg")},
        {"blank page, PNG", encodedPicture(blank, "png")},
        {"a 30,000 x 30,000 JPEG header", hugeJpegHeader()},
    };
    for (const auto &entry : cases) {
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(test::await(TextRecognizer::recognizeText(entry.data, english())), std::nullopt) << entry.what;
        // Refused from its header: decoding 900 million pixels would take far longer (and the memory).
        if (entry.data.size() < 1000)
            EXPECT_LT(timer.elapsed(), 20000) << entry.what;
    }
}

TEST(TextRecognizerTest, APageStillBeingReadAtTheTimeLimitGivesNothing)
{
    if (!languagesInstalled({QStringLiteral("eng")}))
        VARNEL_MISSING_PEER("Tesseract's English language data (tesseract-ocr-eng)");
    // Noise keeps the engine busy with thousands of blobs that look like letters.
    QImage noise(1200, 800, QImage::Format_Grayscale8);
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y) {
        uchar *row = noise.scanLine(y);
        for (int x = 0; x < noise.width(); ++x)
            row[x] = random.bounded(2) ? 0 : 255;
    }
    TextRecognizer::Settings settings = english();
    settings.timeLimit = std::chrono::milliseconds(200);
    const QByteArray picture = encodedPicture(noise, "png");
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(test::await(TextRecognizer::recognizeText(picture, settings)), std::nullopt);
    // The caller is let go at the limit (and the time allowed for preparing the page) even while
    // the engine is still busy with the layout of the speckle.
    const auto allowed = settings.timeLimit + TextRecognizer::preparationAllowance + std::chrono::seconds(5);
    EXPECT_LT(timer.elapsed(), allowed.count());
}

TEST(TextRecognizerTest, UsesTheLanguagesPresentAndGivesNothingWithoutAny)
{
    if (!languagesInstalled({QStringLiteral("eng")}))
        VARNEL_MISSING_PEER("Tesseract's English language data (tesseract-ocr-eng)");
    const QStringList lines {QStringLiteral("Mitochondria release energy from sugar")};
    const QByteArray picture = encodedPicture(recognitionPage(lines), "png");
    TextRecognizer::Settings partly;
    partly.languages = {QStringLiteral("zz_not_installed"), QStringLiteral("eng")};
    EXPECT_EQ(TextRecognizer::languagesPresent(partly), QStringList {QStringLiteral("eng")});
    expectLinesRead(test::await(TextRecognizer::recognizeText(picture, partly)), lines, "English only");

    TextRecognizer::Settings none;
    none.languages = {QStringLiteral("zz_not_installed"), QStringLiteral("../eng")};
    EXPECT_EQ(TextRecognizer::languagesPresent(none), QStringList {});
    EXPECT_EQ(test::await(TextRecognizer::recognizeText(picture, none)), std::nullopt);
}

TEST(TextRecognizerTest, StoppingEndsAStartedPageWithNothing)
{
    if (!languagesInstalled({QStringLiteral("eng")}))
        VARNEL_MISSING_PEER("Tesseract's English language data (tesseract-ocr-eng)");
    QStringList dense;
    for (int line = 1; line <= 30; ++line)
        dense << QStringLiteral("Line %1 of a dense page about cells, tissues and organs").arg(line);
    const QByteArray picture = encodedPicture(recognitionPage(dense), "jpeg");
    // As quitting the application does with its quit token, from another thread.
    core::CancelToken stop;
    std::thread quitting([stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop.cancel();
    });
    EXPECT_EQ(TextRecognizer::recognizeNow(picture, english(), stop), std::nullopt);
    quitting.join();
}

} // namespace
