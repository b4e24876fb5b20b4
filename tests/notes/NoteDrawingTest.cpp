// The handwriting value and its stored form: exact bytes, equal strokes give equal bytes, and any
// damaged, truncated or newer bytes are refused without a crash.

#include "notes/NoteDrawing.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace notes;

namespace {

// A two-point pen line with default colour and width, and a one-point marker dot with its own. The
// tests below depend on the order and the places: the dot's pressure ends the encoding, and the
// dot lies far enough from the line to be erased alone.
NoteDrawing sample()
{
    InkStroke first;
    first.points = {{10, 20, 0.5f}, {30, 40, 1}};
    InkStroke second;
    second.tool = InkTool::Marker;
    second.color = 0xff2050a0;
    second.width = 8;
    second.points = {{5, 5, 1}};
    return NoteDrawing({first, second});
}

} // namespace

TEST(NoteDrawing, EncodesTheDocumentedLayoutByteForByte)
{
    InkStroke stroke;
    stroke.points = {{1, 2, 0.5f}};
    const QByteArray bytes = NoteDrawing({stroke}).encode();
    // Numbers are stored low byte first, so version 1 reads 01 00. The header takes 14 bytes and a
    // stroke takes 16 plus 12 for each point, which makes 42 bytes here.
    const QByteArray expected = QByteArray::fromHex("564e494e4b00" // magic "VNINK\0"
                                                    "0100"
                                                    "0000"
                                                    "01000000" // version 1, flags, 1 stroke
                                                    "00"
                                                    "00"
                                                    "0000"
                                                    "000000ff" // pen, reserved, colour ARGB
                                                    "cdcc0c40"
                                                    "01000000" // width 2.2f, 1 point
                                                    "0000803f"
                                                    "00000040"
                                                    "0000003f"); // 1, 2, 0.5
    // Compared as hex text so that a mismatch prints both layouts in readable form.
    EXPECT_EQ(bytes.toHex().toStdString(), expected.toHex().toStdString());
}

TEST(NoteDrawing, RoundTripsAndEqualStrokesGiveEqualBytes)
{
    const NoteDrawing drawing = sample();
    const auto decoded = NoteDrawing::decode(drawing.encode());
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value(), drawing);
    EXPECT_EQ(decoded.value().encode(), drawing.encode());

    // -0.0f and 0.0f compare equal but differ in their sign bit. Equal drawings have to give equal
    // bytes, so the encoder cannot simply copy the float's bits.
    InkStroke negativeZero;
    negativeZero.points = {{-0.0f, 0, 1}};
    InkStroke zero;
    zero.points = {{0.0f, 0, 1}};
    ASSERT_EQ(NoteDrawing({negativeZero}), NoteDrawing({zero}));
    EXPECT_EQ(NoteDrawing({negativeZero}).encode(), NoteDrawing({zero}).encode());
    // A drawing without strokes still has an encoding that decodes, unlike the empty byte array
    // refused in the next test.
    EXPECT_TRUE(NoteDrawing::decode(NoteDrawing().encode()).value().isEmpty());
}

TEST(NoteDrawing, RefusesForeignTruncatedNewerAndExtendedBytes)
{
    const QByteArray good = sample().encode();
    QByteArray newer = good;
    // The version follows the six magic bytes, so index 6 is its low byte.
    newer[6] = 2;
    QByteArray extra = good + "x";
    QByteArray hugeCount = good;
    // Bytes 10 to 13 hold the stroke count, here raised to 0x7fffffff. The data is only 82 bytes
    // long, so the count has to be refused as damage.
    hugeCount[10] = char(0xff);
    hugeCount[11] = char(0xff);
    hugeCount[12] = char(0xff);
    hugeCount[13] = char(0x7f);
    QByteArray notFinite = good;
    notFinite.replace(good.size() - 4, 4, QByteArray::fromHex("0000c07f")); // a NaN pressure
    const struct
    {
        const char *name;
        QByteArray bytes;
        DrawingDecodeError error;
    } cases[] = {
        {"empty", QByteArray(), DrawingDecodeError::NotADrawing},
        {"foreign", QByteArray("bplist00\x01\x02", 10), DrawingDecodeError::NotADrawing},
        {"newer version", newer, DrawingDecodeError::NewerVersion},
        {"bytes left over", extra, DrawingDecodeError::Damaged},
        {"impossible count", hugeCount, DrawingDecodeError::Damaged},
        {"not a number", notFinite, DrawingDecodeError::Damaged},
    };
    for (const auto &c : cases) {
        const auto decoded = NoteDrawing::decode(c.bytes);
        // Stops here on success, because error() is only meaningful for a failed decode.
        ASSERT_FALSE(decoded.ok()) << c.name;
        EXPECT_EQ(decoded.error(), c.error) << c.name;
    }
    // Cuts the 82 bytes at each length from 0 to 81: no proper prefix of this encoding may pass as
    // a drawing.
    for (qsizetype length = 0; length < good.size(); ++length)
        EXPECT_FALSE(NoteDrawing::decode(good.left(length)).ok()) << length;
}

TEST(NoteDrawing, RandomBytesNeverCrashTheReader)
{
    // The fixed seed repeats the same 3000 inputs on each run, so a failure can be reproduced.
    QRandomGenerator random(19);
    const QByteArray good = sample().encode();
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = good;
        // One to four writes; two may hit the same byte, or write the value it already had.
        const int flips = 1 + int(random.bounded(4));
        for (int i = 0; i < flips; ++i)
            bytes[random.bounded(int(bytes.size()))] = char(random.bounded(256));
        const auto decoded = NoteDrawing::decode(bytes);
        if (decoded.ok()) {
            // Some altered bytes may still be a valid drawing. In that case encoding it again has
            // to give exactly the same bytes, so the reader may not drop or repair anything
            // silently.
            EXPECT_EQ(decoded.value().encode(), bytes);
        }
    }
}

TEST(NoteDrawing, BoundsEraseAndRender)
{
    NoteDrawing drawing = sample();
    const QRectF bounds = drawing.bounds();
    // The marker dot sits at x = 5 with width 8, so half its width reaches left to 1: bounds cover
    // the ink, not just the points.
    EXPECT_LE(bounds.left(), 5 - 4);
    EXPECT_GE(bounds.right(), 30);
    // (6, 6) is about 1.4 from the dot at (5, 5), inside the radius of 2, and far from the line,
    // which remains.
    EXPECT_TRUE(drawing.eraseAt(QPointF(6, 6), 2));
    EXPECT_EQ(drawing.strokeCount(), 1);
    // A miss reports false, so the caller can tell that nothing was erased.
    EXPECT_FALSE(drawing.eraseAt(QPointF(200, 200), 2));

    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    drawing.render(painter);
    painter.end();
    // (20, 30) is the midpoint of the line from (10, 20) to (30, 40).
    EXPECT_LT(qGray(image.pixel(20, 30)), 128) << "the pen line passes through (20, 30)";
    EXPECT_EQ(image.pixel(60, 5), qRgb(255, 255, 255));
}
