#pragma once

// NoteDrawing: the handwriting of a study note as vector ink: strokes of sampled points (position
// in canvas points, pen pressure 0...1), each with its tool, colour and width. A value; equal
// drawings hold equal strokes and encode to equal bytes.
//
// The stored form (encode/decode), all integers and floats little-endian, floats IEEE-754 binary32:
//   header  "VNINK" 0x00 (6 bytes), u16 format version (1), u16 flags (0), u32 stroke count
//   stroke  u8 tool (0 pen, 1 marker), u8 0, u16 0, u32 colour ARGB, f32 width, u32 point count
//   point   f32 x, f32 y, f32 pressure
// A negative zero is written as zero, so drawings that compare equal give the same bytes. Decoding
// refuses anything else (wrong magic, a newer version, flags it does not know, a count larger than
// the bytes, bytes left over, a value that is not finite) with an error and never crashes.
//
// Thread: any. Rendering needs QtGui (QPainter on an image or PDF).

#include "core/Result.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace notes {

enum class InkTool : quint8 {
    Pen = 0,
    Marker = 1,
};

struct InkPoint
{
    float x = 0;
    float y = 0;
    float pressure = 1;

    bool operator==(const InkPoint &) const = default;
};

struct InkStroke
{
    InkTool tool = InkTool::Pen;
    QRgb color = 0xff000000;
    float width = 2.2f;
    QList<InkPoint> points;

    // The points' rectangle grown by half the widest line the stroke can draw.
    QRectF bounds() const;
    bool operator==(const InkStroke &) const = default;
};

enum class DrawingDecodeError {
    NotADrawing, // the magic is missing
    NewerVersion, // written by a later version of the app
    Damaged, // truncated, extra bytes, impossible counts or values
};

class NoteDrawing
{
public:
    static constexpr quint16 formatVersion = 1;
    static const QByteArray &magic();

    NoteDrawing() = default;
    explicit NoteDrawing(QList<InkStroke> strokes) : m_strokes(std::move(strokes)) { }

    const QList<InkStroke> &strokes() const { return m_strokes; }
    bool isEmpty() const { return m_strokes.isEmpty(); }
    qsizetype strokeCount() const { return m_strokes.size(); }
    void addStroke(InkStroke stroke) { m_strokes.append(std::move(stroke)); }
    // Removes the strokes that pass within `radius` of `point`; tells whether any went.
    bool eraseAt(const QPointF &point, qreal radius);

    // The union of the strokes' bounds; empty without strokes.
    QRectF bounds() const;

    QByteArray encode() const;
    static core::Result<NoteDrawing, DrawingDecodeError> decode(const QByteArray &bytes);

    // Draws every stroke with the painter's current transform (pressure thins the pen line).
    void render(QPainter &painter) const;
    static void renderStroke(QPainter &painter, const InkStroke &stroke);

    bool operator==(const NoteDrawing &) const = default;

private:
    QList<InkStroke> m_strokes;
};

} // namespace notes
