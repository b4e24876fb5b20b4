/*
 * Turns ink strokes into bytes and back, measures and erases them, and paints them with QPainter.
 * Encoding adds up the exact size first and then fills one buffer through Writer; decoding walks
 * the same layout through Reader, which checks the remaining length before each read. Writer
 * checks no bounds, so the size sum and the writes must change together, and so must encode and
 * decode. Painting and bounds() rest on one width rule, a pen line at 0.5 to 1.5 times the
 * stroke's width, and must stay in step too.
 */
#include "notes/NoteDrawing.h"

#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace notes {

namespace note_drawing_detail {

// Magic, version, flags and stroke count: 14 bytes.
constexpr qsizetype headerSize = 6 + 2 + 2 + 4;
// Tool, two reserved fields, colour, width and point count: 16 bytes before the first point.
constexpr qsizetype strokeHeaderSize = 1 + 1 + 2 + 4 + 4 + 4;
constexpr qsizetype pointSize = 4 + 4 + 4;

// Writes into a buffer sized beforehand: one allocation for the whole drawing.
class Writer
{
public:
    // The buffer starts uninitialised, so the writes have to fill exactly `size` bytes: fewer
    // leave random content, more run past the end.
    explicit Writer(qsizetype size) : m_bytes(size, Qt::Uninitialized), m_at(m_bytes.data()) { }

    void raw(const QByteArray &bytes)
    {
        std::memcpy(m_at, bytes.constData(), size_t(bytes.size()));
        m_at += bytes.size();
    }
    void u8(quint8 value) { *m_at++ = char(value); }
    void u16(quint16 value)
    {
        qToLittleEndian(value, m_at);
        m_at += 2;
    }
    void u32(quint32 value)
    {
        qToLittleEndian(value, m_at);
        m_at += 4;
    }
    void f32(float value)
    {
        if (value == 0.0f)
            value = 0.0f; // one zero: -0.0 compares equal and must encode the same
        // Copies the bit pattern rather than converting the number, so u32 can store it
        // little-endian on any host.
        quint32 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        u32(bits);
    }
    QByteArray take() { return std::move(m_bytes); }

private:
    // Declared before m_at, whose initialiser takes this buffer's address; members are built in
    // declaration order.
    QByteArray m_bytes;
    char *m_at;
};

// Walks forward through bytes it only refers to, so the array must outlive the reader. A read that
// runs short returns false and leaves the offset where it was.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : m_bytes(bytes) { }

    qsizetype remaining() const { return m_bytes.size() - m_offset; }
    bool take(qsizetype count, const char *&at)
    {
        if (remaining() < count)
            return false;
        at = m_bytes.constData() + m_offset;
        m_offset += count;
        return true;
    }
    bool u8(quint8 &value)
    {
        const char *at = nullptr;
        if (!take(1, at))
            return false;
        value = quint8(*at);
        return true;
    }
    bool u16(quint16 &value)
    {
        const char *at = nullptr;
        if (!take(2, at))
            return false;
        value = qFromLittleEndian<quint16>(at);
        return true;
    }
    bool u32(quint32 &value)
    {
        const char *at = nullptr;
        if (!take(4, at))
            return false;
        value = qFromLittleEndian<quint32>(at);
        return true;
    }
    // NaN and infinity are refused here, after their four bytes have been consumed.
    bool finiteFloat(float &value)
    {
        quint32 bits = 0;
        if (!u32(bits))
            return false;
        std::memcpy(&value, &bits, sizeof value);
        return std::isfinite(value);
    }

private:
    const QByteArray &m_bytes;
    qsizetype m_offset = 0;
};

