// Every formula of the corpus drawn inline and display at a 2x pixel ratio must match, pixel for
// pixel, the drawing recorded in data/formula-goldens.txt (a digest of each image's pixels, size
// and baseline). A changed drawing is saved as a PNG under $VARNEL_TEST_OUTPUT/goldens so the
// difference can be looked at. After a deliberate change of the drawing, record afresh with
// VARNEL_RECORD_FORMULA_GOLDENS=1.

#include "MathTestSupport.h"
#include "rendering/FormulaImage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QMap>

#include <gtest/gtest.h>

using namespace mathtest;

namespace {

// Two drawings get the same digest only if the header and the pixel bytes agree, so a drawing
// whose pixels stay put but whose baseline moves still counts as changed. An image without rows is
// told apart by the header alone.
QByteArray goldenDigest(const FormulaImage &drawn)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The letters and signs between the numbers keep them apart: written without them, 1 and 23
    // would hash like 12 and 3.
    const QString header = QStringLiteral("%1x%2@%3 %4x%5")
                               .arg(drawn.size.width())
                               .arg(drawn.size.height())
                               .arg(drawn.baseline)
                               .arg(drawn.image.width())
                               .arg(drawn.image.height());
    hash.addData(header.toUtf8());
    // The hashing below takes four bytes per pixel, which holds only after converting to this
    // 32-bit format.
    const QImage image = drawn.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Rows are read one by one over width times 4 bytes, so the hash depends on pixels and not on
    // the stride of the image. The bytes are taken in the machine's own order.
    for (int y = 0; y < image.height(); ++y)
        hash.addData(
            QByteArrayView(reinterpret_cast<const char *>(image.constScanLine(y)), qsizetype(image.width()) * 4));
    return hash.result().toHex();
}

struct GoldenCase
{
    // The number is the formula's index in the corpus, counted from 0, so a formula inserted in
    // the middle shifts the keys after it. A key must hold no space, since the reader cuts a
    // recorded line at its first one.
    QString key; // "<line>-inline" or "<line>-display"
    QString formula;
    MathStyle style;
};

QList<GoldenCase> goldenCases()
{
    QList<GoldenCase> all;
    const QStringList formulas = formulaCorpus();
    for (qsizetype i = 0; i < formulas.size(); ++i) {
        all.append({QStringLiteral("%1-inline").arg(i), formulas[i], MathStyle::Inline});
        all.append({QStringLiteral("%1-display").arg(i), formulas[i], MathStyle::Display});
    }
    return all;
}

QByteArray drawnDigest(const GoldenCase &c)
{
    // Changing an argument here changes the recorded digests, and the drawing saved by the test
    // has to follow.
    const std::optional<FormulaImage> drawn
        = FormulaImage::draw(c.formula, mathFont(17), QColor(0x131A2B), c.style, 2, nullptr, 1e12);
    // A formula that cannot be drawn is recorded as "none", so starting or ceasing to draw it
    // shows up as a change too.
    return drawn ? goldenDigest(*drawn) : QByteArray("none");
}

// The fonts the recorded drawings were made with; other fonts draw other pixels.
QString fontsInUse()
{
    // QFontInfo names the family that was really matched, which may differ from the one asked for.
    return QFontInfo(mathFont(17)).family() + QStringLiteral("+")
        + (mathFontInstalled() ? QStringLiteral("STIXGeneral") : QStringLiteral("no-STIX"));
}

const QString kGoldens = QStringLiteral(VARNEL_FORMULA_GOLDENS);

} // namespace

TEST(FormulaGolden, CorpusDrawsAsRecorded)
{
    const QList<GoldenCase> all = goldenCases();
    ASSERT_FALSE(all.isEmpty());
    // Only the presence of the variable counts: setting it to 0 records as well.
    if (qEnvironmentVariableIsSet("VARNEL_RECORD_FORMULA_GOLDENS")) {
        QFile out(kGoldens);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The comparing half below expects this line first, then one "key digest" line per case.
        out.write("fonts " + fontsInUse().toUtf8() + "\n");
        for (const GoldenCase &c : all)
            out.write(c.key.toUtf8() + ' ' + drawnDigest(c) + '\n');
        // The skip also leaves the test, so the file just written is not compared with itself.
        GTEST_SKIP() << "recorded " << all.size() << " drawings";
    }
    QFile in(kGoldens);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << kGoldens.toStdString();
    // The final line feed yields an empty last entry, which the search for a space drops later on.
    const QList<QByteArray> lines = in.readAll().split('\n');
    ASSERT_TRUE(lines.first().startsWith("fonts "));
    const QString recordedFonts = QString::fromUtf8(lines.first().mid(6));
    if (recordedFonts != fontsInUse()) {
        // A skipped comparison would go unnoticed on a build server, so a font mismatch fails
        // there, provided CI is exactly "true".
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            FAIL() << "drawings were recorded with " << recordedFonts.toStdString() << ", here "
                   << fontsInUse().toStdString();
        GTEST_SKIP() << "drawings were recorded with " << recordedFonts.toStdString() << ", here "
                     << fontsInUse().toStdString();
    }
    QMap<QString, QByteArray> recorded;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype space = lines[i].indexOf(' ');
        if (space > 0)
            recorded.insert(QString::fromUtf8(lines[i].left(space)), lines[i].mid(space + 1));
    }
    // Only the number of keys is compared. A formula edited in place passes here and is reported
    // below as a changed drawing.
    ASSERT_EQ(recorded.size(), all.size()) << "the corpus changed: record the drawings again";
    const QString folder
        = qEnvironmentVariable("VARNEL_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/varnel-test-output"))
        + QStringLiteral("/goldens");
    int changed = 0;
    for (const GoldenCase &c : all) {
        const QByteArray now = drawnDigest(c);
        // A key that was not recorded gives an empty value, which equals neither a digest nor
        // "none", and so is reported.
        if (now == recorded.value(c.key))
            continue;
        ++changed;
        // This failure does not end the test, so the remaining cases are still compared.
        ADD_FAILURE() << c.key.toStdString() << " draws differently: " << c.formula.toStdString();
        QDir().mkpath(folder);
        // The digest kept no pixels, so the formula is drawn again. The arguments must stay those
        // of drawnDigest, or the PNG would show something other than what was compared.
        const std::optional<FormulaImage> drawn
            = FormulaImage::draw(c.formula, mathFont(17), QColor(0x131A2B), c.style, 2, nullptr, 1e12);
        if (drawn && !drawn->image.isNull())
            drawn->image.save(folder + QStringLiteral("/%1.png").arg(c.key));
    }
    EXPECT_EQ(changed, 0);
}