// On false the stroke may be partly filled; decode then drops it together with the whole drawing.
bool readStroke(Reader &reader, InkStroke &stroke)
{
    quint8 tool = 0;
    quint8 reserved8 = 0;
    quint16 reserved16 = 0;
    quint32 color = 0;
    quint32 count = 0;
    if (!reader.u8(tool) || !reader.u8(reserved8) || !reader.u16(reserved16) || !reader.u32(color)
        || !reader.finiteFloat(stroke.width) || !reader.u32(count))
        return false;
    // The tool is range-checked before it is cast to InkTool, so no stroke carries a value outside
    // the enumeration.
    if (tool > quint8(InkTool::Marker) || reserved8 != 0 || reserved16 != 0 || stroke.width < 0)
        return false;
    // Checked before reserve, so a short file claiming billions of points cannot trigger a huge
    // allocation. The product is taken in 64 bits: 4294967295 points x 12 bytes would overflow 32.
    if (qint64(count) * pointSize > reader.remaining())
        return false;
    stroke.tool = InkTool(tool);
    stroke.color = color;
    stroke.points.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        InkPoint point;
        if (!reader.finiteFloat(point.x) || !reader.finiteFloat(point.y) || !reader.finiteFloat(point.pressure))
            return false;
        stroke.points.append(point);
    }
    return true;
}

// Pressure is clamped to 0...1 and scales only the pen: a width of 2.2 draws 1.1 at pressure 0,
// 2.2 at 0.5 and 3.3 at 1. A marker keeps its width, and no line is thinner than 0.1.
qreal lineWidth(const InkStroke &stroke, float pressure)
{
    const qreal scale = stroke.tool == InkTool::Marker ? 1.0 : 0.5 + std::clamp(qreal(pressure), 0.0, 1.0);
    return std::max(0.1, stroke.width * scale);
}

} // namespace note_drawing_detail

using namespace note_drawing_detail;

const QByteArray &NoteDrawing::magic()
{
    // The length is given because the text ends in a zero byte, which a constructor measuring the
    // string would leave out.
    static const QByteArray bytes("VNINK\0", 6);
    return bytes;
}

QRectF InkStroke::bounds() const
{
    if (points.isEmpty())
        return {};
    // Starts from the first point, not from zero, so the origin is not drawn into the rectangle.
    qreal left = points.front().x, right = left, top = points.front().y, bottom = top;
    for (const InkPoint &point : points) {
        left = std::min(left, qreal(point.x));
        right = std::max(right, qreal(point.x));
        top = std::min(top, qreal(point.y));
        bottom = std::max(bottom, qreal(point.y));
    }
    // Half of the widest line: 0.75 is half the pen's top scale of 1.5, so a 2.2 pen grows the
    // rectangle by 1.65 on each side.
    const qreal half = std::max(qreal(width), qreal(0.1)) * (tool == InkTool::Marker ? 0.5 : 0.75);
    return QRectF(QPointF(left, top), QPointF(right, bottom)).adjusted(-half, -half, half, half);
}

QRectF NoteDrawing::bounds() const
{
    QRectF united;
    for (const InkStroke &stroke : m_strokes) {
        const QRectF rect = stroke.bounds();
        united = united.isNull() ? rect : united.united(rect);
    }
    return united;
}

// Removes whole strokes; a stroke touched at one spot is not cut in two.
bool NoteDrawing::eraseAt(const QPointF &point, qreal radius)
{
    // Distance to each segment of the stroke, so a long straight line is hit along its length.
    const auto distanceToSegment = [&](const InkPoint &a, const InkPoint &b) {
        const QPointF from(a.x, a.y), to(b.x, b.y);
        const QPointF along = to - from;
        const qreal length = QPointF::dotProduct(along, along);
        // `length` is the squared length, and t is the projection onto the segment, held to its
        // ends. For (0,0) to (10,0) and the point (3,4), t is 30 / 100 = 0.3 and the distance 4. A
        // zero-length segment takes t = 0 instead of dividing by zero.
        const qreal t = length > 0 ? std::clamp(QPointF::dotProduct(point - from, along) / length, 0.0, 1.0) : 0.0;
        const QPointF nearest = from + t * along;
        return std::hypot(nearest.x() - point.x(), nearest.y() - point.y());
    };
    const auto touches = [&](const InkStroke &stroke) {
        const qreal reach = radius + stroke.width;
        for (qsizetype i = 0; i < stroke.points.size(); ++i) {
            const InkPoint &a = stroke.points[i];
            // The last point is paired with itself, so a stroke of a single point can be hit as
            // well.
            const InkPoint &b = i + 1 < stroke.points.size() ? stroke.points[i + 1] : a;
            if (distanceToSegment(a, b) <= reach)
                return true;
        }
        return false;
    };
    return m_strokes.removeIf(touches) > 0;
}

QByteArray NoteDrawing::encode() const
{
    // One stroke of two points takes 14 + 16 + 2 x 12 = 54 bytes.
    qsizetype size = headerSize;
    for (const InkStroke &stroke : m_strokes)
        size += strokeHeaderSize + stroke.points.size() * pointSize;
    Writer out(size);
    out.raw(magic());
    out.u16(formatVersion);
    out.u16(0);
    out.u32(quint32(m_strokes.size()));
    for (const InkStroke &stroke : m_strokes) {
        out.u8(quint8(stroke.tool));
        out.u8(0);
        out.u16(0);
        out.u32(stroke.color);
        out.f32(stroke.width);
        out.u32(quint32(stroke.points.size()));
        for (const InkPoint &point : stroke.points) {
            out.f32(point.x);
            out.f32(point.y);
            out.f32(point.pressure);
        }
    }
    return out.take();
}

core::Result<NoteDrawing, DrawingDecodeError> NoteDrawing::decode(const QByteArray &bytes)
{
    if (!bytes.startsWith(magic()))
        return core::fail(DrawingDecodeError::NotADrawing);
    Reader reader(bytes);
    const char *skipped = nullptr;
    (void)reader.take(magic().size(), skipped);
    quint16 version = 0;
    quint16 flags = 0;
    quint32 count = 0;
    if (!reader.u16(version))
        return core::fail(DrawingDecodeError::Damaged);
    // Tested before the flags and counts, since a later version may lay them out differently: such
    // a file reports NewerVersion, not Damaged.
    if (version > formatVersion)
        return core::fail(DrawingDecodeError::NewerVersion);
    if (version != formatVersion || !reader.u16(flags) || flags != 0 || !reader.u32(count))
        return core::fail(DrawingDecodeError::Damaged);
    // Each stroke needs at least its 16-byte header, which bounds the count before memory is
    // reserved for it.
    if (qint64(count) * strokeHeaderSize > reader.remaining())
        return core::fail(DrawingDecodeError::Damaged);
    QList<InkStroke> strokes;
    strokes.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        InkStroke stroke;
        if (!readStroke(reader, stroke))
            return core::fail(DrawingDecodeError::Damaged);
        strokes.append(std::move(stroke));
    }
    if (reader.remaining() != 0)
        return core::fail(DrawingDecodeError::Damaged);
    return NoteDrawing(std::move(strokes));
}

// Leaves its pen set on the painter; render() restores the state around its calls, a direct caller
// has to do so itself.
void NoteDrawing::renderStroke(QPainter &painter, const InkStroke &stroke)
{
    if (stroke.points.isEmpty())
        return;
    QColor color = QColor::fromRgba(stroke.color);
    if (stroke.tool == InkTool::Marker)
        color.setAlphaF(color.alphaF() * 0.45f);
    QPen pen(color);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    // One point makes no segment, so the loop below would draw nothing; the round cap turns it
    // into a dot.
    if (stroke.points.size() == 1) {
        const InkPoint &only = stroke.points.front();
        pen.setWidthF(lineWidth(stroke, only.pressure));
        painter.setPen(pen);
        painter.drawPoint(QPointF(only.x, only.y));
        return;
    }
    for (qsizetype i = 1; i < stroke.points.size(); ++i) {
        const InkPoint &from = stroke.points[i - 1];
        const InkPoint &to = stroke.points[i];
        // Each segment takes the mean pressure of its ends: 0.4 and 0.8 give 0.6, so a 2.2 pen
        // draws 2.42 wide.
        pen.setWidthF(lineWidth(stroke, (from.pressure + to.pressure) / 2));
        painter.setPen(pen);
        painter.drawLine(QPointF(from.x, from.y), QPointF(to.x, to.y));
    }
}

void NoteDrawing::render(QPainter &painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const InkStroke &stroke : m_strokes)
        renderStroke(painter, stroke);
    painter.restore();
}

} // namespace notes
